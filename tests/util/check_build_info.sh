#!/usr/bin/env bash
# Which commit cmake/BuildInfo.cmake writes into the build: the HEAD of a git
# work tree whose top is the source folder ("-dirty" after a change to a
# tracked file, not for a new untracked one), "unknown" for a folder outside
# git and for a source archive unpacked inside someone else's work tree, and
# the commit it is told. An unchanged result leaves the file untouched, so
# that nothing is compiled again.
#
#   check_build_info.sh CMAKE SCRIPT
set -uo pipefail
cmake="$1"
script="$2"

if ! command -v git >/dev/null; then
    echo "SEALPOST-SKIP: git is not installed"
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
failures=0

# commit_of SOURCE_DIR [-DCOMMIT=...]: the commit the written file names.
commit_of() {
    local source="$1"
    shift
    "$cmake" -DSOURCE_DIR="$source" -DOUTPUT="$work/BuildInfo.cpp" -DVERSION=1.2.3 \
        -DGIT="$(command -v git)" "$@" -P "$script" || return 1
    sed -n -E 's/.*"1\.2\.3 \(commit (.*)\)".*/\1/p' "$work/BuildInfo.cpp"
}

expect() {
    local what="$1" want="$2" got="$3"
    if [ "$got" != "$want" ]; then
        echo "FAILED: $what: '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

git_in() {
    git -C "$1" -c user.name=t -c user.email=t@t.invalid "${@:2}"
}

# A work tree of its own.
repo="$work/repo"
mkdir -p "$repo/sub"
git init -q "$repo"
echo one >"$repo/file.txt"
git_in "$repo" add file.txt
git_in "$repo" commit -q -m one
head="$(git -C "$repo" rev-parse HEAD)"
expect "clean work tree" "$head" "$(commit_of "$repo")"

echo new >"$repo/untracked.txt"
expect "an untracked file" "$head" "$(commit_of "$repo")"
echo two >"$repo/file.txt"
expect "a changed tracked file" "$head-dirty" "$(commit_of "$repo")"
git_in "$repo" commit -q -am two
expect "after the commit" "$(git -C "$repo" rev-parse HEAD)" "$(commit_of "$repo")"

# A source folder that is only a sub-folder of a work tree (an archive
# unpacked inside a checkout), and one outside git.
expect "inside another work tree" "unknown" "$(commit_of "$repo/sub")"
mkdir "$work/plain"
expect "no git" "unknown" "$(commit_of "$work/plain")"
expect "git missing" "unknown" "$(commit_of "$repo" -DGIT=)"

# Told the commit: taken as it is, even in a work tree.
expect "told" "0123abcd-dirty" "$(commit_of "$work/plain" -DCOMMIT=0123abcd-dirty)"
expect "told, in a work tree" "fedcba98" "$(commit_of "$repo" -DCOMMIT=fedcba98)"
if "$cmake" -DSOURCE_DIR="$work/plain" -DOUTPUT="$work/bad.cpp" -DVERSION=1.2.3 \
    '-DCOMMIT=x"); evil("' -P "$script" >/dev/null 2>&1 || [ -e "$work/bad.cpp" ]; then
    echo "FAILED: a commit name with quotes was written into the source"
    failures=$((failures + 1))
fi

# The same result twice: the file keeps its time, so nothing is rebuilt.
commit_of "$repo" >/dev/null
touch -d "2001-01-01 12:00:00" "$work/BuildInfo.cpp"
commit_of "$repo" >/dev/null
expect "an unchanged file's time" "2001-01-01" "$(date -u -r "$work/BuildInfo.cpp" +%F)"

if [ "$failures" -gt 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases pass"
