#!/usr/bin/env bash
# The Windows programs on a console: Wine turns a pseudo-terminal (from script,
# util-linux) into the program's console, whose input is held open as a user's
# terminal is. The console layer's unit tests (ConsoleWin32.*), which skip
# themselves without a console, must run and pass here; Ctrl+C typed during a long
# render ends tarnwell-play.exe as it ends playing, "Stopped (Interrupt)" and 130,
# and leaves neither the output nor its temporary file (named beyond the ANSI code
# page), as zsid.exe unpack and pack leave none (ended with STATUS_CONTROL_C_EXIT);
# a tune's strings reach the console escaped, and its title and name, Greek and
# CJK, as they are, as does a missing file's name on standard error; started with
# no arguments alone on its console, as a double-click starts it, each program
# shows its help until a key.
# usage: windows_console.sh BUILD_WINDOWS SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tarnwell-console-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# on_console NAME COMMAND: runs the bash command line COMMAND on a console of its
# own; bytes written to fd 3 are typed. on_console_end waits for it (20 s at most).
on_console() {
  rm -f "$work/$1.keys"
  mkfifo "$work/$1.keys"
  SHELL=/bin/bash script -qec "$2" /dev/null <"$work/$1.keys" >"$work/$1.screen" 2>&1 &
  console_pid=$!
  exec 3>"$work/$1.keys"
}
# ctrl_c: types Ctrl+C on the console; a program that has ended already has closed
# it, and the write's SIGPIPE ends only the subshell.
ctrl_c() { (printf '\003' >&3) 2>/dev/null; }
on_console_end() {
  for _ in $(seq 200); do
    kill -0 "$console_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$console_pid" 2>/dev/null && { fail "$1: still running after 20 s"; kill "$console_pid"; }
  wait "$console_pid"
  console_status=$?
  exec 3>&-
}

on_console units "TARNWELL_CONSOLE_REQUIRED=1 wine '$build/tests/tarnwell_tests.exe' --gtest_filter='ConsoleWin32.*' >'$work/units.log' 2>&1"
on_console_end units
passed=$(grep -c '^\[       OK \] ConsoleWin32\.' "$work/units.log")
[ "$console_status" -eq 0 ] && [ "$passed" -eq 3 ] ||
  fail "console unit tests: status $console_status, $passed of 3 passed: $(tr -d '\r' <"$work/units.log")"

# 3000 s of the demo take a few seconds to render; the Ctrl+C comes well before.
on_console render "wine '$build/tarnwell-play.exe' --render '$work/long Ω 音.wav' --seconds 3000 \
  '$source_dir/examples/demo.zsid' 2>/dev/null; echo \"status=\$?\" >'$work/render.status'"
for _ in $(seq 100); do
  ls "$work"/.long\ Ω\ 音.wav.*.part >/dev/null 2>&1 && break
  sleep 0.05
done
ls "$work"/.long\ Ω\ 音.wav.*.part >/dev/null 2>&1 || fail "render: no temporary file while rendering"
ctrl_c
on_console_end render
[ "$(cat "$work/render.status" 2>/dev/null)" = "status=130" ] ||
  fail "render after Ctrl+C: $(cat "$work/render.status" 2>/dev/null), want status=130"
grep -qF "Stopped (Interrupt)" "$work/render.screen" ||
  fail "render after Ctrl+C: no 'Stopped (Interrupt)': $(cat -A "$work/render.screen" | tail -c 300)"
leftovers=$(ls -A "$work" | grep 'long')
[ -z "$leftovers" ] || fail "render after Ctrl+C left: $leftovers"
# --help tells of these stops as a console has them: no signals, no terminal.
help=$(wine "$build/tarnwell-play.exe" --help 2>&1 | tr -d '\r')
grep -qF 'Ctrl+C and Ctrl+Break stop it cleanly' <<<"$help" && ! grep -qiE 'SIGTERM|terminal$' <<<"$help" ||
  fail "--help does not tell of the console's stops: $(tail -4 <<<"$help")"

# A tune whose title would retitle the console, clear it and forge a line: on the
# console both programs show it escaped, as on Linux.
printf 'zsid-csv,1\ntitle,"\e]0;owned\a\e[2J\nframes: 999999"\nframe,cutoff\n0,1\n' >"$work/hostile.csv"
wine "$build/zsid.exe" pack "$work/hostile.csv" -o "$work/hostile.zsid" >/dev/null 2>&1 ||
  fail "zsid.exe pack: cannot make the hostile tune"
on_console info "wine '$build/tarnwell-play.exe' --info '$work/hostile.zsid'; wine '$build/zsid.exe' info '$work/hostile.zsid'"
on_console_end info
# Wine draws the console with sequences of its own: it hides and shows the cursor
# around each character and moves over blanks.
screen=$(perl -pe 's/\e\[\?25[lh]|\e\[K|\r//g; s/\e\[(\d*)C/" " x ($1 || 1)/ge' "$work/info.screen")
for line in 'Title:      \x1b]0;owned\x07\x1b[2J\x0aframes: 999999' 'title: \x1b]0;owned\x07\x1b[2J\x0aframes: 999999'; do
  grep -qF -- "$line" <<<"$screen" || fail "console: no line '$line' in: $(cat -A <<<"$screen")"
done
grep -q $'[\a\e]' <<<"$screen" && fail "console: a control reached the console: $(cat -A <<<"$screen")"

