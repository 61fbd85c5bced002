#!/usr/bin/env bash
# tarnwell-play --render: the real program writes a real file, which is checked
# field by field and sample for sample against engine_render_frame called directly
# (tests/e2e/render_reference.cpp), its lengths (--frames, --seconds, --loops) and
# its start, its fade and its gain (computed here, independently, with awk), the
# closing line, --mute against the tune with those voices silenced at their
# registers, several tunes to a folder, a WAV to standard output, --info and
# --version; outputs that are FIFOs, devices or links, written in place or
# followed; runs refused that would write over a FILE or write two to one WAV; then
# the command's refusals and its clean-up on SIGINT, SIGTERM and SIGHUP.
# usage: render.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
build=$(cd "$1" && pwd)
play=$build/tarnwell-play
reference=$build/tests/render_reference
work=$(mktemp -d /tmp/tarnwell-render-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# shellcheck source=tests/e2e/input_lib.sh
source "$(dirname "$0")/input_lib.sh"

# Little-endian fields of a file: u16/u32 OFFSET FILE, tag OFFSET FILE (4 bytes).
u16() { od -An -tu2 --endian=little -j "$1" -N2 "$2" | tr -d ' '; }
u32() { od -An -tu4 --endian=little -j "$1" -N4 "$2" | tr -d ' '; }
tag() { dd if="$2" bs=1 skip="$1" count=4 2>/dev/null; }

# check_wav WAV FRAMES [FADE_SAMPLES]: a 16-bit mono 32000 Hz PCM WAV holding
# exactly the first FRAMES frames (640 samples each) of the reference render, the
# last FADE_SAMPLES of them faded out: sample i of n, from n - FADE_SAMPLES on,
# times (n - 1 - i) / FADE_SAMPLES, truncated toward zero.
check_wav() {
    local wav=$1 frames=$2 fade=${3:-0} data=$(($2 * 640 * 2))
    local got="RIFF=$(tag 0 "$wav") size=$(u32 4 "$wav") $(tag 8 "$wav") [$(tag 12 "$wav")]"
    got+=" fmt=$(u32 16 "$wav") pcm=$(u16 20 "$wav") channels=$(u16 22 "$wav")"
    got+=" rate=$(u32 24 "$wav") bytes/s=$(u32 28 "$wav") align=$(u16 32 "$wav") bits=$(u16 34 "$wav")"
    got+=" $(tag 36 "$wav")=$(u32 40 "$wav") file=$(stat -c %s "$wav")"
    local want="RIFF=RIFF size=$((36 + data)) WAVE [fmt ] fmt=16 pcm=1 channels=1"
    want+=" rate=32000 bytes/s=64000 align=2 bits=16 data=$data file=$((44 + data))"
    [[ $got == "$want" ]] || fail "$wav header: got '$got', want '$want'"
    if ((fade == 0)); then
        cmp -s <(tail -c +45 "$wav") <(head -c "$data" "$work/reference.raw") ||
            fail "$wav: samples differ from engine_render_frame"
        return
    fi
    head -c "$data" "$work/reference.raw" | od -An -v -td2 -w2 --endian=little |
        awk -v n=$((data / 2)) -v f="$fade" '{ i = NR - 1; s = $1
            if (i >= n - f) s = int(s * (n - 1 - i) / f)
            print s }' >"$work/want.txt"
    tail -c +45 "$wav" | od -An -v -td2 -w2 --endian=little | awk '{ print $1 }' >"$work/got.txt"
    cmp -s "$work/want.txt" "$work/got.txt" ||
        fail "$wav: samples differ from engine_render_frame faded over $fade samples: $(
            diff "$work/want.txt" "$work/got.txt" | head -n 4 | tr '\n' ' ')"
}

# expect STATUS WHAT COMMAND...: runs the command, output in $work/out and $work/err.
expect() {
    local want=$1 what=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [[ $status == "$want" ]] || fail "$what: exit status $status, want $want; stderr: $(cat "$work/err")"
}

# A 90-frame tune that loops to frame 30; 300 frames of reference cross the loop
# four times.
"$reference" "$work/tune.zsid" "$work/reference.raw" 90 300 || { echo "FAIL: reference" >&2; exit 1; }
cd "$work"

