#!/usr/bin/env bash
# Runs the whole test suite in the sanitizer build: any memory error or
# undefined behaviour ends its test with a failure, and leaks are reported.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/sanitize-build.sh
source scripts/sanitizer-options.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${SEALPOST_SANITIZE_BUILD_DIR:-build-sanitize}" --output-on-failure \
    --parallel "$(nproc)"
