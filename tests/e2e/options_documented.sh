#!/usr/bin/env bash
# The options of tarnwell-play and of zsid import, three ways: the option table in
# the source, the --help text and the man page must name the same options, and the
# program must take each one (never "unknown option"). The keys of tarnwell-play
# too: those that h lists in the player, on a terminal of its own, are those of
# --help and of the man page's KEYS.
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

play_source=$(grep -oE '\{"--?[a-z-]+", (nullptr|"--?[a-zA-Z-]+")' "$source_dir/player/play_options.cpp" |
    tr -d '{",' | tr ' ' '\n' | grep -v nullptr | options)
play_help=$("$build/tarnwell-play" --help | options)
play_man=$(options <"$source_dir/data/tarnwell-play.1")
agree tarnwell-play "$play_source" "$play_help" "$play_man"
# shellcheck disable=SC2086
taken "$build/tarnwell-play" -- $play_help

import_source=$(grep -oE 'arg == "--?[a-z-]+"' "$source_dir/zsid_tool/zsid_import.cpp" | sed 's/arg == //; s/"//g' | options)
import_help=$("$build/zsid" import --help | options)
import_man=$(sed -n '/^\.SH IMPORT/,/^\.SH EXIT/p' "$source_dir/data/zsid.1" | options)
agree "zsid import" "$import_source" "$import_help" "$import_man"
# shellcheck disable=SC2086
taken "$build/zsid" import -- $import_help

# key_names: the keys of a key list ("Keys:  left right   10 s back, 10 s on", a
# line for each group, the keys before two spaces or more), one a line, sorted.
key_names() { tr -d '\r' | sed -n '/^Keys: /,/^[^ K]/p' | grep -E '^(Keys:| ) ' | sed -E 's/^(Keys:)? +//; s/  .*//' |
    tr ' ' '\n' | grep -v '^$' | sort; }
mkfifo keys.fifo
SDL_AUDIODRIVER=dummy script -q -e -c "'$build/tarnwell-play' --loops inf '$source_dir/examples/demo.zsid'" \
    /dev/null <keys.fifo >h.screen 2>&1 &
script_pid=$!
exec 3>keys.fifo
# screen_wait PATTERN: until the player's terminal shows PATTERN (15 s at most).
screen_wait() {
    for _ in $(seq 1500); do
        grep -a -q -E -- "$1" h.screen 2>/dev/null && return
        sleep 0.01
    done
    fail "the player never showed '$1': $(cat -A h.screen | tail -c 600)"
}
screen_wait "h lists the keys" && printf h >&3
screen_wait "^Keys: " && printf q >&3
timeout 15 tail --pid="$script_pid" -f /dev/null
exec 3>&-
keys_h=$(key_names <h.screen)
keys_help=$("$build/tarnwell-play" --help | key_names)
keys_man=$(sed -n '/^\.SH KEYS/,/^\.SH /p' "$source_dir/data/tarnwell-play.1" | grep -A1 '^\.TP' |
    grep -v -E '^(\.TP|--)$' | sed -E 's/^\.B //; s/"//g; s/\\-/-/g' | tr ' ' '\n' | grep -v '^$' | sort)
[[ -n $keys_h ]] || fail "h listed no keys: $(cat -A h.screen | tail -c 600)"
# shown KEYS: a list on one line.
shown() { tr '\n' ' ' <<<"$1"; }
[[ $keys_h == "$keys_help" ]] || fail "keys: h lists [$(shown "$keys_h")], --help [$(shown "$keys_help")]"
[[ $keys_h == "$keys_man" ]] || fail "keys: h lists [$(shown "$keys_h")], the man page [$(shown "$keys_man")]"

if ((failures)); then
    echo "options_documented.sh: $failures failure(s)" >&2
    exit 1
fi
echo "options_documented.sh: all checks passed"
