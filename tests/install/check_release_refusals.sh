#!/usr/bin/env bash
# What scripts/release.sh refuses before it builds anything: a work tree with
# uncommitted changes or unknown files (unless --dirty), an output folder
# that is not empty, a secret key inside the work tree, a key file that cannot
# be read, and a wrong command line. Each refusal names its cause, and leaves
# the output folder as it was. Runs on a clone of the committed source.
#
#   check_release_refusals.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"

if ! command -v git >/dev/null ||
    [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" != "$(realpath "$source_dir")" ]; then
    echo "SEALPOST-SKIP: the source is not a git work tree"
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
clone="$work/clone"
git clone -q --no-checkout "$source_dir" "$clone" &&
    git -C "$clone" checkout -q --detach "$(git -C "$source_dir" rev-parse HEAD)" || exit 1
# The script under test is the source folder's, committed in the clone.
commit_all() {
    git -C "$clone" add -A &&
        git -C "$clone" -c user.name=t -c user.email=t@t.invalid commit -q --allow-empty -m "$1"
}
cp "$source_dir/scripts/release.sh" "$clone/scripts/release.sh"
commit_all "the script under test" || exit 1
release="$clone/scripts/release.sh"
mkdir "$work/keys"
echo "not a real key" >"$work/keys/outside.key"

failures=0
# expect CODE PIECE_OF_STDERR ARGS... : runs the script within a minute.
expect() {
    local code="$1" piece="$2"
    shift 2
    local err rc
    err="$(timeout 60 "$release" "$@" 2>&1 >/dev/null)"
    rc=$?
    if [ "$rc" != "$code" ] || [[ "$err" != *"$piece"* ]]; then
        echo "FAILED: release.sh $*: exit $rc (want $code), said: $err"
        failures=$((failures + 1))
    fi
}

# Wrong command lines.
expect 2 "usage:"
expect 2 "unknown option '--frobnicate'" --frobnicate "$work/out"
expect 2 "usage:" "$work/out" "$work/other"
expect 2 "usage:" --sign

# An output folder that is not empty keeps what it holds.
mkdir "$work/full"
echo "an earlier release" >"$work/full/SHA256SUMS"
expect 1 "is not empty" "$work/full"
[ "$(cat "$work/full/SHA256SUMS")" = "an earlier release" ] || {
    echo "FAILED: the earlier SHA256SUMS was changed"
    failures=$((failures + 1))
}
echo "a file" >"$work/a-file"
expect 1 "is not a folder" "$work/a-file"

# Keys that must not be used.
expect 1 "cannot read the key file" --sign "$work/keys/missing.key" "$work/out"
echo "not a real key" >"$clone/in-tree.key"
commit_all key
expect 1 "inside the output folder or the work tree" --sign "$clone/in-tree.key" "$work/out"
git -C "$clone" reset -q --hard HEAD~1

# Uncommitted changes: a changed file, a new file.
echo "changed" >>"$clone/README.md"
expect 1 "not committed" "$work/out"
expect 1 "README.md" "$work/out"
git -C "$clone" checkout -q -- README.md
echo "new" >"$clone/new-file.txt"
expect 1 "new-file.txt" "$work/out"
rm "$clone/new-file.txt"

# A source archive, unpacked outside any work tree, has no commit to release.
mkdir -p "$work/unpacked/scripts"
cp "$release" "$work/unpacked/scripts/release.sh"
release="$work/unpacked/scripts/release.sh"
expect 1 "from a git work tree" "$work/out"

# None of the refusals made the output folder.
[ ! -e "$work/out" ] || {
    echo "FAILED: a refused release made its output folder"
    failures=$((failures + 1))
}

if [ "$failures" -gt 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "release.sh refuses all cases"
