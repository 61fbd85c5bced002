#!/usr/bin/env bash
# The Windows console layer's unit tests (ConsoleWin32.*) on a console: Wine turns
# a pseudo-terminal (from script, util-linux) into the program's console. Its input
# is held open while they run, as a user's terminal is.
# usage: windows_console.sh TESTS_EXE
set -uo pipefail
tests=$1
work=$(mktemp -d /tmp/tarnwell-console-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/keys"
TARNWELL_CONSOLE_REQUIRED=1 SHELL=/bin/bash script -qec \
  "wine '$tests' --gtest_filter='ConsoleWin32.*' >'$work/log' 2>&1" /dev/null \
  <"$work/keys" >/dev/null 2>&1 &
pid=$!
exec 3>"$work/keys"
wait "$pid"
status=$?
exec 3>&-
tr -d '\r' <"$work/log"
# Three tests ran and passed: none was skipped or missing.
passed=$(grep -c '^\[       OK \] ConsoleWin32\.' "$work/log")
[ "$status" -eq 0 ] && [ "$passed" -eq 3 ] || { echo "FAIL: status $status, $passed of 3 passed" >&2; exit 1; }
echo "windows_console: all passed"
