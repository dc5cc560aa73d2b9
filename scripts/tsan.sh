#!/usr/bin/env bash
# Builds the tests of the threaded layers (the user layer's queues, the kernel's threads and
# waits, the storage engine, the shared album storages, the folder watch and the thumbnail
# workers, the batch processor's workers, the image view's load thread, the imaging kit's
# bands of rows, the player's master window and its frames' threads: the units marked
# THREADED in tests/) with ThreadSanitizer into build-tsan/,
# as one program per area (the target threaded_tests), and runs them. Only those are built:
# the AddressSanitizer build covers the rest, and a CI run is short on time. Arguments are
# passed to ctest (for example -R MessageQueue). TSAN_STEP=build only builds, TSAN_STEP=run only
# runs what an earlier build made; the whole test run builds while the other tests run.
set -euo pipefail
step=${TSAN_STEP:-all}
cd "$(dirname "$0")/.."
# ThreadSanitizer builds alone: no AddressSanitizer, no fuzzer coverage. The tests run in groups
# of a suite, as in the AddressSanitizer run (starting a ThreadSanitizer process costs about
# half a second of processor time); the tests that play movies get entries of their own, so
# that they can be left out below.
if [ "$step" != run ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DGLIMMORA_TSAN=ON -DGLIMMORA_SANITIZE=OFF \
        -DGLIMMORA_FUZZ=OFF -DGLIMMORA_TEST_GROUP_SIZE=8 \
        -DGLIMMORA_TEST_ALONE='ImageWindowTest[.].*Movie' >/dev/null
    cmake --build build-tsan --target threaded_tests
fi
[ "$step" != build ] || exit 0
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
# GStreamer and GLib are not built with ThreadSanitizer: their own threads hand memory to each
# other through atomics it cannot see, so it reports races inside them. The tests that play
# movies through them are left to the AddressSanitizer run.
# A failing test runs once more, as in scripts/test.sh.
(cd build-tsan && ctest --output-on-failure --repeat until-pass:2 --timeout 600 -j "$(($(nproc) * 2))" -L '_threaded_tests$' -E 'ImageWindowTest\..*Movie' "$@")
