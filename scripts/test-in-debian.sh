#!/usr/bin/env bash
# Runs the README's test command on another Debian release, in a minimal
# system of its own made with debootstrap.
#   scripts/test-in-debian.sh SUITE
#                 builds and tests a clean export of the current commit there
#   scripts/test-in-debian.sh SUITE --prepare
#                 only makes the system and installs what the test command
#                 needs (scripts/deps.sh inside), to be done while something
#                 else runs
#   scripts/test-in-debian.sh SUITE --package FILE.deb
#                 installs that Debian package there, checks the installed
#                 programs (a round trip on the command line, the window
#                 starting, the manual pages) and removes it again
# SUITE is a Debian release name, e.g. bookworm or trixie. The system is made
# once in $SEALPOST_DEBIAN_CACHE/SUITE (default /var/cache/sealpost-debian,
# or $XDG_CACHE_HOME/sealpost-debian for a user other than root) and reused
# while it exists; what the tests install into it stays there for the next
# run. Delete the folder to start afresh.
# Inside, the tests see /proc, /sys, /dev, /dev/pts and a /dev/shm of their
# own, the host's certificate store, and the host's proxy settings for apt
# and npm. Every mount is removed again however the script ends. Needs root
# (or sudo) and debootstrap, which `scripts/deps.sh --debootstrap` installs.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 SUITE [--prepare | --package FILE.deb]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
suite="$1"
shift
[[ "$suite" =~ ^[a-z]+$ ]] || usage
package=""
prepare=""
if [ "${1:-}" = "--prepare" ] && [ $# -eq 1 ]; then
    prepare="--prepare"
elif [ $# -gt 0 ]; then
    [ "$1" = "--package" ] && [ $# -eq 2 ] || usage
    package="$(realpath -e "$2")"
    [[ "$package" == *.deb ]] || usage
fi

if [ "$(id -u)" -ne 0 ]; then
    # Everything below needs root: re-run under sudo, keeping the proxy
    # settings and the cache folder chosen.
    exec sudo --preserve-env=http_proxy,https_proxy,no_proxy,HTTP_PROXY,HTTPS_PROXY,NO_PROXY,all_proxy,ALL_PROXY,SEALPOST_DEBIAN_CACHE,SEALPOST_DEBIAN_MIRROR,CI \
        SEALPOST_DEBIAN_CACHE="${SEALPOST_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sealpost-debian}" \
        "$0" "$suite" $prepare ${package:+--package "$package"}
fi

scripts/deps.sh --debootstrap
cache="${SEALPOST_DEBIAN_CACHE:-/var/cache/sealpost-debian}"
mirror="${SEALPOST_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
root="$cache/$suite"
mkdir -p "$cache"
cache="$(realpath "$cache")"
root="$cache/$suite"

# One run at a time per release.
exec 9>"$cache/$suite.lock"
if ! flock -n 9; then
    echo "waiting for another run in $root to end" >&2
    flock 9
fi

mounted_under() {
    awk -v r="$1" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts
}

# Ends what is still running inside the system (a browser the tests left,
# say), then removes the mounts, innermost first.
cleanup() {
    local status=$? pid m
    trap - EXIT INT TERM HUP
    for pid in /proc/[0-9]*; do
        if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
            kill -KILL "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    for m in $(mounted_under "$root" | sort -r); do
        umount "$m" 2>/dev/null || umount -l "$m" || echo "could not unmount $m" >&2
    done
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Refuses to delete a folder with anything mounted in it: deleting through a
# bound /dev would delete the host's.
remove_tree() {
    if [ -n "$(mounted_under "$1")" ]; then
        echo "$1 still has mounts; not deleting it" >&2
        exit 1
    fi
    rm -rf --one-file-system "$1"
}

if [ ! -x "$root/usr/bin/apt-get" ]; then
    echo "== making a minimal Debian $suite in $root"
    [ -e "$root" ] && remove_tree "$root"
    partial="$root.partial"
    [ -e "$partial" ] && remove_tree "$partial"
    debootstrap --variant=minbase --include=ca-certificates "$suite" "$partial" "$mirror"
    # The release's updates and security fixes, as on an installed system.
    cat >"$partial/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
EOF
    # Packages installed here start no services.
    printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
    chmod 755 "$partial/usr/sbin/policy-rc.d"
    mv "$partial" "$root"
fi

# The host's name service and proxy settings for apt (written anew each run,
# so a proxy the host no longer uses is gone too).
# (Removed first: copied onto a symbolic link, they would land where it
# points, on the host.)
for f in /etc/resolv.conf /etc/hosts; do
    rm -f "$root$f"
    cp -L "$f" "$root$f"
done
apt_proxy="$root/etc/apt/apt.conf.d/80host-proxy"
rm -f "$apt_proxy"
apt-config dump | grep -E '^Acquire::[a-z]+::Proxy' >"$apt_proxy" || rm -f "$apt_proxy"

bind() { # SOURCE TARGET [ro]
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mount --make-private "$2"
    if [ "${3:-}" = ro ]; then
        mount -o remount,bind,ro "$2"
    fi
}
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
bind /dev "$root/dev"
bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
# The host's certificate store, so that a certificate authority the host
# trusts (a proxy's, say) is trusted inside as well.
bind /etc/ssl/certs "$root/etc/ssl/certs" ro
if [ -d /usr/local/share/ca-certificates ]; then
    bind /usr/local/share/ca-certificates "$root/usr/local/share/ca-certificates" ro
fi

# The environment inside: a plain root login plus the host's proxy settings
# and those npm settings that say how to reach its registry.
env=(HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}"
     PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY all_proxy ALL_PROXY CI; do
    [ -n "${!v:-}" ] && env+=("$v=${!v}")
done
if command -v npm >/dev/null 2>&1; then
    for k in registry proxy https-proxy noproxy cafile strict-ssl; do
        value="$(npm config get "$k" 2>/dev/null || true)"
        case "$value" in "" | null | undefined) continue ;; esac
        env+=("npm_config_${k//-/_}=$value")
    done
fi
# Run in the background and waited for, so that a signal to this script
# ends the run at once (through the cleanup) instead of after it.
inside() {
    chroot "$root" /usr/bin/env -i "${env[@]}" "$@" &
    wait $!
}

if [ -n "$package" ]; then
    echo "== installing $(basename "$package") on Debian $suite"
    cp "$package" "$root/tmp/"
    deb="/tmp/$(basename "$package")"
    inside apt-get update -qq
    inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        xauth xvfb "$deb"
    inside bash -euo pipefail -c '
        dir=$(mktemp -d)
        cd "$dir"
        printf "%s\n" "correct horse battery staple" >key
        chmod 600 key
        head -c 100000 /dev/urandom >plan.bin
        echo "See you at noon." | sealpost-cli encrypt -o note.zip -a plan.bin -k key
        mkdir out
        sealpost-cli decrypt note.zip -d out -k key >message.txt
        grep -q "See you at noon." message.txt
        cmp plan.bin out/plan.bin
        for page in sealpost sealpost-cli; do
            test -s "/usr/share/man/man1/$page.1.gz"
        done
        # The window starts and stays up until it is ended.
        set +e
        QT_QPA_PLATFORM=xcb xvfb-run -a timeout 10 sealpost >window.log 2>&1
        status=$?
        set -e
        if [ $status -ne 124 ]; then
            cat window.log
            echo "the window did not stay up (exit status $status)" >&2
            exit 1
        fi
        echo "installed package: command-line round trip, manual pages and window start passed"
    '
    inside env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq sealpost >/dev/null
    rm -f "$root$deb"
    exit 0
fi

# A clean export of the current commit: what is committed, nothing else.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "note: changes not committed are not tested in Debian $suite" >&2
fi
work="$root/root/sealpost"
[ -e "$work" ] && remove_tree "$work"
mkdir -p "$work"
git archive --format=tar HEAD | tar -x -C "$work"
if [ -n "$prepare" ]; then
    echo "== installing what the test command needs on Debian $suite"
    inside bash -c 'cd /root/sealpost && scripts/deps.sh'
    exit 0
fi
echo "== the README's test command on Debian $suite ($(git rev-parse --short HEAD))"
inside bash -c 'cd /root/sealpost && scripts/test.sh'
