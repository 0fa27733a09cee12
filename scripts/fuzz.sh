#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build of their own and runs each for a while over
# its seed corpus (the XML target also over the example models); a crash, a hang or a memory blow-up
# leaves its input in the working directory and fails the script.
# Usage: scripts/fuzz.sh [build-dir] [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-fuzz}
seconds=${2:-60}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVEX_FUZZ=ON -DKALVEX_TESTS=OFF -DKALVEX_BENCHMARKS=OFF
cmake --build "$build_dir" --target kalvex_fuzzers
for corpus in tests/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    found="$build_dir/fuzz-found/$target"
    mkdir -p "$found"
    seeds=("$corpus")
    flags=()
    [ "$target" = xml_fuzzer ] && seeds+=(tests/models)
    # A session that hangs or blows up the server's memory is a finding too.
    [ "$target" = session_fuzzer ] && flags+=(-dict=tests/fuzz/session_fuzzer.dict -timeout=30 -rss_limit_mb=3072)
    "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "${flags[@]}" "$found" \
        "${seeds[@]}"
done
