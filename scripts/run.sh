#!/usr/bin/env bash
# Installs what is missing, builds Sealpost and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec "${SEALPOST_BUILD_DIR:-build}/bin/sealpost" "$@"
