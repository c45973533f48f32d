#!/usr/bin/env bash
# The fuzz targets in fuzz/.
#   scripts/fuzz.sh --list            names the targets
#   scripts/fuzz.sh TARGET SECONDS [FLAGS...]
#                                     searches with TARGET for that long
#                                     (FLAGS go to libFuzzer, e.g. -runs=1000000)
#   scripts/fuzz.sh --replay [TARGET...]
#                                     runs each target (default: all) once
#                                     over its seeds and regression cases
# The targets are built with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize-build.sh installs what is
# missing). A search starts from fuzz/corpus/TARGET and
# fuzz/regressions/TARGET (and the test-vector kit, see kit_seeds), and keeps what it finds under
# fuzz/findings/TARGET (ignored by git): new inputs in corpus/, failing
# ones as crash-*, leak-*, timeout-* or oom-*. An input that made a target
# fail belongs in fuzz/regressions/TARGET once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(message_file container dcf cipher_mutations program_texts settings armor armored_message)
build="${SEALPOST_SANITIZE_BUILD_DIR:-build-sanitize}"
# One execution may take a few seconds on a slow machine, and none may need
# a gigabyte: a key derivation at the format's largest cost would (1 GiB).
limits=(-timeout=30 -rss_limit_mb=1024)

usage() {
    echo "usage: $0 --list | TARGET SECONDS | --replay [TARGET...]" >&2
    exit 2
}

known() {
    local t
    for t in "${targets[@]}"; do [ "$t" = "$1" ] && return 0; done
    echo "unknown fuzz target: $1 (scripts/fuzz.sh --list names them)" >&2
    exit 2
}

build_targets() {
    local names=()
    local t
    for t in "$@"; do names+=(--target "fuzz_$t"); done
    scripts/sanitize-build.sh "${names[@]}"
    source scripts/sanitizer-options.sh
}

# The targets that read a whole received file also start from the bodies of
# the test-vector kit (tests/vectors/*.vec: the body follows the first empty
# line). Prints the folder they are put in, or nothing for another target.
kit_seeds() {
    case "$1" in
    message_file | armor | armored_message) ;;
    *) return 0 ;;
    esac
    local dir="fuzz/findings/kit-seeds" f
    rm -rf "$dir"
    mkdir -p "$dir"
    for f in tests/vectors/*.vec; do
        sed '1,/^$/d' "$f" >"$dir/$(basename "$f" .vec)"
    done
    echo "$dir"
}

inputs_of() {
    local t="$1" d
    for d in "fuzz/corpus/$t" "fuzz/regressions/$t" $(kit_seeds "$t"); do
        [ -d "$d" ] && find "$d" -type f | sort
    done
}

case "${1:-}" in
--list)
    printf '%s\n' "${targets[@]}"
    ;;
--replay)
    shift
    [ $# -eq 0 ] && set -- "${targets[@]}"
    for t in "$@"; do known "$t"; done
    build_targets "$@"
    for t in "$@"; do
        mapfile -t files < <(inputs_of "$t")
        echo "== fuzz_$t: ${#files[@]} inputs"
        "$build/bin/fuzz_$t" "${limits[@]}" "${files[@]}" || {
            echo "fuzz_$t failed on its corpus" >&2
            exit 1
        }
    done
    ;;
"" | -h | --help)
    usage
    ;;
*)
    [ $# -ge 2 ] || usage
    t="$1"
    seconds="$2"
    shift 2
    known "$t"
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    build_targets "$t"
    # AddressSanitizer records the stack of every allocation, and its fast
    # unwinder follows frame pointers through the system libraries, which
    # are built without them: past the second frame it reads whatever lies
    # on the stack, so nearly every run stores new "stacks" that are never
    # given back (about 0.8 KB a message file, a gigabyte in an hour). A
    # search keeps two frames of each allocation and free; replaying a
    # failing input (build-sanitize/bin/fuzz_TARGET FILE) shows them whole.
    export ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=2"
    findings="fuzz/findings/$t"
    mkdir -p "$findings/corpus"
    seeds=()
    for d in "fuzz/corpus/$t" "fuzz/regressions/$t" $(kit_seeds "$t"); do
        [ -d "$d" ] && seeds+=("$d")
    done
    "$build/bin/fuzz_$t" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/" "$@" "$findings/corpus" "${seeds[@]}"
    ;;
esac