# A title and a name in Greek, CJK and an emoji: both programs write them to the
# console as wide text, which shows them whatever its code page (as UTF-8 bytes
# they would be read in code page 437: "Î©"). Wine's console keeps one UTF-16 unit
# a cell and draws a character beyond the BMP, as the emoji, as its two halves,
# each U+FFFD: so the emoji is looked for as two of them, which only its wide
# form gives.
printf 'zsid-csv,1\ntitle,"Café Ωmega 音楽 🎵"\nframe,cutoff\n0,1\n' >"$work/wide.csv"
wine "$build/zsid.exe" pack "$work/wide.csv" -o "$work/Ωmega 音楽 🎵.zsid" >/dev/null 2>&1 ||
  fail "zsid.exe pack: cannot make the tune with a wide title"
on_console wide "cd '$work' && wine '$build/tarnwell-play.exe' --info 'Ωmega 音楽 🎵.zsid'; \
  wine '$build/zsid.exe' info 'Ωmega 音楽 🎵.zsid'; wine '$build/tarnwell-play.exe' --info 'Ωmissing 音.zsid'"
on_console_end wide
screen=$(perl -pe 's/\e\[\?25[lh]|\e\[K|\r//g; s/\e\[(\d*)C/" " x ($1 || 1)/ge' "$work/wide.screen")
for line in 'File:       Ωmega 音楽 ��.zsid' 'Title:      Café Ωmega 音楽 ��' 'title: Café Ωmega 音楽 ��' \
  'tarnwell-play: Ωmissing 音.zsid: No such file or directory'; do
  grep -qxF -- "$line" <<<"$screen" || fail "console: no line '$line' in: $(cat -A <<<"$screen")"
done

# Ctrl+C while zsid unpack and pack read standard input (a FIFO that holds back the
# rest): the output is open by then, and the stop removes its temporary file.
wine "$build/zsid.exe" unpack "$source_dir/examples/demo.zsid" -o "$work/demo.csv" </dev/null >/dev/null 2>&1 ||
  fail "zsid unpack of the demo"
mkfifo "$work/feed"
for case in "unpack|$source_dir/examples/demo.zsid" "pack|$work/demo.csv"; do
  command=${case%%|*} in=${case#*|}
  on_console "zsid-$command" "wine '$build/zsid.exe' $command - -o '$work/stop Ω.out' <'$work/feed' 2>/dev/null; \
    echo \"status=\$?\" >'$work/zsid.status'"
  exec 4>"$work/feed"
  head -c 1000 "$in" >&4
  for _ in $(seq 200); do
    ls "$work"/.stop\ Ω.out.*.part >/dev/null 2>&1 && break
    sleep 0.05
  done
  ls "$work"/.stop\ Ω.out.*.part >/dev/null 2>&1 || fail "zsid $command: no temporary file while reading"
  ctrl_c
  on_console_end "zsid $command"
  exec 4>&-
  # STATUS_CONTROL_C_EXIT is 0xC000013A; Wine's own exit status is its low byte.
  [ "$(cat "$work/zsid.status" 2>/dev/null)" = "status=58" ] ||
    fail "zsid $command after Ctrl+C: $(cat "$work/zsid.status" 2>/dev/null), want status=58 (0xC000013A)"
  leftovers=$(ls -A "$work" | grep 'stop')
  [ -z "$leftovers" ] || fail "zsid $command after Ctrl+C left: $leftovers"
  rm -f "$work/zsid.status"
done

# Started with no arguments alone on a console of its own (as a double-click in
# Explorer starts it; Wine's console from a pseudo-terminal has no other process on
# it), each console program shows its help and waits for a key, then ends with 0;
# with its output in a pipe it says what is wrong at once, as ever.
screen_text() {
  tr -d '\r' <"$work/$1.screen" | sed -E $'s/\x1b\\[K\x1b\\[1C/ /g; s/\x1b\\[[0-9;?]*[A-Za-z]//g'
}
for case in "tarnwell-play|usage: tarnwell-play" "zsid|usage: zsid pack"; do
  program=${case%%|*} usage=${case#*|}
  on_console "alone-$program" "wine '$build/$program.exe'; echo \"status=\$?\" >'$work/alone.status'"
  for _ in $(seq 200); do
    screen_text "alone-$program" | grep -q 'Press any key to close this window' && break
    sleep 0.05
  done
  sleep 1
  shown=$(screen_text "alone-$program")
  grep -qF "$usage" <<<"$shown" && grep -q 'Press any key to close this window' <<<"$shown" ||
    fail "$program.exe alone on its console: no help and prompt: $(tail -c 300 <<<"$shown")"
  [ ! -f "$work/alone.status" ] || fail "$program.exe alone on its console: ended before a key: $(cat "$work/alone.status")"
  printf 'x' >&3
  on_console_end "$program alone"
  [ "$(cat "$work/alone.status" 2>/dev/null)" = "status=0" ] ||
    fail "$program.exe alone on its console, after a key: $(cat "$work/alone.status" 2>/dev/null), want status=0"
  rm -f "$work/alone.status"
  wine "$build/$program.exe" </dev/null >"$work/piped" 2>&1
  piped=$?
  [ "$piped" -eq 2 ] && ! grep -q 'Press any key' "$work/piped" ||
    fail "$program.exe with no arguments into a pipe: status $piped: $(cat "$work/piped")"
done

[ "$failures" -eq 0 ] || exit 1
echo "windows_console: all passed"
