#!/usr/bin/env bash
# tarnwell-play's playlists and run order, on the real program: an .m3u with CR LF
# lines, #EXT lines, a blank line, a missing entry, a list inside it and the list
# itself, played from another folder through SDL's disk driver (heard whole, in
# the list's order); lists that cannot be read; --shuffle with --seed the same
# order in play, --render -o and --info, and the seed -v prints gives its order
# again; --repeat round after round on a pseudo-terminal until q, a new order each
# round under --shuffle, and a list of which nothing plays ending; the refusals;
# and -v's banner with the linked libraries' versions and the sound driver.
# usage: play_lists.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
play_lib_init "$1" play_lists.sh
source_dir=$(cd "${2:-$(dirname "$0")/../..}" && pwd)

mkdir -p lists/sub
"$check" tune lists/sub/busy.zsid 90 || { echo "FAIL: cannot write the tune" >&2; exit 1; }
cp "$source_dir/examples/short60.zsid" lists/sub/short60.zsid
cp "$source_dir/examples/demo.zsid" lists/demo.zsid
printf '#EXTM3U\r\n#EXTINF:1,Busy\r\nsub/busy.zsid\r\n\r\nmissing.zsid\r\ninner.m3u8\r\nlist.m3u\r\n  sub/short60.zsid  \r\n' \
    >lists/list.m3u
printf '#EXTM3U\n# the demo\n%s/lists/demo.zsid\n' "$work" >lists/inner.m3u8

# played | the lines of the program's output that begin with "Playing", as one line.
played() { grep -a "^Playing" "$1" | tr -d '\r' | cut -d' ' -f2 | tr '\n' ' '; }

# ---- a list, heard ----

expect 1 "a list" env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/list.raw" "$play" --seconds 1 lists/list.m3u
[[ $(played out) == "lists/sub/busy.zsid $work/lists/demo.zsid lists/sub/short60.zsid " ]] ||
    fail "a list: played $(played out)"
want=$(printf '%s\n' "tarnwell-play: lists/list.m3u: a list that contains itself; passed over" \
    "tarnwell-play: lists/missing.zsid: No such file or directory")
[[ $(grep -v '^CRITICAL' err) == "$want" ]] || fail "a list: stderr is"$'\n'"$(cat err)"
capture_whole list.raw "lists/sub/busy.zsid --seconds 1" "lists/demo.zsid --seconds 1" \
    "lists/sub/short60.zsid --seconds 1"

# Lists that cannot be read get a line each, and the FILEs around them play.
mkdir folder.m3u
: >empty.m3u8
printf '%s\n' '#EXTM3U' '' >comments.M3U
expect 1 "lists that cannot be read" env SDL_AUDIODRIVER=dummy \
    "$play" --frames 2 nolist.m3u lists/demo.zsid folder.m3u empty.m3u8 comments.M3U
want=$(printf '%s\n' "tarnwell-play: nolist.m3u: No such file or directory" \
    "tarnwell-play: folder.m3u: is a directory" "tarnwell-play: empty.m3u8: the playlist names no file" \
    "tarnwell-play: comments.M3U: the playlist names no file")
[[ $(cat err) == "$want" ]] || fail "lists that cannot be read: stderr is"$'\n'"$(cat err)"
[[ $(played out) == "lists/demo.zsid " ]] || fail "lists that cannot be read: played $(played out)"
expect 1 "only a list that cannot be read" "$play" --frames 2 nolist.m3u
[[ ! -s out ]] || fail "only a list that cannot be read: $(cat out)"

# ---- --shuffle and --seed ----

