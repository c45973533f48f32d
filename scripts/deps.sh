#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Sealpost
# need, and only those that are missing (groff-base and bash-completion for the
# checks of the manual pages and the shell completion, libzxcvbn-dev for the
# key strength warning, desktop-file-utils for the check of the menu entry,
# xdg-utils for "Send by e-mail", file for the package's library
# dependencies, which cpack reads with it, lintian for the check of the
# package). Does nothing when all are present.
# The browser page needs Node.js with npm (to build it and run its tests) and
# Chromium (its tests drive Debian's browser headless); npm is asked for only
# when no npm is there, since a Node.js package from elsewhere carries its own.
# With --sanitizers it also installs clang and its sanitizer and libFuzzer
# runtimes, for the sanitizer build and the fuzz targets; with --debootstrap,
# debootstrap for scripts/test-in-debian.sh (and nothing else it builds).
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsodium-dev libzstd-dev zlib1g-dev libzxcvbn-dev
    fonts-liberation2 qt6-translations-l10n
    desktop-file-utils xdg-utils
    python3
    dpkg-dev binutils file
    groff-base bash-completion
    lintian  # checks the Debian package (tests/install)
    minisign  # signs a release and checks the signature (scripts/release.sh)
    nodejs chromium
)
if ! command -v npm >/dev/null 2>&1; then
    packages+=(npm)
fi
for option in "$@"; do
    case "$option" in
    --sanitizers) packages+=(clang libclang-rt-dev) ;;
    --debootstrap) packages=(debootstrap) ;;
    *)
        echo "usage: $0 [--sanitizers | --debootstrap]" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing missing packages: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
