#!/usr/bin/env bash
# Installs what is missing, builds the server in Release and runs it on standard input and output.
# The build reports its progress on standard error, so that standard output carries only the server's
# replies.
# With --demo, plays scripts/demo-session.txt through it: each command of the session, with its request
# marked "> ", then the server's reply to it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_TESTS=OFF -DKALVEX_BENCHMARKS=OFF >&2
cmake --build build-release --target kalvex-server >&2
server=build-release/server/kalvex-server
if [ "${1:-}" != "--demo" ]; then
    exec "$server"
fi

# The session's commands are separated by empty lines, which the server skips. After each command an
# unknown command is sent as a mark: its error reply ends the reply to the command before it, whatever
# that reply's form.
mark="#end-of-reply"
coproc SERVER { "$server"; }
replies=${SERVER[0]}
requests=${SERVER[1]}
server_pid=$SERVER_PID
# The greeting.
read -r line <&"$replies"
read -r line <&"$replies"

play() {
    local request=$1
    sed 's/^/> /' <<<"$request"
    printf '%s\n' "$request" >&"$requests"
    if [ "$request" = quit ]; then
        return
    fi
    printf '%s\n' "$mark" >&"$requests"
    local previous="" started=false
    while IFS= read -r line <&"$replies"; do
        if [ "$line" = "$mark: Unknown command." ]; then
            return
        fi
        if $started; then
            printf '%s\n' "$previous"
        fi
        previous=$line
        started=true
    done
    echo "run.sh: the server ended before its reply was complete" >&2
    exit 1
}

request=""
while IFS= read -r line || [ -n "$line" ]; do
    if [ -z "$line" ]; then
        if [ -n "$request" ]; then
            play "$request"
        fi
        request=""
    else
        request+="${request:+$'\n'}$line"
    fi
done <scripts/demo-session.txt
if [ -n "$request" ]; then
    play "$request"
fi
exec {requests}>&-
wait "$server_pid"
