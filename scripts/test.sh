#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs every test; then the threaded layers' tests under ThreadSanitizer (scripts/tsan.sh,
# build-tsan/). Arguments are passed to ctest (for example -R Registry to run some).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# One build serves the tests and the fuzzers: clang with the sanitizers and the fuzzers'
# coverage, so CI compiles the tree once.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DGLIMMORA_SANITIZE=ON -DGLIMMORA_FUZZ=ON >/dev/null
cmake --build build-asan
# intercept_tls_get_addr=0 for the programs the tests start and the fuzzers too: see
# tests/support/test_main.cpp.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Twice as many tests as processors at once, and at least eight: many tests spend much of
# their time waiting for another thread, a timer or a child program, and the processors stay
# busy meanwhile. On two processors, four at once left them idle two fifths of the time
# (user and system time against the wall clock); eight took a seventh less time.
GLIMMORA_TEST_JOBS=${GLIMMORA_TEST_JOBS:-$(( $(nproc) * 2 > 8 ? $(nproc) * 2 : 8 ))}
# A test that fails is run once more, and the run fails only when it fails again; ctest's
# output still shows the first failure, so that a test which fails now and then is seen and
# mended rather than stopping every change behind it.
# The whole run also runs the threaded layers' tests under ThreadSanitizer and fuzzes every
# reader of outside data briefly; a run narrowed by ctest arguments does neither. The
# ThreadSanitizer build runs beside the tests at the lowest priority: waiting for threads,
# timers and child programs, the tests leave the processors idle about a third of the time,
# and the build takes that time without taking the tests' own.
# Beside them too: every source changed since the last tree checked whole is compiled on its
# own with GCC and with clang, without the batches and the precompiled header that can hide a
# missing include (scripts/check_units.py).
tsan_build=
unit_check=
if [ $# -eq 0 ]; then
    TSAN_STEP=build setsid -w nice -n 19 bash scripts/tsan.sh >build-asan/tsan-build.log 2>&1 &
    tsan_build=$!
    setsid -w nice -n 19 python3 scripts/check_units.py >build-asan/check-units.log 2>&1 &
    unit_check=$!
    trap '[ -z "$tsan_build" ] || kill -- -"$tsan_build" 2>/dev/null || true
          [ -z "$unit_check" ] || kill -- -"$unit_check" 2>/dev/null || true' EXIT
fi
# An entry that hangs is stopped after ten minutes (the slowest took under four on a loaded
# two-core machine) and, like a failure, runs once more, rather than holding the run until
# CI's own limit.
(cd build-asan && ctest --output-on-failure --repeat until-pass:2 --timeout 600 \
    -j "$GLIMMORA_TEST_JOBS" "$@")
if [ -n "$tsan_build" ]; then
    if ! wait "$tsan_build"; then
        tsan_build=
        echo "the ThreadSanitizer build failed; the end of build-asan/tsan-build.log:"
        tail -60 build-asan/tsan-build.log
        exit 1
    fi
    tsan_build=
    cat build-asan/tsan-build.log
    TSAN_STEP=run bash scripts/tsan.sh
fi
if [ -n "$unit_check" ]; then
    status=0
    wait "$unit_check" || status=$?
    unit_check=
    cat build-asan/check-units.log
    [ "$status" -eq 0 ] || exit 1
fi
# The product as installed: cmake --install into a temporary root, the desktop's files
# validated, the installed programs started, the Debian package checked by lintian.
if [ $# -eq 0 ]; then
    bash scripts/check_install.sh build-asan
fi
# Each fuzzer runs 3 seconds here, over its seeds and what it finds from them: a reader that a
# change broke fails on its seeds or in the first few thousand inputs made from them, and on
# two cores each second more is about half a minute of the run; scripts/fuzz.sh alone runs
# them longer.
if [ $# -eq 0 ] && [ -d fuzz ]; then
    FUZZ_BUILD=build-asan FUZZ_SECONDS=${FUZZ_SECONDS:-3} bash scripts/fuzz.sh
fi
