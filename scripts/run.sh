#!/usr/bin/env bash
# Builds the product with optimisation into build/ and runs it; arguments go to the host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLIMMORA_TESTS=OFF >/dev/null
cmake --build build
status=0
build/bin/corva "$@" || status=$?
echo "corva ended with exit code $status"
exit "$status"
