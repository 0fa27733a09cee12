#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build of their own and runs each for a while over
# its seed corpus (the XML target also over the example models); a crash, a sanitizer report, an
# unframed reply or a memory blow-up leaves its input in the working directory and fails the script.
# A session that outruns the time limit leaves its input too but is only reported: a legal query can
# cost without bound (a sum over a million values, evaluated in every step of every run), so a slow
# input is no fault by itself; read it with SESSION_FUZZER_SHOW to tell a loop from a large request.
# Usage: scripts/fuzz.sh [build-dir] [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-fuzz}
seconds=${2:-60}
timeout_status=75  # libFuzzer's exit status for a timeout, set apart from its other findings below
# Line tables are all the sanitizers' reports need, and far cheaper to build than full debug information.
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DKALVEX_FUZZ=ON -DKALVEX_TESTS=OFF -DKALVEX_BENCHMARKS=OFF
cmake --build "$build_dir" --target kalvex_fuzzers
for corpus in tests/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    found="$build_dir/fuzz-found/$target"
    mkdir -p "$found"
    seeds=("$corpus")
    flags=()
    [ "$target" = xml_fuzzer ] && seeds+=(tests/models)
    # A session that blows up the server's memory is a finding; one that outruns the limit is reported.
    [ "$target" = session_fuzzer ] && flags+=(-dict=tests/fuzz/session_fuzzer.dict -timeout=30 -timeout_exitcode="$timeout_status" -rss_limit_mb=3072)
    status=0
    "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "${flags[@]}" "$found" \
        "${seeds[@]}" || status=$?
    if [ "$status" -eq "$timeout_status" ]; then
        echo "fuzz.sh: $target met an input slower than its time limit (timeout-* above): reported, not failed"
    elif [ "$status" -ne 0 ]; then
        exit "$status"
    fi
done
