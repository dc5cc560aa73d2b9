#!/usr/bin/env bash
# Builds the benchmarks with optimisation into build-bench/ and runs the one named, passing
# the remaining arguments to it: bash scripts/bench.sh bench_storage --benchmark_filter=Pack
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLIMMORA_BENCH=ON \
    -DGLIMMORA_TESTS=OFF >/dev/null
if [ $# -eq 0 ]; then
    cmake --build build-bench
    ls build-bench/bench
    exit 0
fi
name=$1
shift
cmake --build build-bench --target "$name"
exec "build-bench/bench/$name" "$@"