for k in 1 2 3 4 5 6; do "$check" tune "t$k.zsid" $((40 + k)) || fail "tune t$k.zsid"; done
printf 't%s.zsid\n' 1 2 3 4 5 6 >six.m3u
listed="t1.zsid t2.zsid t3.zsid t4.zsid t5.zsid t6.zsid "
# orders SEED: the order of --info under --shuffle --seed SEED.
orders() { "$play" --info --shuffle --seed "$1" six.m3u | sed -n 's/^File: *//p' | tr '\n' ' '; }
order5=$(orders 5)
[[ $(tr ' ' '\n' <<<"$order5" | sed '/^$/d' | sort | tr '\n' ' ') == "$listed" ]] ||
    fail "--shuffle: not each file once: $order5"
[[ $order5 != "$listed" ]] || fail "--shuffle --seed 5 kept the list's order"
[[ $(orders 5) == "$order5" ]] || fail "--seed 5 twice: $(orders 5) after $order5"
[[ $(orders 6) != "$order5" ]] || fail "--seed 6 gave --seed 5's order"
expect 0 "--shuffle --seed 5, played" env SDL_AUDIODRIVER=dummy "$play" --frames 2 --shuffle --seed 5 six.m3u
[[ $(played out) == "$order5" ]] || fail "--seed 5: played $(played out), --info listed $order5"
mkdir wavs
expect 0 "--shuffle --seed 5, rendered" "$play" --render -o wavs --frames 2 --shuffle --seed 5 six.m3u
[[ $(sed 's/:.*//' out | tr '\n' ' ') == "$order5" ]] || fail "--seed 5: rendered $(cat out)"
[[ $(ls wavs | wc -l) == 6 ]] || fail "--render -o of a list: $(ls wavs)"
# Without --seed each run draws one, and -v says which: it gives that order again.
expect 0 "--shuffle -v" "$play" --info --shuffle -v six.m3u
seed=$(sed -n 's/^Shuffle seed: \([0-9]*\)$/\1/p' out)
drawn=$(sed -n 's/^File: *//p' out | tr '\n' ' ')
[[ -n $seed && $(orders "$seed") == "$drawn" ]] || fail "--shuffle -v: seed '$seed' does not give $drawn"

# ---- --repeat, on a terminal ----

# pty_run NAME COMMAND: COMMAND on a terminal of its own (SDL's dummy driver), its
# screen in NAME.screen; bytes written to fd 3 are typed.
pty_run() {
    rm -f "$1.keys"
    mkfifo "$1.keys"
    SHELL=/bin/bash SDL_AUDIODRIVER=dummy env --default-signal=INT \
        script -q -e -c "$2; echo \"status=\$?\"" /dev/null <"$1.keys" >"$1.screen" 2>&1 &
    pty_pid=$!
    exec 3>"$1.keys"
}
# wait_for PATTERN FILE COUNT: until COUNT lines of FILE match (15 s at most).
wait_for() {
    local found
    for _ in $(seq 1500); do
        found=$(grep -a -c -E -- "$1" "$2" 2>/dev/null)
        ((${found:-0} >= $3)) && return 0
        sleep 0.01
    done
    fail "not $3 of '$1' in $2 after 15 s: $(tail -c 1500 "$2" | cat -A)"
    return 1
}
pty_done() {
    wait_exit "$pty_pid" 15
    exec 3>&-
    grep -a -q "^status=0" "$1.screen" || fail "$1: $(grep -a status= "$1.screen") ($exit_status)"
}

printf 't1.zsid\nt2.zsid\n' >two.m3u
pty_run repeat "'$play' --repeat --frames 2 two.m3u"
wait_for "^Playing" repeat.screen 5 && printf q >&3
pty_done repeat
[[ $(played repeat.screen) =~ ^(t1.zsid t2.zsid ){2}t1.zsid ]] || fail "--repeat: played $(played repeat.screen)"

