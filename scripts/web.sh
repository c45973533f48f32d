#!/usr/bin/env bash
# Builds the browser page into one self-contained file:
#   scripts/web.sh [--write-hash] [OUT_FOLDER]     (default: build/web)
# writes OUT_FOLDER/sealpost.html and its SHA-256 (sealpost.html.sha256).
# The build is reproducible, so the README and the help files show that
# SHA-256 for a correspondent to check a copy; the test web_hash_documented
# fails when they no longer match, and --write-hash writes the new one in.
# The toolchain comes from the npm registry at the versions in
# web/package-lock.json (npm ci), installed again only when the lock changes.
# No package's install script runs (--ignore-scripts): esbuild's binary comes
# in a package of its own and needs none.
set -euo pipefail
write_hash=0
if [ "${1:-}" = "--write-hash" ]; then
    write_hash=1
    shift
fi
# The output folder is taken from where the script was called.
out="$(realpath -m "${1:-$(dirname "$0")/../build/web}")"
cd "$(dirname "$0")/../web"
# The marker holds the lock file and the way it was installed, so that a
# tree installed another way is installed again.
install=(npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
marker() { cat package-lock.json; echo "${install[*]}"; }
if ! marker | cmp -s - node_modules/.sealpost-lock 2>/dev/null; then
    "${install[@]}"
    marker > node_modules/.sealpost-lock
fi
node build.mjs "$out"
if [ "$write_hash" = 1 ]; then
    sum="$(cut -d' ' -f1 "$out/sealpost.html.sha256")"
    sed -i -E "s/(sealpost\.html SHA-256: )[0-9a-f]{64}/\1$sum/" \
        ../README.md ../resources/slp_help.txt ../resources/slpg_help.txt
    echo "SHA-256 $sum written into README.md and the help files"
fi
