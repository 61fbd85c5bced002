#!/usr/bin/env bash
# The options of tarnwell-play and of zsid import, three ways: the option table in
# the source, the --help text and the man page must name the same options, and the
# program must take each one (never "unknown option").
# usage: options_documented.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tarnwell-options-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# options: the distinct option names (-x, --name) in standard input, one a line.
options() { sed 's/\\-/-/g' | grep -oE '(^|[] [|(,])--?[a-zA-Z][a-z-]*' | sed -E 's/^[] [|(,]//' | sort -u; }

# agree WHAT SOURCE HELP MAN: the three lists are the same.
agree() {
    [[ $2 == "$3" ]] || fail "$1: the source has [$(echo $2)], --help [$(echo $3)]"
    [[ $3 == "$4" ]] || fail "$1: --help has [$(echo $3)], the man page [$(echo $4)]"
}

# taken PROGRAM... -- OPTIONS: each option is known to the program.
taken() {
    local program=()
    while [[ $1 != -- ]]; do program+=("$1"); shift; done
    shift
    local option
    for option in "$@"; do
        timeout 20 "${program[@]}" "$option" 1 /nonexistent.sid >/dev/null 2>err </dev/null
        grep -q "unknown option" err && fail "${program[*]} $option: $(head -1 err)"
    done
}

play_source=$(grep -oE '\{"--?[a-z-]+", (nullptr|"--?[a-zA-Z-]+")' "$source_dir/app/play_options.cpp" |
    tr -d '{",' | tr ' ' '\n' | grep -v nullptr | options)
play_help=$("$build/tarnwell-play" --help | options)
play_man=$(options <"$source_dir/data/tarnwell-play.1")
agree tarnwell-play "$play_source" "$play_help" "$play_man"
# shellcheck disable=SC2086
taken "$build/tarnwell-play" -- $play_help

import_source=$(grep -oE 'arg == "--?[a-z-]+"' "$source_dir/tools/zsid_import.cpp" | sed 's/arg == //; s/"//g' | options)
import_help=$("$build/zsid" import --help | options)
import_man=$(sed -n '/^\.SH IMPORT/,/^\.SH EXIT/p' "$source_dir/data/zsid.1" | options)
agree "zsid import" "$import_source" "$import_help" "$import_man"
# shellcheck disable=SC2086
taken "$build/zsid" import -- $import_help

if ((failures)); then
    echo "options_documented.sh: $failures failure(s)" >&2
    exit 1
fi
echo "options_documented.sh: all checks passed"