# The render itself.
expect 0 "--frames 200" "$play" --render a.wav --frames 200 tune.zsid
check_wav a.wav 200
expect 0 "one pass" "$play" tune.zsid --render b.wav
check_wav b.wav 90
expect 0 "--seconds 2" "$play" --seconds 2 --render c.wav tune.zsid
check_wav c.wav 100 # exactly 100 frames, not one more
expect 0 "--seconds 1.01" "$play" --render d.wav --seconds 1.01 tune.zsid
check_wav d.wav 51 # 50.5 frames: the whole frames that cover them
[[ ! -s err ]] || fail "a render to a file printed on stderr: $(cat err)"
[[ $(cat out) =~ ^tune\.zsid:\ 0:01\ \(51\ frames\)\ to\ d\.wav,\ peak\ -[0-9]+\.[0-9]\ dBFS$ ]] ||
    fail "closing line: $(cat out)"
expect 0 "-q" "$play" -q --render q.wav --frames 3 tune.zsid
[[ ! -s out && ! -s err ]] || fail "-q printed: $(cat out err)"

# --start: the frames before it are rendered and dropped (frame 75 on here).
expect 0 "--start" "$play" --render s.wav --start 1.5 --frames 100 tune.zsid
cmp -s <(tail -c +45 s.wav) <(tail -c +$((75 * 1280 + 1)) reference.raw | head -c $((100 * 1280))) ||
    fail "--start 1.5: not frames 75 to 174 of the reference"
# A start at or past the end of the play is refused with its length, before a byte
# is written; one frame before the end is one frame.
for args in "--start 1.8" "--start 99:00" "--loops 2 --start 0:04.2"; do
    # shellcheck disable=SC2086
    expect 1 "$args" "$play" --render - $args tune.zsid
    [[ ! -s out ]] || fail "$args: $(stat -c %s out) bytes written"
done
[[ $(cat err) == "tarnwell-play: tune.zsid: --start 4.2 s is not before the end: one pass and --loops 2 last 0:04 (4.2 s)" ]] ||
    fail "--loops 2 --start 0:04.2: $(cat err)"
expect 1 "--start past one pass" "$play" --render past.wav --start 1:00 tune.zsid
[[ $(cat err) == "tarnwell-play: tune.zsid: --start 60 s is not before the end: one pass lasts 0:01 (1.8 s)" &&
    ! -e past.wav ]] || fail "--start 1:00: $(cat err)"
expect 0 "--start a frame before the end" "$play" --render last.wav --start 1.78 tune.zsid
[[ $(stat -c %s last.wav) == $((44 + 1280)) ]] || fail "--start 1.78: $(stat -c %s last.wav) bytes"
[[ $(cat out) =~ ^tune\.zsid:\ 0:00\ \(1\ frame\)\ to\ last\.wav, ]] || fail "one frame: $(cat out)"

# --mute: voice 2 (routed through both filters in turn, and the source of voice
# 3's sync and ring), voices 1 and 3, the sample channel: sample for sample the
# busy tune with those voices silenced at their registers, rendered unmuted, past
# the loop and after --start; and every render above, unmuted, is the engine's own.
for mute in "2|2" "1,3|5" "4|8"; do
    "$reference" mute-tune.zsid mute-reference.raw 90 300 "${mute#*|}" ||
        { fail "reference for --mute ${mute%|*}"; continue; }
    cmp -s mute-tune.zsid tune.zsid || fail "--mute ${mute%|*}: the reference's tune is not the tune"
    expect 0 "--mute ${mute%|*}" "$play" --render m.wav --force --frames 300 --mute "${mute%|*}" tune.zsid
    cmp -s <(tail -c +45 m.wav) mute-reference.raw || fail "--mute ${mute%|*}: not the mix without those voices"
    cmp -s <(tail -c +45 m.wav) reference.raw && fail "--mute ${mute%|*}: nothing left out"
    expect 0 "--mute ${mute%|*} --start" "$play" --render m.wav --force --start 1.5 --frames 100 \
        --mute="${mute%|*}" tune.zsid
    cmp -s <(tail -c +45 m.wav) <(tail -c +$((75 * 1280 + 1)) mute-reference.raw | head -c $((100 * 1280))) ||
        fail "--mute ${mute%|*} --start 1.5: not frames 75 to 174 of the mix without those voices"
done

# --gain: the 16.16 factor, floored, held inside 16 bits, the clips counted.
gain_check() { # WAV DB FACTOR
    tail -c +45 "$1" | od -An -v -td2 -w2 --endian=little | awk '{ print $1 }' >got.txt
    head -c $((90 * 1280)) reference.raw | od -An -v -td2 -w2 --endian=little |
        awk -v g="$3" '{ s = $1 * g; s = (s - (s % 65536 + 65536) % 65536) / 65536
            if (s > 32767) { s = 32767; c++ } if (s < -32768) { s = -32768; c++ } print s }
            END { print c + 0 > "clips.txt" }' >want.txt
    cmp -s want.txt got.txt || fail "--gain $2: samples differ: $(diff want.txt got.txt | head -n 4 | tr '\n' ' ')"
}
expect 0 "--gain -6" "$play" --render g1.wav --gain -6 tune.zsid
gain_check g1.wav -6 32846
grep -q "clipped" out && fail "--gain -6 clipped: $(cat out)"
expect 0 "--gain 12" "$play" --render g2.wav --gain 12 tune.zsid
gain_check g2.wav 12 260904
clips=$(cat clips.txt)
((clips > 0)) || fail "--gain 12 clipped nothing: the check cannot see clipping"
grep -q ", $clips samples clipped$" out || fail "--gain 12: the closing line does not count $clips clips: $(cat out)"

