#!/usr/bin/env bash
# Checks that a release can be checked: builds the release of the commit that
# is checked out twice, from two clones in two different folders, one after
# the other, and fails on any difference, naming the files that differ
# (diffoscope, when installed, shows how). Then it checks what a user runs:
# "sha256sum -c SHA256SUMS" passes, the signature made with a key made here
# passes "minisign -V", a changed package fails the checksum and a checksum
# list made to match it fails the signature, and the packaged sealpost-cli
# names the commit it was built from.
#
# Only committed work is checked: the clones are of HEAD.
# SEALPOST_RELEASE_CHECK_KEEP=1 keeps the work folder (its name is printed).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
start=$(date +%s)

for tool in minisign dpkg-deb sha256sum; do
    command -v "$tool" >/dev/null || {
        echo "release-check: $tool is missing (scripts/deps.sh installs it)" >&2
        exit 1
    }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/sealpost-release-check.XXXXXX")"
if [ "${SEALPOST_RELEASE_CHECK_KEEP:-0}" = 1 ]; then
    echo "release-check: keeping $work"
else
    trap 'rm -rf -- "$work"' EXIT
fi
commit="$(git rev-parse --verify HEAD)"
failures=0
problem() {
    echo "release-check: FAILED: $*" >&2
    failures=$((failures + 1))
}

# Two clones of the commit, at different depths and under different names.
first="$work/a/sealpost"
second="$work/second/elsewhere/src-copy"
for clone in "$first" "$second"; do
    mkdir -p "$(dirname "$clone")"
    git clone -q --no-checkout "$repo" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
done

# A signing key of this check's own, without a password; never kept.
mkdir -m 700 "$work/key"
minisign -G -W -p "$work/key/test.pub" -s "$work/key/test.key" >/dev/null

echo "== release from $first"
"$first/scripts/release.sh" "$work/out-a"
echo "== release from $second, signed"
"$second/scripts/release.sh" --sign "$work/key/test.key" "$work/out-b"

echo "== the two releases"
(cd "$work/out-a" && ls -A) >"$work/files-a"
(cd "$work/out-b" && ls -A | grep -v -x 'SHA256SUMS.minisig') >"$work/files-b"
if ! cmp -s "$work/files-a" "$work/files-b"; then
    problem "the releases hold different files: $(tr '\n' ' ' <"$work/files-a")/ $(tr '\n' ' ' <"$work/files-b")"
fi
differing=()
while read -r name; do
    [ -f "$work/out-b/$name" ] || continue
    cmp -s "$work/out-a/$name" "$work/out-b/$name" || differing+=("$name")
done <"$work/files-a"
if [ ${#differing[@]} -gt 0 ]; then
    problem "not reproducible, these files differ: ${differing[*]}"
    if command -v diffoscope >/dev/null; then
        for name in "${differing[@]}"; do
            echo "-- diffoscope $name"
            diffoscope --text - "$work/out-a/$name" "$work/out-b/$name" | head -300 || true
        done
    else
        echo "(diffoscope, Debian package diffoscope, would show how they differ)"
    fi
else
    echo "identical: $(tr '\n' ' ' <"$work/files-a")"
    cat "$work/out-a/SHA256SUMS"
fi

echo "== what a user checks"
(cd "$work/out-b" && sha256sum -c SHA256SUMS) || problem "sha256sum -c SHA256SUMS fails"
(cd "$work/out-b" && minisign -Vm SHA256SUMS -p "$work/key/test.pub") ||
    problem "minisign -V does not accept the signature"
for file in "$work"/out-*/*; do
    if cmp -s "$file" "$work/key/test.key"; then
        problem "the secret key is in the output ($file)"
    fi
done

# A package changed on the way: its checksum no longer matches; a checksum
# list rewritten to match it no longer matches the signature.
mkdir "$work/changed"
cp -- "$work/out-b"/* "$work/changed/"
deb="$(cd "$work/changed" && ls -- *.deb)"
byte=$(od -An -tu1 -j2000 -N1 "$work/changed/$deb" | tr -d ' ')
printf "\\$(printf %03o $(((byte + 1) % 256)))" |
    dd of="$work/changed/$deb" bs=1 seek=2000 conv=notrunc status=none
if (cd "$work/changed" && sha256sum -c --quiet SHA256SUMS >/dev/null 2>&1); then
    problem "sha256sum -c accepts a changed package"
else
    echo "a changed package fails sha256sum -c"
fi
(cd "$work/changed" && sha256sum -- "$deb" sealpost.html sealpost-*.tar.gz >SHA256SUMS)
if (cd "$work/changed" && minisign -Vm SHA256SUMS -p "$work/key/test.pub" >/dev/null 2>&1); then
    problem "minisign -V accepts a checksum list that was changed after signing"
else
    echo "a checksum list changed to match it fails minisign -V"
fi

# The packaged command-line program names the commit.
dpkg-deb -x "$work/out-a/$deb" "$work/unpacked"
version_line="$("$work/unpacked/usr/bin/sealpost-cli" --version)" ||
    problem "the packaged sealpost-cli --version fails"
echo "$version_line"
case "$version_line" in
"sealpost-cli "*" (commit $commit)") ;;
*) problem "the packaged sealpost-cli --version does not name commit $commit" ;;
esac

echo "release-check: $(($(date +%s) - start)) s"
if [ "$failures" -gt 0 ]; then
    echo "release-check: $failures check(s) failed" >&2
    exit 1
fi
echo "release-check: the release is reproducible and its checks work"
