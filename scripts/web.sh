#!/usr/bin/env bash
# Builds the browser page into one self-contained file:
#   scripts/web.sh [OUT_FOLDER]     (default: build/web)
# writes OUT_FOLDER/sealpost.html and its SHA-256 (sealpost.html.sha256).
# The toolchain comes from the npm registry at the versions in
# web/package-lock.json (npm ci), installed again only when the lock changes.
set -euo pipefail
cd "$(dirname "$0")/../web"
out="${1:-../build/web}"
if ! cmp -s package-lock.json node_modules/.sealpost-lock 2>/dev/null; then
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json node_modules/.sealpost-lock
fi
node build.mjs "$out"
