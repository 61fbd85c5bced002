#!/usr/bin/env bash
# zsid import on the real binary, with .sid tunes of our own (sid_fixture_write):
# output names beside the input, -o and -d, subtunes; an existing output kept
# without --force; lengths from a Songlengths file and a damaged one refused;
# refusals with their reason and nothing left behind; a parallel batch with its
# summary and exit status; runs refused whose outputs clash or are inputs; a FIFO
# and a link as the output; a stop during a parallel run removing every temporary
# file; the progress line on a terminal; a header and a file name with control
# characters, shown escaped by the import, zsid info and the player; the import's
# lines lost on a full or closed standard output; usage errors.
# usage: sid_import.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
zsid=$build/zsid
work=$(mktemp -d /tmp/tarnwell-sid-import-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# shellcheck source=tests/e2e/input_lib.sh
source "$(dirname "$0")/input_lib.sh"

expect() {
    local want=$1 what=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [[ $status == "$want" ]] || fail "$what: exit status $status, want $want ($(head -c 400 "$work/err"))"
}
err_has() { grep -qF -- "$1" "$work/err" || fail "$2: stderr lacks '$1': $(head -c 400 "$work/err")"; }
out_has() { grep -qF -- "$1" "$work/out" || fail "$2: stdout lacks '$1': $(head -c 400 "$work/out")"; }
frames_of() { "$zsid" info "$1" | sed -n 's/^frames: //p'; }
# only_files DIR NAMES...: DIR holds exactly these files (no temporary left over).
only_files() {
    local dir=$1
    shift
    local got want
    got=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
    want=""
    (($#)) && want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    [[ $got == "$want" ]] || fail "$dir holds '$got', want '$want'"
}

tunes=$work/tunes
mkdir -p "$tunes"
"$build/tests/sid_fixture_write" "$tunes" >"$work/md5" || fail "sid_fixture_write"
counter_md5=$(md5sum "$tunes/counter.sid" | cut -d' ' -f1)
sids="basic.sid counter.sid gates.sid hang.sid resonant.sid silent.sid songs.sid"

# One tune: NAME.zsid beside NAME.sid; the player's loader reads it.
expect 0 "import" "$zsid" import "$tunes/counter.sid" --seconds 12
out_has "counter.sid -> $tunes/counter.zsid" "import"
out_has "loops from frame" "import reports the loop"
[[ $("$zsid" info "$tunes/counter.zsid" | sed -n 's/^title: //p') == Fixture ]] || fail "title"
loop=$("$zsid" info "$tunes/counter.zsid" | sed -n 's/^loop frame: //p')
[[ $(($(frames_of "$tunes/counter.zsid") - loop)) == 256 ]] || fail "the counter repeats every 256 frames, from frame $loop"
err_has "converted 1, warned 0, refused 0" "summary"
sum=$(md5sum <"$tunes/counter.zsid")

# Existing output: kept without --force, replaced with it.
expect 1 "no overwrite" "$zsid" import "$tunes/counter.sid" --seconds 3
err_has "counter.zsid exists (--force replaces it)" "no overwrite"
[[ $(md5sum <"$tunes/counter.zsid") == "$sum" ]] || fail "the existing output changed"
expect 0 "--force" "$zsid" import "$tunes/counter.sid" --seconds 3 --force
out_has "no repeat found, loop frame 0" "a short import finds no repeat"
[[ $(md5sum <"$tunes/counter.zsid") != "$sum" ]] || fail "--force did not replace"
only_files "$tunes" $sids counter.zsid

# -o and -d.
expect 0 "-o" "$zsid" import "$tunes/counter.sid" -o "$work/named.zsid" --seconds 2
[[ -s $work/named.zsid ]] || fail "-o wrote nothing"
mkdir -p "$work/dir"
expect 0 "-d" "$zsid" import "$tunes/counter.sid" "$tunes/songs.sid" -d "$work/dir" --seconds 2
only_files "$work/dir" counter.zsid songs.zsid

# Subtunes: NAME-K.zsid for --subtune and --all-subtunes.
mkdir -p "$work/songs"
expect 0 "--subtune" "$zsid" import "$tunes/songs.sid" --subtune 2 -d "$work/songs" --seconds 2
out_has "songs.sid (song 2 of 3) -> $work/songs/songs-2.zsid" "--subtune"
expect 0 "--all-subtunes" "$zsid" import "$tunes/songs.sid" --all-subtunes -d "$work/songs" --seconds 2 --force
only_files "$work/songs" songs-1.zsid songs-2.zsid songs-3.zsid
expect 1 "subtune out of range" "$zsid" import "$tunes/songs.sid" --subtune 4 -d "$work/songs" --seconds 2
err_has "subtune 4 out of range: the tune has 3 songs" "subtune out of range"
only_files "$work/songs" songs-1.zsid songs-2.zsid songs-3.zsid
expect 2 "-o with several songs" "$zsid" import "$tunes/songs.sid" --all-subtunes -o "$work/x.zsid"

# Songlengths: the entry's length; a damaged file refuses the run.
printf '[Database]\n; /counter.sid\n%s=0:07\n' "$counter_md5" >"$work/Songlengths.md5"
expect 0 "Songlengths" "$zsid" import "$tunes/counter.sid" -o "$work/length.zsid" --songlengths "$work/Songlengths.md5"
out_has "length from Songlengths" "Songlengths"
[[ $(frames_of "$work/length.zsid") == 351 ]] || fail "7 s are 351 frames of 19656 cycles, got $(frames_of "$work/length.zsid")"
printf '[Database]\n%s=soon\n' "$counter_md5" >"$work/damaged.md5"
expect 1 "damaged Songlengths" "$zsid" import "$tunes/counter.sid" -o "$work/never.zsid" --songlengths "$work/damaged.md5"
err_has "damaged or unreadable Songlengths file: line 2" "damaged Songlengths"
[[ ! -e $work/never.zsid ]] || fail "a damaged Songlengths file still converted"

# Songlengths from a pipe: read once, as any file.
expect 0 "Songlengths from a pipe" "$zsid" import "$tunes/counter.sid" -o "$work/piped.zsid" \
    --songlengths <(printf '[Database]\n%s=0:07\n' "$counter_md5")
out_has "length from Songlengths" "Songlengths from a pipe"
[[ $(frames_of "$work/piped.zsid") == 351 ]] || fail "Songlengths from a pipe: $(frames_of "$work/piped.zsid") frames"

# Inputs up to their format's limit: a .sid is at most its header, an embedded
# load address and 64 KiB of data (65662 bytes), a Songlengths file 64 MiB.
cp "$tunes/counter.sid" "$work/limit.sid"
truncate -s 65662 "$work/limit.sid"
cp "$tunes/counter.sid" "$work/over.sid"
truncate -s 65663 "$work/over.sid"
expect 1 "a .sid one byte past the limit" "$zsid" import "$work/over.sid" -o "$work/never.zsid"
err_has "zsid import: $work/over.sid: not a .sid tune: the file is larger than 65662 bytes" "a .sid past the limit"
expect 1 "a .sid at the limit" "$zsid" import "$work/limit.sid" -o "$work/never.zsid"
grep -qF "larger than" "$work/err" && fail "a .sid at the limit refused for its size: $(cat "$work/err")"
expect 1 "--songlengths /dev/zero" "$zsid" import "$tunes/counter.sid" -o "$work/never.zsid" --songlengths /dev/zero
[[ $(cat "$work/err") == "zsid import: /dev/zero: the file is larger than 67108864 bytes, the most a Songlengths file may be" ]] ||
    fail "--songlengths /dev/zero: $(cat "$work/err")"
[[ ! -e $work/never.zsid ]] || fail "a refused input still converted"

# A FIFO with no writer, as the tune or as the Songlengths file: a stop ends the
# wait at once, by its signal.
mkfifo "$work/tune.fifo"
cd "$work" || exit 1
input_stop INT "import from a FIFO" "$zsid" import tune.fifo -o never.zsid
input_stop TERM "--songlengths from a FIFO" "$zsid" import "$tunes/counter.sid" -o never.zsid --songlengths tune.fifo
[[ ! -e never.zsid ]] || fail "a stopped read still converted"
cd - >/dev/null || exit 1

# Refusals: one line with the reason, exit 1, nothing written.
printf 'hello, not a tune\n' >"$work/text.sid"
head -c 70 "$tunes/counter.sid" >"$work/short.sid"
mkdir -p "$work/refused"
for case in "text.sid|not a .sid tune" "short.sid|truncated header" \
            "basic.sid|a BASIC tune" "silent.sid|no sound: the tune started no note in 5 s" \
            "hang.sid|no sound: the tune started no note in 5 s"; do
    name=${case%%|*}
    reason=${case#*|}
    src=$work/$name
    [[ -e $src ]] || src=$tunes/$name
    expect 1 "$name" "$zsid" import "$src" -d "$work/refused" --seconds 5
    err_has "$name: $reason" "$name"
done
only_files "$work/refused"

# A batch in parallel: the good ones converted, the bad one refused, exit 1; the
# resonance is named in one warning line.
mkdir -p "$work/batch"
expect 1 "batch" "$zsid" import "$tunes/counter.sid" "$tunes/resonant.sid" "$work/text.sid" "$tunes/songs.sid" \
    -d "$work/batch" --seconds 2 -j 3
err_has "converted 3, warned 1, refused 1" "batch summary"
err_has "zsid import: warning: $tunes/resonant.sid: zsid cannot carry resonance" "warning line"
[[ $(grep -c 'warning' "$work/err") == 1 ]] || fail "one warning line per tune: $(cat "$work/err")"
only_files "$work/batch" counter.zsid resonant.zsid songs.zsid

# Outputs that would replace an input, or two jobs that would write one file:
# the run refused in one line before any job, exit 1, nothing written.
mkdir -p "$work/clash/a" "$work/clash/b" "$work/clash/out" "$work/clash/same"
cp "$tunes/counter.sid" "$work/clash/a/t.sid"
cp "$tunes/counter.sid" "$work/clash/b/t.sid"
cp "$tunes/counter.sid" "$work/clash/same/t.sid"
cp "$tunes/counter.sid" "$work/clash/same/t.psid"
ln -s t.sid "$work/clash/same/link.zsid"
for case in "-d $work/clash/out $work/clash/a/t.sid $work/clash/b/t.sid|$work/clash/a/t.sid and $work/clash/b/t.sid would both be written to $work/clash/out/t.zsid" \
    "$work/clash/same/t.sid $work/clash/same/t.psid|$work/clash/same/t.sid and $work/clash/same/t.psid would both be written to $work/clash/same/t.zsid" \
    "$work/clash/same/t.sid -o $work/clash/same/t.sid|writing $work/clash/same/t.sid would replace the input $work/clash/same/t.sid" \
    "$work/clash/same/t.sid -o $work/clash/same/link.zsid|writing $work/clash/same/link.zsid would replace the input $work/clash/same/t.sid"; do
    args=${case%%|*} line=${case#*|}
    # shellcheck disable=SC2086
    expect 1 "import $args" "$zsid" import $args --seconds 2 --force
    [[ $(cat "$work/err") == "zsid import: $line" ]] || fail "import $args: $(cat "$work/err")"
done
only_files "$work/clash/out"
only_files "$work/clash/same" t.sid t.psid link.zsid
cmp -s "$work/clash/same/t.sid" "$tunes/counter.sid" || fail "a refused run changed its input"

# Outputs that are no plain file: a FIFO written in place, a link followed.
mkfifo "$work/pipe.zsid"
timeout 60 cat "$work/pipe.zsid" >"$work/piped.zsid" &
reader=$!
expect 0 "import to a FIFO" "$zsid" import "$tunes/counter.sid" -o "$work/pipe.zsid" --seconds 2
[[ -p $work/pipe.zsid ]] || fail "import to a FIFO: it is no longer a FIFO"
# The reader ends at the writer's close; it is stopped when nothing was written.
grep -q "converted 1," "$work/err" && [[ -p $work/pipe.zsid ]] || kill "$reader" 2>/dev/null
wait "$reader"
[[ $(frames_of "$work/piped.zsid") -gt 0 ]] || fail "import to a FIFO: what came through is no tune"
ln -s named.zsid "$work/link.zsid"
expect 0 "import to a link" "$zsid" import "$tunes/counter.sid" -o "$work/link.zsid" --seconds 3 --force
"$zsid" import "$tunes/counter.sid" -o "$work/plain.zsid" --seconds 3 >/dev/null 2>&1
[[ -L $work/link.zsid ]] || fail "import to a link: the link was replaced"
cmp -s "$work/named.zsid" "$work/plain.zsid" || fail "import to a link: its target is not the tune"

# A stop (SIGINT, SIGTERM, SIGHUP) while three tunes are imported at once: each
# job's temporary file is there from its start, and the stop removes them all.
# The run is stopped (SIGSTOP) while its files are looked at, so the signal is
# known to come while they are in flight.
set -m # background jobs of their own, which get SIGINT like a foreground program
for signal in INT TERM HUP; do
    dir=$work/stop-$signal
    mkdir -p "$dir"
    for n in 1 2 3; do cp "$tunes/counter.sid" "$dir/c$n.sid"; done
    "$zsid" import "$dir/c1.sid" "$dir/c2.sid" "$dir/c3.sid" --seconds 3600 -j 3 >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1000); do
        [[ $(compgen -G "$dir/.*.part" | wc -l) == 3 ]] && break
        sleep 0.01
    done
    kill -s STOP "$pid"
    parts=$(compgen -G "$dir/.*.part" | wc -l)
    [[ $parts == 3 ]] || fail "SIG$signal: $parts temporary files in flight, want 3: $(ls -A "$dir")"
    kill -s "$signal" "$pid"
    kill -s CONT "$pid"
    wait "$pid"
    status=$?
    # The first wait may tell of the SIGSTOP; the next of the end.
    while ((status == 128 + $(kill -l STOP))); do
        wait "$pid"
        status=$?
    done
    want=$((128 + $(kill -l "$signal")))
    [[ $status == "$want" ]] || fail "SIG$signal: exit status $status, want $want"
    only_files "$dir" c1.sid c2.sid c3.sid
done
set +m

# On a terminal the progress line names the tune, its number and its share done.
mkdir -p "$work/tty"
SHELL=/bin/bash script -q -e -c "'$zsid' import '$tunes/counter.sid' '$tunes/songs.sid' -d '$work/tty' --seconds 60 -j 1" \
    /dev/null >"$work/screen" 2>&1 </dev/null || fail "import on a terminal: $(cat -A "$work/screen" | head -5)"
grep -qE '\[[12] of 2\] .*counter.sid|\[2 of 2\] .*songs.sid' "$work/screen" || fail "no progress line: $(cat -A "$work/screen" | head -5)"
grep -qE '[0-9]+%' "$work/screen" || fail "no percentage on the progress line"

# A .sid header whose title retitles the window, clears the screen and forges a
# line, whose author holds a carriage return and the Windows-1252 byte for a C1
# control, in a file named with controls: the import's lines, the imported tune's
# info and the player's --info show them escaped, and the title forges no line.
controls_in() { LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]\\|\xc2[\x80-\x9f]' "$1"; }
mkdir -p "$work/hostile"
hostile=$work/hostile/$'\e[2Jhostile.sid'
shown='\x1b[2Jhostile'
cp "$tunes/counter.sid" "$hostile"
# field TEXT: a string field of the header, 32 bytes padded with zeros.
field() { local LC_ALL=C; printf '%s' "$1"; head -c $((32 - ${#1})) /dev/zero; }
# The header's title is at offset 22, the author right after it.
{ field $'\e]0;owned\a\e[2J\nframes: 999999'; field $'Tarnwell\r\x9d'; } |
    dd of="$hostile" bs=1 seek=22 conv=notrunc status=none
expect 0 "hostile header" "$zsid" import "$hostile" --seconds 2
out_has "$work/hostile/$shown.sid -> $work/hostile/$shown.zsid: " "hostile header: the names escaped"
controls_in "$work/out" || controls_in "$work/err" &&
    fail "hostile header: the import passed control characters: $(cat -A "$work/out" "$work/err")"
"$zsid" info "$work/hostile/"$'\e[2Jhostile.zsid' >"$work/out" 2>"$work/err" || fail "hostile header: info"
out_has 'title: \x1b]0;owned\x07\x1b[2J\x0aframes: 999999' "hostile header: the title escaped"
out_has 'composer: Tarnwell\x0d\x9d' "hostile header: the author escaped"
[[ $(grep -c '^frames: ' "$work/out") == 1 ]] || fail "hostile header: a title forged a line: $(grep frames "$work/out")"
"$build/tarnwell-play" --info --seconds 2 "$hostile" >"$work/out" 2>"$work/err" || fail "hostile header: --info"
out_has "File:       $work/hostile/$shown.sid" "hostile header: --info names the file escaped"
out_has 'Title:      \x1b]0;owned\x07\x1b[2J\x0aframes: 999999' "hostile header: --info shows the title escaped"
controls_in "$work/out" && fail "hostile header: --info passed control characters: $(cat -A "$work/out")"
SDL_AUDIODRIVER=dummy "$build/tarnwell-play" --seconds 1 "$hostile" >"$work/out" 2>"$work/err" ||
    fail "hostile header: playing: $(cat "$work/err")"
out_has "Importing $work/hostile/$shown.sid: song 1, 0:01" "hostile header: the player's import line"
out_has 'Title:     \x1b]0;owned\x07\x1b[2J\x0aframes: 999999' "hostile header: the player shows the title escaped"
controls_in "$work/out" && fail "hostile header: the player passed control characters: $(cat -A "$work/out")"

# The import's lines lost on a full or closed standard output: said on stderr
# after the summary, exit 1; the tunes are written whole all the same.
mkdir -p "$work/lost" "$work/kept"
"$zsid" import "$tunes/counter.sid" "$tunes/songs.sid" -d "$work/kept" --seconds 2 >/dev/null 2>&1 ||
    fail "import to compare with"
"$zsid" import "$tunes/counter.sid" -o "$work/lost/full.zsid" --seconds 2 >/dev/full 2>"$work/err"
status=$?
[[ $status == 1 && $(tail -n 1 "$work/err") == "zsid: cannot write standard output: No space left on device" ]] ||
    fail "import >/dev/full: status $status: $(cat "$work/err")"
"$zsid" import "$tunes/counter.sid" "$tunes/songs.sid" -d "$work/lost" --seconds 2 -j 2 >&- 2>"$work/err"
status=$?
[[ $status == 1 && $(tail -n 1 "$work/err") == "zsid: cannot write standard output: Bad file descriptor" ]] ||
    fail "import >&-: status $status: $(cat "$work/err")"
for tune in full:counter counter:counter songs:songs; do
    cmp -s "$work/lost/${tune%:*}.zsid" "$work/kept/${tune#*:}.zsid" ||
        fail "import with its lines lost: ${tune%:*}.zsid is not the tune imported otherwise"
done

# Usage errors exit 2; --help exits 0.
expect 2 "no input" "$zsid" import
expect 2 "unknown option" "$zsid" import "$tunes/counter.sid" --loud
expect 2 "--seconds 0" "$zsid" import "$tunes/counter.sid" --seconds 0
expect 2 "-o and -d" "$zsid" import "$tunes/counter.sid" -o a.zsid -d "$work"
expect 2 "-o with two inputs" "$zsid" import "$tunes/counter.sid" "$tunes/songs.sid" -o a.zsid
expect 2 "--subtune and --all-subtunes" "$zsid" import "$tunes/songs.sid" --subtune 1 --all-subtunes
expect 2 "-j 0" "$zsid" import "$tunes/counter.sid" -j 0
[[ $(cat "$work/err") == "zsid import: -j needs a number from 1 to 256"$'\n'"Try 'zsid import --help'." ]] ||
    fail "a usage error is its reason and a line pointing at --help: $(cat "$work/err")"
expect 2 "--force=yes" "$zsid" import "$tunes/counter.sid" --force=yes
err_has "zsid import: --force takes no value" "--force=yes"
# Values after "=", and an input after --.
expect 0 "--seconds=1 -o=... --" "$zsid" import --seconds=1 --subtune=1 -o "$work/equals.zsid" -- "$tunes/counter.sid"
expect 0 "--seconds 1 -o ..." "$zsid" import --seconds 1 --subtune 1 -o "$work/spaced.zsid" "$tunes/counter.sid"
cmp -s "$work/equals.zsid" "$work/spaced.zsid" || fail "--seconds=1 --subtune=1 is not --seconds 1 --subtune 1"
expect 0 "--help" "$zsid" import --help
out_has "usage: zsid import" "--help"
expect 0 "zsid --help" "$zsid" --help
out_has "zsid import" "zsid --help names import"

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "sid_import: all checks passed"
