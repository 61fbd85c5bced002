#!/usr/bin/env bash
# The Windows programs under Wine against the Linux build of the same sources:
# tarnwell-play.exe --render of every example tune, and of a faded excerpt, byte
# for byte as the Linux tarnwell-play writes it; the render's file handling through
# the Windows calls (standard output in binary mode, an existing file refused
# without --force and kept, replaced with it, no temporary file left behind; NUL
# written in place, a link followed, the input and clashing outputs refused);
# zsid.exe's info, unpack and pack equal to the Linux zsid's, pack refusing an
# existing file without --force and replacing it with it, import saying it is not
# in this build; the terminal player's --info, its refusals and its exit when no
# sound device opens; a playlist with Windows' line ends and separators rendered,
# and -v's banner; .sid tunes refused by both, as this build cannot import them.
# usage: windows_programs.sh BUILD_WINDOWS SOURCE_DIR LINUX_BUILD
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
host=$(cd "$3" && pwd)
work=$(mktemp -d /tmp/tarnwell-windows-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in "$host/tarnwell-play" "$host/zsid"; do
  if [ ! -x "$program" ]; then
    echo "FAIL: $program is missing: build the Linux programs first (scripts/build.sh build)" >&2
    exit 1
  fi
done
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: run under scripts/test-windows.sh (no WINEPREFIX)" >&2; exit 1; }

# win STATUS WHAT PROGRAM ARGS...: runs PROGRAM.exe under Wine, output in $work/out
# and $work/err (the console's CR LF line ends made LF).
win() {
  local want=$1 what=$2 program=$3
  shift 3
  wine "$build/$program.exe" "$@" >"$work/out.raw" 2>"$work/err.raw" </dev/null
  local status=$?
  tr -d '\r' <"$work/out.raw" >"$work/out"
  tr -d '\r' <"$work/err.raw" >"$work/err"
  [[ $status == "$want" ]] || fail "$what: exit status $status, want $want ($(head -c 300 "$work/err"))"
}
err_has() { grep -qF -- "$1" "$work/err" || fail "$2: stderr lacks '$1': $(head -c 300 "$work/err")"; }
same() { cmp -s "$1" "$2" || fail "$3: $(basename "$2") differs from $(basename "$1") ($(cmp "$1" "$2" 2>&1 | head -1))"; }

# The renders, each example tune whole and the demo's first 3 s with a 1 s fade.
count=0
for tune in "$source_dir"/examples/*.zsid; do
  name=$(basename "$tune" .zsid)
  "$host/tarnwell-play" --render "$work/$name-linux.wav" "$tune" 2>/dev/null ||
    fail "$name: the Linux render failed"
  win 0 "$name: render" tarnwell-play --render "$work/$name-windows.wav" "$tune"
  same "$work/$name-linux.wav" "$work/$name-windows.wav" "$name: render"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || fail "no example tunes in $source_dir/examples"
demo=$source_dir/examples/demo.zsid
"$host/tarnwell-play" --render "$work/fade-linux.wav" --seconds 3 --fade 1 "$demo" 2>/dev/null
win 0 "faded render" tarnwell-play --render "$work/fade-windows.wav" --seconds 3 --fade 1 "$demo"
same "$work/fade-linux.wav" "$work/fade-windows.wav" "faded render"

# To standard output: the same bytes (the C library's text mode would make each
# LF byte CR LF).
wine "$build/tarnwell-play.exe" --render - "$demo" >"$work/stdout.wav" 2>/dev/null </dev/null ||
  fail "render to standard output: exit status $?"
same "$work/demo-linux.wav" "$work/stdout.wav" "render to standard output"

# From standard input, a pipe (the reader's pipe path) and a file: the same WAV.
# A tune past the largest zsid file is refused by its size, with one line.
cat "$demo" | wine "$build/tarnwell-play.exe" --render "$work/stdin-pipe.wav" - 2>"$work/err.raw" ||
  fail "render of a piped standard input: exit status $? ($(head -c 300 "$work/err.raw"))"
same "$work/demo-linux.wav" "$work/stdin-pipe.wav" "render of a piped standard input"
wine "$build/tarnwell-play.exe" --render "$work/stdin-file.wav" - <"$demo" 2>/dev/null ||
  fail "render of standard input from a file: exit status $?"
same "$work/demo-linux.wav" "$work/stdin-file.wav" "render of standard input from a file"
truncate -s 268517402 "$work/over.zsid"
win 1 "a tune past the limit" tarnwell-play --render "$work/never.wav" "$work/over.zsid"
err_has "the file is larger than 268517401 bytes, the most a zsid tune can take" "a tune past the limit"
rm -f "$work/over.zsid"

# An existing file: refused and kept without --force, replaced with it.
cp "$work/fade-windows.wav" "$work/kept.wav"
win 1 "render onto an existing file" tarnwell-play --render "$work/fade-windows.wav" "$demo"
err_has "already exists; use --force to replace it" "render onto an existing file"
same "$work/kept.wav" "$work/fade-windows.wav" "the refused render's target"
win 0 "render --force" tarnwell-play --render "$work/fade-windows.wav" --force "$demo"
same "$work/demo-linux.wav" "$work/fade-windows.wav" "render --force"
# A folder that does not exist: the reason, and nothing written.
win 1 "render into a missing folder" tarnwell-play --render "$work/none/out.wav" "$demo"
err_has "cannot create a file next to" "render into a missing folder"
leftovers=$(ls -A "$work" | grep '\.part$')
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"

# What OUT names: the device NUL written in place without --force (no file made);
# a link followed, the file it names written and the link kept; an output that is
# the input under another letter case, and two FILEs whose WAVs differ only in
# case, refused in one line before anything is written.
names=$work/names
mkdir -p "$names/za" "$names/zb" "$names/out"
cd "$names"
win 0 "render to NUL" tarnwell-play --render NUL --seconds 1 "$demo"
win 0 "zsid unpack to NUL" zsid unpack "$demo" -o nul
echo old >"$names/real.wav"
ln -s real.wav "$names/link.wav"
win 0 "render to a link" tarnwell-play --render "$names/link.wav" --force "$demo"
[ -L "$names/link.wav" ] || fail "render to a link: the link was replaced"
same "$work/demo-linux.wav" "$names/real.wav" "render to a link"
cp "$demo" "$names/self.zsid"
win 1 "render onto its FILE" tarnwell-play --render "$names/SELF.ZSID" --force "$names/self.zsid"
[ "$(cat "$work/err")" = "tarnwell-play: writing $names/SELF.ZSID would replace the input $names/self.zsid" ] ||
  fail "render onto its FILE: $(cat "$work/err")"
"$host/zsid" unpack "$demo" -o "$names/self.csv"
cp "$names/self.csv" "$names/kept.csv"
win 1 "zsid pack onto its input" zsid pack "$names/self.csv" -o "$names/Self.CSV" --force
[ "$(cat "$work/err")" = "zsid: writing $names/Self.CSV would replace the input $names/self.csv" ] ||
  fail "zsid pack onto its input: $(cat "$work/err")"
same "$names/kept.csv" "$names/self.csv" "zsid pack onto its input"
cp "$demo" "$names/za/x.zsid"
cp "$demo" "$names/zb/X.zsid"
win 1 "two FILEs to one WAV" tarnwell-play --render -o "$names/out" --force "$names/za/x.zsid" "$names/zb/X.zsid"
err_has "tarnwell-play: $names/za/x.zsid and $names/zb/X.zsid would both be written to $names/out" "two FILEs to one WAV"
[ -z "$(ls -A "$names/out")" ] || fail "two FILEs to one WAV: written: $(ls -A "$names/out")"
leftovers=$(ls -A "$names" | grep -i '^nul$\|\.part$')
[ -z "$leftovers" ] || fail "left in $names: $leftovers"
cd "$work"

# zsid: info, unpack and pack as on Linux; pack onto an existing file refuses it and
# keeps the file, and with --force replaces it.
for tune in "$source_dir"/examples/*.zsid; do
  name=$(basename "$tune" .zsid)
  "$host/zsid" info "$tune" >"$work/info-linux.txt"
  win 0 "$name: zsid info" zsid info "$tune"
  same "$work/info-linux.txt" "$work/out" "$name: zsid info"
  "$host/zsid" unpack "$tune" -o "$work/$name-linux.csv"
  win 0 "$name: zsid unpack" zsid unpack "$tune" -o "$work/$name-windows.csv"
  same "$work/$name-linux.csv" "$work/$name-windows.csv" "$name: zsid unpack"
  "$host/zsid" pack "$work/$name-linux.csv" -o "$work/$name-linux.zsid"
  printf 'old' >"$work/$name-windows.zsid"
  win 1 "$name: zsid pack onto an existing file" zsid pack "$work/$name-windows.csv" -o "$work/$name-windows.zsid"
  err_has "already exists; use --force to replace it" "$name: zsid pack onto an existing file"
  [ "$(cat "$work/$name-windows.zsid")" = old ] || fail "$name: zsid pack without --force replaced the file"
  win 0 "$name: zsid pack --force" zsid pack "$work/$name-windows.csv" -o "$work/$name-windows.zsid" --force
  same "$work/$name-linux.zsid" "$work/$name-windows.zsid" "$name: zsid pack"
done
printf 'not a tune' >"$work/bad.zsid"
win 1 "zsid info of a bad file" zsid info "$work/bad.zsid"
"$host/zsid" info "$work/bad.zsid" 2>"$work/bad-linux.txt"
same "$work/bad-linux.txt" "$work/err" "zsid info of a bad file, stderr"
leftovers=$(ls -A "$work" | grep '\.part$')
[ -z "$leftovers" ] || fail "temporary files left behind by zsid: $leftovers"
# This build has no .sid emulation: import says so and writes nothing.
printf 'PSID' >"$work/tune.sid"
win 1 "zsid import" zsid import "$work/tune.sid" -o "$work/imported.zsid"
err_has "import is not available in this build" "zsid import"
[ ! -e "$work/imported.zsid" ] || fail "zsid import wrote $work/imported.zsid"

# The terminal player: --info as on Linux; a bad argument; a file that is no tune
# (exit 1 before any sound device is asked for); no sound device (no sound server
# to reach): the reason and exit status 3.
"$host/tarnwell-play" --info "$demo" >"$work/play-info-linux.txt"
win 0 "tarnwell-play --info" tarnwell-play --info "$demo"
same "$work/play-info-linux.txt" "$work/out" "tarnwell-play --info"
win 1 "tarnwell-play of a bad file" tarnwell-play --seconds 1 "$work/bad.zsid"
err_has "not a zsid tune" "tarnwell-play of a bad file"
win 2 "tarnwell-play without a FILE" tarnwell-play
err_has "no FILE to play" "tarnwell-play without a FILE"
PULSE_SERVER=unix:$work/no-server win 3 "tarnwell-play without sound" tarnwell-play --seconds 1 "$demo"
err_has "no usable sound device" "tarnwell-play without sound"

# A playlist as Windows writes it (CR LF, entries with backslashes) renders each
# entry, in order, to the WAV the Linux build makes of it; -v names DirectSound.
mkdir -p "$work/list/sub" "$work/list-wavs"
cp "$source_dir"/examples/*.zsid "$work/list/sub/"
printf '#EXTM3U\r\nsub\\short60.zsid\r\nsub\\demo.zsid\r\n' >"$work/list/tunes.m3u"
win 0 "tarnwell-play --render -o of a playlist" tarnwell-play --render -o "$work/list-wavs" --seconds 2 "$work/list/tunes.m3u"
[[ $(sed 's/:.*//' "$work/out" | tr '\n' ' ') == "$work/list\sub\short60.zsid $work/list\sub\demo.zsid " ]] ||
  fail "a playlist: rendered $(cat "$work/out")"
for name in short60 demo; do
  "$host/tarnwell-play" --render "$work/list-$name-linux.wav" --seconds 2 "$work/list/sub/$name.zsid" 2>/dev/null
  same "$work/list-$name-linux.wav" "$work/list-wavs/$name.wav" "a playlist's $name"
done
win 0 "tarnwell-play -v --info" tarnwell-play -v --info "$demo"
[[ $(head -1 "$work/out") == "tarnwell-play "*" (DirectSound, zlib "*")" ]] || fail "-v: $(head -1 "$work/out")"

# A .sid tune (known by its content, here under a zsid name too): this build has no
# import, and says so in one line, exit 1, before any sound device.
mkdir -p "$work/sid"
"$host/tests/sid_fixture_write" "$work/sid" >/dev/null || fail "sid_fixture_write"
cp "$work/sid/counter.sid" "$work/sid/named.zsid"
for sid in counter.sid named.zsid; do
  PULSE_SERVER=unix:$work/no-server win 1 "tarnwell-play of $sid" tarnwell-play --seconds 1 "$work/sid/$sid"
  err_has "this build cannot import .sid tunes" "tarnwell-play of $sid"
done
win 1 "tarnwell-play --render of a .sid" tarnwell-play --render "$work/sid/out.wav" "$work/sid/counter.sid"
err_has "this build cannot import .sid tunes" "tarnwell-play --render of a .sid"
[ ! -e "$work/sid/out.wav" ] || fail "a refused .sid render left out.wav"
win 1 "tarnwell-play --songlengths" tarnwell-play --songlengths "$work/sid/any.md5" "$work/sid/counter.sid"
err_has "this build cannot import .sid tunes" "tarnwell-play --songlengths"

[ "$failures" -eq 0 ] || exit 1
echo "windows_programs: all passed ($count example tunes)"
