#!/usr/bin/env bash
# Configures and builds Sealpost into ./build (or $SEALPOST_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SEALPOST_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
