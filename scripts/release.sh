#!/usr/bin/env bash
# Makes a release of the commit that is checked out:
#   scripts/release.sh [--dirty] [--sign KEYFILE] OUTDIR
# and writes into OUTDIR (made when missing; it must be empty):
#   sealpost_<version>_<architecture>.deb   the Debian package
#   sealpost.html                           the browser page
#   sealpost-<version>.tar.gz               the source: "git archive" of the commit
#   SHA256SUMS                              their SHA-256, as "sha256sum -c" reads it
#   SHA256SUMS.minisig                      with --sign: minisign's signature of SHA256SUMS
#
# The same commit gives the same bytes of the package, the page and the source
# archive in any folder and at any time (with the same toolchain): the
# programs are built from the source archive itself, in a fresh folder, with
# SOURCE_DATE_EPOCH set to the commit's date, which the package takes for
# every time stamp; paths of the build stay out of the programs.
#
# A tree with uncommitted changes or files git does not know is refused:
# a release is exactly a commit. --dirty builds the work tree as it is, for a
# local try; its programs name the commit with "-dirty" appended.
#
# --sign KEYFILE signs SHA256SUMS with that minisign secret key (minisign asks
# for its password when it has one). The key must lie outside OUTDIR and
# outside the work tree, so that it is never published or committed.
#
# SEALPOST_RELEASE_JOBS sets the build's parallel jobs (default: nproc).
set -euo pipefail

usage() {
    echo "usage: $0 [--dirty] [--sign KEYFILE] OUTDIR" >&2
    exit 2
}

fail() {
    echo "release: $*" >&2
    exit 1
}

dirty=0
key=""
out=""
while [ $# -gt 0 ]; do
    case "$1" in
    --dirty) dirty=1 ;;
    --sign)
        [ $# -ge 2 ] || usage
        key="$2"
        shift
        ;;
    -h | --help) usage ;;
    -*) echo "release: unknown option '$1'" >&2; usage ;;
    *)
        [ -z "$out" ] || usage
        out="$1"
        ;;
    esac
    shift
done
[ -n "$out" ] || usage

repo="$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel 2>/dev/null)" ||
    fail "a release is made from a git work tree (a clone), not from a source archive"
out="$(realpath -m -- "$out")"

# The output folder: new or empty, so that nothing of an earlier release is
# replaced and nothing stale is listed beside the new files.
if [ -e "$out" ]; then
    [ -d "$out" ] || fail "'$out' is not a folder"
    [ -z "$(ls -A -- "$out")" ] || fail "'$out' is not empty"
fi

if [ -n "$key" ]; then
    [ -f "$key" ] && [ -r "$key" ] || fail "cannot read the key file '$key'"
    key="$(realpath -- "$key")"
    case "$key" in
    "$out"/* | "$repo"/*) fail "the secret key '$key' lies inside the output folder or the work tree; keep it elsewhere" ;;
    esac
    command -v minisign >/dev/null || fail "--sign needs minisign (Debian package minisign)"
fi

cd "$repo"
commit="$(git rev-parse --verify HEAD)"
changes="$(git status --porcelain)"
if [ -n "$changes" ] && [ "$dirty" = 0 ]; then
    echo "release: the work tree has changes that are not committed:" >&2
    printf '%s\n' "$changes" | head -20 >&2
    fail "commit them (or try a local build with --dirty)"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/sealpost-release.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# What is built: the commit, or with --dirty the work tree as it is (tracked
# and new files, less what git ignores), written as a tree of its own through
# a separate index so that the real index stays untouched.
source_tree="$commit"
commit_name="$commit"
if [ "$dirty" = 1 ] && [ -n "$changes" ]; then
    export GIT_INDEX_FILE="$work/index"
    git read-tree HEAD
    git add -A
    source_tree="$(git write-tree)"
    unset GIT_INDEX_FILE
    commit_name="$commit-dirty"
fi

version="$(git show "$source_tree:CMakeLists.txt" |
    sed -n -E 's/^project\(Sealpost VERSION ([0-9A-Za-z.+~-]+).*/\1/p')"
[ -n "$version" ] || fail "no version in CMakeLists.txt"
arch="$(dpkg --print-architecture)"

# Every time stamp of the build is the commit's date; every name and number
# the tools print is the same wherever the build runs.
export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct "$commit")"
export TZ=UTC LC_ALL=C.UTF-8
umask 022

echo "Release of Sealpost $version, commit $commit_name, into $out"
mkdir -p -- "$out"

# The source archive: git writes each file with the commit's date, owner
# root and mode 644 or 755, in the order of the tree; gzip -n leaves out the
# name and time it would otherwise store.
name="sealpost-$version"
archive="$name.tar.gz"
git archive --format=tar --prefix="$name/" "$source_tree" | gzip -9 -n >"$out/$archive"

# The programs are built from that archive, so the release holds nothing
# that is not in it (no ignored file of the work tree, no earlier build).
tar -xzf "$out/$archive" -C "$work"
log="$work/build.log"
if ! {
    cmake -S "$work/$name" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSEALPOST_BUILD_TESTS=OFF -DSEALPOST_BUILD_BENCH=OFF \
        -DSEALPOST_COMMIT="$commit_name" &&
        cmake --build "$work/build" --parallel "${SEALPOST_RELEASE_JOBS:-$(nproc)}" &&
        (cd "$work/build" && cpack -G DEB)
} >"$log" 2>&1; then
    tail -60 "$log" >&2
    fail "the build failed (its end is above)"
fi

deb="sealpost_${version}_${arch}.deb"
[ -f "$work/build/$deb" ] || fail "cpack made no $deb"
cp -- "$work/build/$deb" "$out/$deb"
cp -- "$work/build/web/sealpost.html" "$out/sealpost.html"

(cd "$out" && sha256sum -- "$deb" sealpost.html "$archive" >SHA256SUMS)

if [ -n "$key" ]; then
    # The trusted comment is signed too: "minisign -V" shows it, naming the release.
    minisign -S -s "$key" -m "$out/SHA256SUMS" -x "$out/SHA256SUMS.minisig" \
        -t "Sealpost $version, commit $commit_name" ||
        fail "signing SHA256SUMS failed"
fi

(cd "$out" && sha256sum -c --quiet SHA256SUMS) || fail "the checksums do not match what was written"
echo "Written into $out:"
(cd "$out" && ls -l)
