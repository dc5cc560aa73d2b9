#!/usr/bin/env bash
# Builds every libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/, or uses the build that FUZZ_BUILD names (configured with
# -DGLIMMORA_FUZZ=ON), and runs each briefly over its seed corpus: the seeds our own writers
# make (one program, fuzz_seeds, holds every fuzzer's seed writer) and the tiny checked-in
# ones. As many run at once as there are processors.
# FUZZ_SECONDS sets the time per target (default 15); names given as arguments run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
if [ -z "${FUZZ_BUILD:-}" ]; then
    bash scripts/deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DGLIMMORA_SANITIZE=ON -DGLIMMORA_FUZZ=ON \
        -DGLIMMORA_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_all
seconds=${FUZZ_SECONDS:-15}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
results="$build/fuzz-results"
rm -rf "$results"
mkdir -p "$results"

# run <name>: fuzzes one target over its prepared corpus and leaves "passed" or "failed".
run() {
    local name=$1
    if "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -artifact_prefix="$build/$name-" "$build/corpus/$name" >"$build/$name.log" 2>&1; then
        echo passed >"$results/$name"
    else
        echo failed >"$results/$name"
    fi
}

parallel=$(nproc)
# Each line of targets.txt: the fuzzer, its seed writer in fuzz_seeds (or -), its folder of
# checked-in seeds (or -), and the writer's arguments.
while read -r name writer seeds rest; do
    [ -n "$name" ] || continue
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    read -r -a args <<<"$rest"
    corpus="$build/corpus/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    if [ "$writer" != "-" ]; then
        "$build/fuzz/fuzz_seeds" "$writer" "$corpus" "${args[@]}" </dev/null
    fi
    if [ "$seeds" != "-" ] && [ -d "$seeds" ]; then
        cp -r "$seeds"/. "$corpus"/
    fi
    echo "fuzz: $name for ${seconds}s over $(ls "$corpus" | wc -l) seeds"
    run "$name" &
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
done <"$build/fuzz/targets.txt"
wait

ran=0
failed=0
for result in "$results"/*; do
    [ -e "$result" ] || continue
    name=$(basename "$result")
    if [ "$(cat "$result")" = passed ]; then
        ran=$((ran + 1))
    else
        echo "fuzz: $name FAILED; last lines of $build/$name.log:"
        tail -40 "$build/$name.log"
        failed=$((failed + 1))
    fi
done
if [ $((ran + failed)) -gt 0 ]; then
    echo "fuzz: $ran passed, $failed failed"
fi
[ "$failed" -eq 0 ]