# Several tunes to a folder, one WAV each; a bad one is reported and the others
# are written. A WAV to standard output, the closing line on stderr.
mkdir wavs
cp tune.zsid second.zsid
expect 1 "-o DIR" "$play" --render -o wavs --frames 200 tune.zsid nothing.zsid second.zsid
check_wav wavs/tune.wav 200
check_wav wavs/second.wav 200
grep -q "^tarnwell-play: nothing.zsid: No such file or directory$" err || fail "-o DIR: $(cat err)"
expect 0 "--render -" "$play" --render - --frames 200 tune.zsid
cmp -s out a.wav || fail "--render -: not the WAV of --render a.wav"
grep -q "^tune.zsid: 0:04 (200 frames) to standard output, peak" err || fail "--render -: $(cat err)"

# --info and --version.
expect 0 "--info" "$play" --info tune.zsid
want=$(printf '%s\n' "File:       tune.zsid" "Title:      Busy Test" "Composer:   Tarnwell Tests" \
    "Copyright:  2026 Tarnwell" "Frames:     90" "Loop frame: 30" "Frame rate: 50.00 Hz (640 samples a frame)" \
    "Length:     0:01 (1.80 s) a pass, the looped part 0:01 (1.20 s)" "Samples:    yes, a sample channel")
[[ $(cat out) == "$want" ]] || fail "--info:"$'\n'"$(cat out)"
expect 1 "--info of a bad file" "$play" --info tune.zsid missing.zsid
[[ $(grep -c "^File:" out) == 1 ]] && grep -q "missing.zsid: No such file" err || fail "--info, bad file: $(cat err)"
for version in --version -V; do
    expect 0 "$version" "$play" "$version"
    [[ $(cat out) =~ ^tarnwell-play\ [0-9]+\.[0-9]+ ]] || fail "$version: $(cat out)"
done
# Values after "=", and a FILE after -- that looks like an option.
cp tune.zsid ./-dash.zsid
expect 0 "--render=OUT --frames=N -- -FILE" "$play" --render=eq.wav --frames=200 -- -dash.zsid
cmp -s eq.wav a.wav || fail "--render=eq.wav --frames=200: not the WAV of --render a.wav --frames 200"

# One pass and L repeats of the looped part (frames 30 to 89), unfaded.
expect 0 "--loops 0" "$play" --render l0.wav --loops 0 tune.zsid
check_wav l0.wav 90
expect 0 "--loops 3" "$play" --render l3.wav --loops 3 tune.zsid
check_wav l3.wav 270
# The fade: over the last S seconds of any length, and over a whole file that is
# shorter than it.
expect 0 "--loops 1 --fade 0.5" "$play" --render f1.wav --loops 1 --fade 0.5 tune.zsid
check_wav f1.wav 150 16000
expect 0 "--fade 1.3 alone" "$play" --render f2.wav --fade 1.3 tune.zsid
check_wav f2.wav 90 41600
expect 0 "--frames 40 --fade 2" "$play" --render f3.wav --frames 40 --fade 2 tune.zsid
check_wav f3.wav 40 64000
expect 0 "--seconds 1.01 --fade 0.00001" "$play" --render f4.wav --seconds 1.01 --fade 0.00001 tune.zsid
check_wav f4.wav 51 1

# An existing OUT is kept without --force and replaced with it.
cp a.wav keep.wav
expect 1 "existing OUT" "$play" --render a.wav --frames 3 tune.zsid
grep -q "a.wav already exists" err || fail "existing OUT: no message: $(cat err)"
cmp -s a.wav keep.wav || fail "existing OUT was changed"
expect 0 "--force" "$play" --render a.wav --frames 3 --force tune.zsid
check_wav a.wav 3

