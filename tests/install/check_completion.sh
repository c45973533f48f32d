#!/usr/bin/env bash
# Drives the bash completion of sealpost-cli as bash does on Tab: the words
# typed so far in, the offered completions out, for commands, options and
# file or folder names.
#
# check_completion.sh PATH-TO-COMPLETION-FILE
set -u
export LC_ALL=C

library=/usr/share/bash-completion/bash_completion
if [ ! -r "$library" ]; then
    echo "SEALPOST-SKIP: $library is missing (Debian package bash-completion)"
    exit 0
fi
# shellcheck source=/dev/null
source "$library"
# shellcheck source=/dev/null
source "$1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir inbox outbox
touch note.zip letter.txt

failures=0
# check "WORDS TYPED" "EXPECTED COMPLETIONS, sorted, space-separated"
check() {
    local line=$1 want=$2
    read -r -a COMP_WORDS <<<"$line"
    # A line ending in a space starts a new, empty word.
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _sealpost_cli sealpost-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$line' -> '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

check "sealpost-cli " "--help --version -V -h checksum decrypt encrypt suggest-key"
check "sealpost-cli su" "suggest-key"
check "sealpost-cli suggest-key --" "--help --language --words"
check "sealpost-cli suggest-key --language " "de en"
check "sealpost-cli suggest-key --language=d" "de"
check "sealpost-cli suggest-key --words " "5 6 7 8"
check "sealpost-cli de" "decrypt"
check "sealpost-cli encrypt --" "--armor --attach --help --key-file --out --text-file"
check "sealpost-cli encrypt -A -o " "inbox letter.txt note.zip outbox"
check "sealpost-cli decrypt --" "--accept-unverified --help --in --key-file --save-dir"
check "sealpost-cli checksum -" "--help --key-file -h -k"
check "sealpost-cli encrypt -o " "inbox letter.txt note.zip outbox"
check "sealpost-cli encrypt --text-file l" "letter.txt"
check "sealpost-cli decrypt -d " "inbox outbox"
check "sealpost-cli decrypt --save-dir=o" "outbox"
check "sealpost-cli decrypt n" "note.zip"
check "sealpost-cli decrypt note.zip -k " "inbox letter.txt note.zip outbox"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "completion checked"
