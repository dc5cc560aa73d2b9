#!/usr/bin/env bash
# Builds every libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each briefly over its seed corpus: the seeds our own writers make
# and the tiny checked-in ones. FUZZ_SECONDS sets the time per target (default 15); names
# given as arguments run only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DGLIMMORA_SANITIZE=ON -DGLIMMORA_FUZZ=ON -DGLIMMORA_TESTS=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all
seconds=${FUZZ_SECONDS:-15}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ran=0
failed=0
while read -r name maker seeds; do
    [ -n "$name" ] || continue
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    corpus="build-fuzz/corpus/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    if [ "$maker" != "-" ]; then
        "$maker" "$corpus"
    fi
    if [ "$seeds" != "-" ] && [ -d "$seeds" ]; then
        cp -r "$seeds"/. "$corpus"/
    fi
    echo "fuzz: $name for ${seconds}s over $(ls "$corpus" | wc -l) seeds"
    if "build-fuzz/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -artifact_prefix="build-fuzz/$name-" "$corpus" >"build-fuzz/$name.log" 2>&1; then
        ran=$((ran + 1))
    else
        echo "fuzz: $name FAILED; last lines of build-fuzz/$name.log:"
        tail -40 "build-fuzz/$name.log"
        failed=$((failed + 1))
    fi
done <build-fuzz/fuzz/targets.txt
if [ $((ran + failed)) -gt 0 ]; then
    echo "fuzz: $ran passed, $failed failed"
fi
[ "$failed" -eq 0 ]
