#!/usr/bin/env bash
# File names and tune strings outside any ANSI code page (Greek, CJK, an emoji)
# through the Windows programs, run as the Linux ones are, in a folder each with
# the same files: every command's exit status, its standard output and error (the
# UTF-8 bytes exactly, the console's CR LF made LF) and the files it leaves must be
# the Linux program's. So tarnwell-play.exe gives --info, renders (to a name, over
# it without and with --force, into a folder by the tunes' names, the folder given
# with its separator as Windows joins with "\") and names a missing file; zsid.exe
# unpacks, packs and prints info; no temporary file stays. And on Windows alone a
# playlist's entries are found from its folder, and names that differ only in the
# case of Greek letters are one file.
# usage: windows_names.sh BUILD_WINDOWS LINUX_BUILD SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
host=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
work=$(mktemp -d /tmp/tarnwell-names-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: run under scripts/test-windows.sh (no WINEPREFIX)" >&2; exit 1; }

name='Ωmega 音楽 🎵'
titled='Café 題名 Ω'
for side in linux windows; do
  mkdir -p "$work/$side/Ω 出力"
  cp "$source_dir/examples/demo.zsid" "$work/$side/$name.zsid"
  printf 'zsid-csv,1\ntitle,"%s 🎵"\ncomposer,"Ωmega"\nframe,cutoff\n0,1\n' "$titled" >"$work/$side/t.csv"
  "$host/zsid" pack "$work/$side/t.csv" -o "$work/$side/$titled.zsid" || fail "cannot pack the titled tune"
done

# both CASE PROGRAM ARGS...: runs the Linux PROGRAM in linux/ and PROGRAM.exe in
# windows/ and compares what they did.
both() {
  local what=$1 program=$2
  shift 2
  (cd "$work/linux" && "$host/$program" "$@" >../linux.out 2>../linux.err)
  local linux_status=$?
  (cd "$work/windows" && wine "$build/$program.exe" "$@" >../windows.raw 2>../windows.err.raw </dev/null)
  local windows_status=$?
  tr -d '\r' <"$work/windows.raw" >"$work/windows.out"
  tr -d '\r' <"$work/windows.err.raw" >"$work/windows.err"
  [ "$windows_status" = "$linux_status" ] ||
    fail "$what: exit status $windows_status, on Linux $linux_status ($(head -c 300 "$work/windows.err"))"
  for stream in out err; do
    cmp -s "$work/linux.$stream" "$work/windows.$stream" ||
      fail "$what: std$stream differs: $(cat -A "$work/windows.$stream" | head -c 400) on Linux $(cat -A "$work/linux.$stream" | head -c 400)"
  done
}

both "--info" tarnwell-play --info "$name.zsid" "$titled.zsid"
grep -qF "File:       $name.zsid" "$work/windows.out" || fail "--info: no File line with the name"
grep -qF "Title:      $titled 🎵" "$work/windows.out" || fail "--info: no Title line with the title"
both "--render" tarnwell-play --render "$name.wav" --seconds 2 "$name.zsid"
both "--render over the WAV" tarnwell-play --render "$name.wav" --seconds 1 "$name.zsid"
grep -qF "$name.wav already exists" "$work/windows.err" || fail "--render over the WAV: not refused by its name"
both "--render --force" tarnwell-play --render "$name.wav" --seconds 1 --force "$name.zsid"
both "--render -o" tarnwell-play --render -o "Ω 出力/" --seconds 1 "$name.zsid" "$titled.zsid"
both "a missing file" tarnwell-play --info "Ωmissing 音.zsid"
grep -qF "tarnwell-play: Ωmissing 音.zsid: No such file or directory" "$work/windows.err" ||
  fail "a missing file: not named: $(cat "$work/windows.err")"
both "zsid unpack" zsid unpack "$name.zsid" -o "$name.csv"
both "zsid pack" zsid pack "$name.csv" -o "$name 2.zsid"
both "zsid info" zsid info "$name 2.zsid" "$titled.zsid"
both "zsid info of a missing file" zsid info "Ωmissing 音.zsid"

# What each left: the same files under the same names, with the same bytes.
diff -r "$work/linux" "$work/windows" >"$work/diff" 2>&1 || fail "the folders differ: $(head -c 600 "$work/diff")"
[ -s "$work/windows/Ω 出力/$name.wav" ] || fail "--render -o wrote no $name.wav"

# Windows alone: a playlist's entries are found from its own folder, joined with
# the system's separator.
mkdir -p "$work/list/Ω 曲"
cp "$source_dir/examples/demo.zsid" "$work/list/Ω 曲/$name.zsid"
printf '#EXTM3U\r\n%s.zsid\r\n' "$name" >"$work/list/Ω 曲/曲 list.m3u8"
(cd "$work/list" && wine "$build/tarnwell-play.exe" --info "Ω 曲/曲 list.m3u8" >"$work/list.out" 2>&1 </dev/null) ||
  fail "a playlist named beyond the code page: $(tr -d '\r' <"$work/list.out")"
grep -qxF "File:       Ω 曲\\$name.zsid" <(tr -d '\r' <"$work/list.out") ||
  fail "a playlist named beyond the code page: no File line of its entry: $(tr -d '\r' <"$work/list.out")"

# Windows alone: names that differ only in the case of Greek letters are one file,
# so two FILEs whose WAVs would be ωmega.wav and Ωmega.wav are refused in one line
# before anything is written (Linux writes both).
mkdir -p "$work/case/a" "$work/case/b" "$work/case/out"
cp "$source_dir/examples/demo.zsid" "$work/case/a/ωmega.zsid"
cp "$source_dir/examples/demo.zsid" "$work/case/b/Ωmega.zsid"
(cd "$work/case" && wine "$build/tarnwell-play.exe" --render -o out --seconds 1 a/ωmega.zsid b/Ωmega.zsid \
  >/dev/null 2>"$work/case.err" </dev/null)
status=$?
[ "$status" = 1 ] && grep -qF "a/ωmega.zsid and b/Ωmega.zsid would both be written to" "$work/case.err" ||
  fail "WAVs differing in Greek letter case: status $status, $(tr -d '\r' <"$work/case.err")"
[ -z "$(ls -A "$work/case/out")" ] || fail "WAVs differing in Greek letter case: written: $(ls -A "$work/case/out")"

[ "$failures" -eq 0 ] || exit 1
echo "windows_names: all passed"
