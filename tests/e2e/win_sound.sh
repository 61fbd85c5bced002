#!/usr/bin/env bash
# The Windows programs' sound through Wine's real DirectSound: a private PulseAudio
# pipe sink at 32000 Hz mono captures what tarnwell.exe played across a Pause and
# a resume, and what tarnwell-play.exe played, and win_capture_check.exe finds in
# each capture the engine's own render, sample for sample. Then with no sound
# server: the DirectSound box, nothing opened, a clean exit. Last, the sound server
# killed while each plays: tarnwell-play.exe says so and ends with 3, tarnwell.exe
# stops with a box.
# usage: win_sound.sh BUILD_DIR SOURCE_DIR
# shellcheck source=tests/e2e/win_lib.sh
source "$(dirname "$0")/win_lib.sh"
win_start
cp "$source_dir/examples/demo.zsid" "$work/"
check_exe=$build/win_capture_check.exe
play_exe=$build/tarnwell-play.exe

# capture_check NAME MIN_SECONDS PAUSES: the capture, kept as NAME.f32, against the render.
capture_check() {
    mv "$work/capture.f32" "$work/$1.f32"
    (cd "$work" && wine "$check_exe" "$1.f32" demo.zsid "$2" "$3") >"$work/$1.check" 2>&1 ||
        fail "$1: $(tr -d '\r' <"$work/$1.check")"
    tr -d '\r' <"$work/$1.check" | sed "s/^/$1: /"
}

# --- tarnwell.exe: about 3 s, a pause of 1.5 s, about 3 s more, Stop.
pulse_start
tarnwell_start
load_file demo.zsid
wait_no_dialog 5 || fail "the open dialog stays"
sleep 3
click_button Pause
sleep 1.5
click_button Pause
sleep 3
click_button Stop
sleep 0.5
close_main
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "tarnwell.exe: exit status $status, want 0"
pulse_stop
capture_check tarnwell 4 1

# --- The DirectSound layer's unit tests, which need a server (their sound is not checked).
pulse_start
(cd "$work" && wine "$build/tests/tarnwell_tests.exe" --gtest_filter='DirectSoundLive.*') >"$work/units" 2>&1 ||
    fail "DirectSound unit tests: $(tr -d '\r' <"$work/units" | grep -E 'Failure|FAILED|error' | head -5)"
grep -q '^\[  PASSED  \] 3 tests' <(tr -d '\r' <"$work/units") && ! grep -q 'SKIPPED' "$work/units" ||
    fail "DirectSound unit tests did not all run: $(tr -d '\r' <"$work/units" | tail -3)"
pulse_stop
rm -f "$work/capture.f32"

# --- tarnwell-play.exe: 4 s of playing, then it ends by itself.
pulse_start
(cd "$work" && wine "$play_exe" --seconds 4 demo.zsid) >"$work/play.out" 2>"$work/play.err"
play_status=$?
[[ $play_status == 0 ]] || fail "tarnwell-play.exe: exit status $play_status: $(tr -d '\r' <"$work/play.err")"
sleep 0.3
pulse_stop
capture_check tarnwell-play 3 0

# --- No sound server: Play shows the one DirectSound box and opens nothing.
tarnwell_start
load_file demo.zsid
message_box_check "Failed to create DirectSound object!"
sleep 1
[[ -z $(probe dialogs) ]] || fail "no server: a second box: $(probe dialogs | head -1)"
shot no-sound
no_tune_text no-sound || fail "no server: the display shows a tune"
close_main
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "no server: exit status $status, want 0"

# --- The sound server killed while tarnwell-play.exe plays a 30 s tune: one line,
# exit 3, once its 5 s of looking for the device again have passed.
pulse_start
(cd "$work" && exec wine "$play_exe" --seconds 30 demo.zsid) >"$work/lost.out" 2>"$work/lost.err" &
lost_pid=$!
for _ in $(seq 300); do grep -q "^Playing" "$work/lost.out" && break; sleep 0.05; done
sleep 2
pulse_stop
lost_status=timeout
for _ in $(seq 200); do
    kill -0 "$lost_pid" 2>/dev/null || { wait "$lost_pid"; lost_status=$?; break; }
    sleep 0.1
done
[[ $lost_status == timeout ]] && kill "$lost_pid"
[[ $lost_status == 3 ]] || fail "tarnwell-play.exe, server gone: exit status $lost_status, want 3"
[[ $(tr -d '\r' <"$work/lost.err") == "tarnwell-play: the sound device has gone" ]] ||
    fail "tarnwell-play.exe, server gone: stderr is: $(tr -d '\r' <"$work/lost.err")"

# --- The sound server killed while tarnwell.exe plays: it stops, with a box.
pulse_start
tarnwell_start
load_file demo.zsid
wait_no_dialog 5 || fail "the open dialog stays"
sleep 2
pulse_stop
message_box_check "The sound device has gone: the tune was stopped."
sleep 0.5
shot device-gone
no_tune_text device-gone || fail "server gone: the display still shows the tune"
close_main
tarnwell_wait_exit 5
[[ $status == 0 ]] || fail "server gone: exit status $status, want 0"
finish