# What OUT names. A FIFO and a device are written in place, without --force and
# without a temporary file (their kind kept); a link is followed, its target
# written and the link kept, a dangling one's target made (relative to the link's
# own folder).
for force in "" --force; do
    rm -f pipe.wav piped.wav
    mkfifo pipe.wav
    timeout 60 cat pipe.wav >piped.wav &
    reader=$!
    expect 0 "a FIFO as OUT ${force:-without --force}" "$play" --render pipe.wav --frames 200 $force tune.zsid
    # The reader ends at the writer's close; it is stopped when nothing was written.
    [[ $(cat "$work/err") == "" && -p pipe.wav ]] || kill "$reader" 2>/dev/null
    wait "$reader"
    [[ -p pipe.wav ]] || fail "a FIFO as OUT ${force:-without --force}: it is no longer a FIFO"
    check_wav piped.wav 200
done
expect 0 "/dev/null as OUT" "$play" --render /dev/null --frames 20 tune.zsid
[[ -c /dev/null ]] || fail "/dev/null is no longer a character device"
mkdir links
echo old >links/real.wav
ln -s real.wav links/link.wav
ln -s ../made.wav links/dangling.wav
expect 1 "a link to a file, without --force" "$play" --render links/link.wav --frames 200 tune.zsid
grep -q "links/link.wav already exists" err || fail "a link to a file: $(cat err)"
expect 0 "a link to a file, --force" "$play" --render links/link.wav --frames 200 --force tune.zsid
expect 0 "a dangling link" "$play" --render links/dangling.wav --frames 200 tune.zsid
# A chain of links, each read from its own folder; a loop of links refused.
mkdir links/deeper
ln -s deeper/next.wav links/chain.wav
ln -s ../../chained.wav links/deeper/next.wav
expect 0 "a chain of links" "$play" --render links/chain.wav --frames 200 tune.zsid
ln -s loop-b.wav links/loop-a.wav
ln -s loop-a.wav links/loop-b.wav
expect 1 "a loop of links" "$play" --render links/loop-a.wav --frames 3 --force tune.zsid
grep -q "links/loop-a.wav: Too many levels of symbolic links" err || fail "a loop of links: $(cat err)"
[[ -L links/link.wav && -L links/dangling.wav && -L links/chain.wav && -L links/deeper/next.wav ]] ||
    fail "a link was replaced: $(ls -lR links)"
check_wav links/real.wav 200
check_wav made.wav 200
check_wav chained.wav 200
[[ -z $(ls -A links | grep part) ]] || fail "a temporary file was left: $(ls -A links)"

# OUT that is the FILE itself, by any name, is refused even with --force; two
# FILEs that would give one WAV are refused, and neither is written. Each in one
# line, exit 1, before anything is written.
cp tune.zsid self.zsid
ln -s self.zsid self-link.wav
ln self.zsid self-hard.wav
for out in self.zsid ./self.zsid self-link.wav self-hard.wav; do
    expect 1 "OUT $out is the FILE" "$play" --render "$out" --force self.zsid
    [[ $(cat err) == "tarnwell-play: writing $out would replace the input self.zsid" ]] ||
        fail "OUT $out is the FILE: $(cat err)"
    cmp -s self.zsid tune.zsid || fail "OUT $out is the FILE: the FILE was changed"
done
mkdir za zb clash
cp tune.zsid za/x.zsid
cp tune.zsid zb/x.zsid
expect 1 "two FILEs to one WAV" "$play" --render -o clash --frames 3 --force za/x.zsid zb/x.zsid
[[ $(cat err) == "tarnwell-play: za/x.zsid and zb/x.zsid would both be written to clash/x.wav" ]] ||
    fail "two FILEs to one WAV: $(cat err)"
mkdir clash-link
ln -s x.wav clash-link/y.wav
cp tune.zsid zb/y.zsid
expect 1 "two FILEs to one WAV through a link" "$play" --render -o clash-link --frames 3 za/x.zsid zb/y.zsid
[[ $(cat err) == "tarnwell-play: za/x.zsid and zb/y.zsid would both be written to clash-link/y.wav" ]] ||
    fail "two FILEs to one WAV through a link: $(cat err)"
[[ $(ls -A clash-link) == y.wav ]] || fail "a refused run wrote: $(ls -A clash-link)"
# Song 2 of a .sid with three songs and a zsid named after it.
"$build/tests/sid_fixture_write" "$work" >/dev/null || fail "sid_fixture_write"
cp tune.zsid songs-2.zsid
expect 1 "a song and a FILE to one WAV" "$play" --render -o clash --all-subtunes --seconds 0.1 songs.sid songs-2.zsid
[[ $(cat err) == "tarnwell-play: songs.sid and songs-2.zsid would both be written to clash/songs-2.wav" ]] ||
    fail "a song and a FILE to one WAV: $(cat err)"
