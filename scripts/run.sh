#!/usr/bin/env bash
# Installs what is missing, builds the server in Release and runs it on standard input and output.
# With --demo, pipes a short session through it and prints the replies.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_TESTS=OFF -DKALVEX_BENCHMARKS=OFF >/dev/null
cmake --build build-release --target kalvex-server >/dev/null
server=build-release/server/kalvex-server
if [ "${1:-}" = "--demo" ]; then
    exec "$server" <scripts/demo-session.txt
fi
exec "$server"
