#!/usr/bin/env bash
# Configures and builds Sealpost with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzz targets, into ./build-sanitize
# (or $SEALPOST_SANITIZE_BUILD_DIR). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --sanitizers
build="${SEALPOST_SANITIZE_BUILD_DIR:-build-sanitize}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSEALPOST_SANITIZE=ON -DSEALPOST_FUZZ=ON -DSEALPOST_BUILD_BENCH=OFF >/dev/null
# The build's own output goes to a log; only a failure shows it.
log="$build/sanitize-build.log"
if ! cmake --build "$build" --parallel "$(nproc)" "$@" >"$log" 2>&1; then
    grep -E -B2 -A12 'error|Error' "$log" | tail -80
    echo "the sanitizer build failed; the whole output is in $log" >&2
    exit 1
fi