[[ -z $(ls -A clash) ]] || fail "a refused run wrote: $(ls -A clash)"

# Tunes that do not load: one line, the file and the reason, no file.
printf 'not a tune at all' >garbage.zsid
expect 1 "garbage tune" "$play" --render e.wav garbage.zsid
[[ $(cat err) == "tarnwell-play: garbage.zsid: not a zsid tune: the declared image size is 0 or above 256 MiB" ]] || fail "garbage tune: $(cat err)"
expect 1 "missing tune" "$play" --render e.wav missing.zsid
[[ $(cat err) == "tarnwell-play: missing.zsid: No such file or directory" ]] || fail "missing tune: $(cat err)"
expect 1 "OUT in a missing folder" "$play" --render no/such/e.wav tune.zsid
grep -q "no/such/e.wav" err || fail "missing folder: no message: $(cat err)"
[[ ! -e e.wav ]] || fail "a failed render left e.wav"

# Bad arguments: what was wrong, then a line pointing at --help, exit 2, no file.
bad_args=(
    "--render e.wav"
    "--render"
    "--render e.wav --frames"
    "--render e.wav --frames 0 tune.zsid"
    "--render e.wav --frames 1.5 tune.zsid"
    "--render e.wav --frames -3 tune.zsid"
    "--render e.wav --seconds 0 tune.zsid"
    "--render e.wav --seconds nan tune.zsid"
    "--render e.wav --frames 5 --seconds 1 tune.zsid"
    "--render e.wav --frames 5 --frames 6 tune.zsid"
    "--render e.wav --loud tune.zsid"
    "--render e.wav tune.zsid tune.zsid"
    "--render e.wav --loops -1 tune.zsid"
    "--render e.wav --loops 2 --frames 5 tune.zsid"
    "--render e.wav --fade 0 tune.zsid"
    "--render e.wav --fade"
)
for args in "${bad_args[@]}"; do
    # shellcheck disable=SC2086
    expect 2 "$args" "$play" $args
    [[ $(head -n 1 err) == tarnwell-play:* ]] || fail "$args: no reason first: $(cat err)"
    [[ $(tail -n +2 err) == "Try 'tarnwell-play --help'." ]] || fail "$args: not one line pointing at --help: $(cat err)"
done
[[ ! -e e.wav ]] || fail "bad arguments left e.wav"

expect 0 "--help" "$play" --help
grep -q -- "--render OUT.wav" out || fail "--help: no usage on stdout"
[[ ! -s err ]] || fail "--help wrote to stderr"

# An interrupted render (SIGINT, SIGTERM, SIGHUP) leaves nothing: neither OUT nor
# its temporary file; it ends as a stopped player does, with its line and by the
# signal.
set -m # background jobs of their own, which get SIGINT like a foreground program
declare -A stop_line=([INT]="Stopped (Interrupt)" [TERM]="Stopped (Terminated)" [HUP]="Stopped (Hangup)")
for signal in INT TERM HUP; do
    mkdir "stop-$signal"
    "$play" --render "stop-$signal/long.wav" --frames 400000 tune.zsid >"stop-$signal.out" 2>/dev/null &
    pid=$!
    for _ in $(seq 500); do
        compgen -G "stop-$signal/.long.wav.*" >/dev/null && break
        sleep 0.01
    done
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    want=$((128 + $(kill -l "$signal")))
    [[ $status == "$want" ]] || fail "SIG$signal: exit status $status, want $want"
    leftovers=$(ls -A "stop-$signal")
    [[ -z $leftovers ]] || fail "SIG$signal left: $leftovers"
    [[ $(cat "stop-$signal.out") == "${stop_line[$signal]}" ]] ||
        fail "SIG$signal: the render said '$(cat "stop-$signal.out")', want '${stop_line[$signal]}'"
done

# The tune from standard input (-) renders as from its file; from a FIFO that no
# writer opens, the render waits, and a stop ends it at once with nothing written.
expect 0 "--render of standard input" "$play" -q --render stdin.wav --frames 20 - <tune.zsid
expect 0 "--render of the file" "$play" -q --render file.wav --frames 20 tune.zsid
cmp -s stdin.wav file.wav || fail "--render of - differs from --render of the file"
mkfifo tune.fifo
mkdir fifo-out
for signal in INT TERM; do
    input_stop "$signal" "--render from a FIFO" "$play" --render fifo-out/never.wav tune.fifo
done
leftovers=$(ls -A fifo-out)
[[ -z $leftovers ]] || fail "a stopped read left: $leftovers"

if ((failures)); then
    echo "render.sh: $failures failure(s)" >&2
    exit 1
fi
echo "render.sh: all checks passed"