# Under --shuffle each round is the files once, and the next round another draw.
printf 't%s.zsid\n' 1 2 3 4 >four.m3u
pty_run shuffled "'$play' --repeat --shuffle --seed 5 --frames 2 four.m3u"
wait_for "^Playing" shuffled.screen 8 && printf q >&3
pty_done shuffled
read -ra turns <<<"$(played shuffled.screen)"
if ((${#turns[@]} < 8)); then
    fail "--repeat --shuffle: played ${turns[*]}"
else
    first="${turns[*]:0:4}" second="${turns[*]:4:4}"
    [[ $(tr ' ' '\n' <<<"$first" | sort | tr '\n' ' ') == "t1.zsid t2.zsid t3.zsid t4.zsid " &&
        $(tr ' ' '\n' <<<"$second" | sort | tr '\n' ' ') == "t1.zsid t2.zsid t3.zsid t4.zsid " ]] ||
        fail "--repeat --shuffle: rounds $first / $second"
    [[ $first != "$second" ]] || fail "--repeat --shuffle: the second round in the first one's order: $first"
fi

# A list of which nothing plays ends under --repeat, each failure said once.
printf 'gone1.zsid\ngone2.zsid\n' >gone.m3u
expect 1 "--repeat, nothing to play" env SDL_AUDIODRIVER=dummy "$play" --repeat gone.m3u
[[ $(wc -l <err) == 2 ]] || fail "--repeat, nothing to play: $(cat err)"

# ---- refusals ----

printf 't1.zsid\nt2.zsid\n' >pair.m3u
# status | the one line before "Try" | arguments
refusals=(
    "2|--repeat has no end and cannot be rendered|--render r.wav --repeat t1.zsid"
    "2|--repeat and --info cannot be used together|--info --repeat t1.zsid"
    "2|--seed goes with --shuffle|--seed 3 t1.zsid"
    "2|--seed needs a whole number from 0 to 18446744073709551615, not \"x\"|--shuffle --seed x t1.zsid"
    "2|--seed needs a whole number from 0 to 18446744073709551615, not \"18446744073709551616\"|--shuffle --seed 18446744073709551616 t1.zsid"
    "2|-q and -v cannot be used together|-q -v t1.zsid"
    "2|--render OUT.wav takes one FILE, and the playlist names several; use -o DIR|--render r.wav pair.m3u"
)
for case in "${refusals[@]}"; do
    IFS='|' read -r status line args <<<"$case"
    # shellcheck disable=SC2086 # the arguments are a word list
    expect "$status" "$args" "$play" $args
    [[ $(head -1 err) == "tarnwell-play: $line" && $(wc -l <err) == 2 ]] || fail "$args: $(cat err)"
done
[[ ! -e r.wav ]] || fail "a refused render wrote r.wav"

# ---- -v ----

version=$("$play" --version | cut -d' ' -f2)
libraries="SDL $(pkg-config --modversion sdl2), zlib $(pkg-config --modversion zlib), libsidplayfp $(pkg-config --modversion libsidplayfp)"
expect 0 "-v" env SDL_AUDIODRIVER=dummy "$play" -v --frames 2 t1.zsid
[[ $(head -2 out) == "tarnwell-play $version ($libraries)"$'\n'"Sound driver: dummy" ]] ||
    fail "-v: $(head -3 out)"
expect 0 "-v --info" "$play" -v --info t1.zsid
[[ $(head -1 out) == "tarnwell-play $version ($libraries)" && $(sed -n 2p out) == "File:       t1.zsid" ]] ||
    fail "-v --info: $(head -3 out)"
# With --render - the WAV is standard output, and -v's lines go to stderr.
expect 0 "--render - -v" "$play" --render - -v --frames 2 t1.zsid
mv out verbose.wav
expect 0 "--render -" "$play" --render - --frames 2 t1.zsid
cmp -s out verbose.wav || fail "--render - -v: not the WAV of --render -"
expect 0 "--render - -v" "$play" --render - -v --frames 2 t1.zsid
[[ $(head -1 err) == "tarnwell-play $version ($libraries)" ]] || fail "--render - -v: stderr is $(cat err)"

play_lib_finish
