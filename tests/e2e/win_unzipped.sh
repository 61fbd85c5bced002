#!/usr/bin/env bash
# The unzipped folder as a Windows user meets it, in a Wine prefix made new for this
# run: scripts/package-windows.sh's zip unpacked, its programs byte for byte the
# build's (stripped, as the zip holds them), so that the other Windows tests speak
# for them too. The folder's zsid.exe makes a tune whose file name and title hold
# Greek and CJK letters and an emoji; the folder's tarnwell.exe plays it given on
# its command line and dropped on its window (started without a file), each time
# showing its title, and what it played, captured from Wine's DirectSound by a
# private PulseAudio pipe sink, is the engine's render sample for sample; the
# folder's tarnwell-play.exe renders it byte for byte as the Linux build does, and
# it and zsid.exe print its information into a file as the Linux programs print
# it, the title's UTF-8 bytes exactly.
# usage: win_unzipped.sh BUILD_DIR SOURCE_DIR   (TARNWELL_HOST_BUILD: the Linux build)
# shellcheck source=tests/e2e/win_lib.sh
source "$(dirname "$0")/win_lib.sh"
host=${TARNWELL_HOST_BUILD:-$source_dir/build}
drop=$host/tests/window_drop_file
for program in "$drop" "$host/tarnwell-play" "$host/zsid"; do
    [[ -x $program ]] || { echo "FAIL: no $program (the Linux build)" >&2; exit 1; }
done
check_exe=$build/win_capture_check.exe
# A prefix of this run's own: win_start makes it from nothing.
export WINEPREFIX=$work/prefix

# --- The zip, unpacked; its programs are the build's.
bash "$source_dir/scripts/package-windows.sh" >"$work/package.log" 2>&1 ||
    { echo "FAIL: package-windows.sh: $(tail -3 "$work/package.log")" >&2; exit 1; }
unzip -q "$build/tarnwell-win64.zip" -d "$work/unzipped" || { echo "FAIL: the zip does not unpack" >&2; exit 1; }
root=$work/unzipped/tarnwell-win64
# strip writes the time it ran into the PE header (4 bytes at 8 past the "PE\0\0"
# whose offset lies at 0x3c); the build's program is stripped with the zip's time.
pe_time() { od -An -tu4 -j $(($(od -An -tu4 -j 60 -N 4 "$1") + 8)) -N 4 "$1" | tr -d ' '; }
for program in tarnwell.exe tarnwell-play.exe zsid.exe; do
    SOURCE_DATE_EPOCH=$(pe_time "$root/$program") x86_64-w64-mingw32-strip -o "$work/$program" "$build/$program"
    cmp -s "$work/$program" "$root/$program" || fail "the zip's $program is not the build's, stripped"
done
[[ -f $root/tarnwell.exe ]] || finish
tarnwell_exe=$root/tarnwell.exe

win_start
[[ -f $WINEPREFIX/.tarnwell-ready && -d $WINEPREFIX/drive_c/windows ]] || fail "no fresh prefix in $WINEPREFIX"

# --- The tune, made in the folder by its zsid.exe from an example of the zip.
name='Ωmega 音楽 🎵.zsid'
title='Ωmega 音楽'
(cd "$root" && wine "$root/zsid.exe" unpack examples/short60.zsid -o names.csv &&
    sed -i "s/^title,.*/title,$title/" names.csv &&
    wine "$root/zsid.exe" pack names.csv -o "$name") >"$work/make.log" 2>&1 </dev/null ||
    { fail "cannot make $name: $(tr -d '\r' <"$work/make.log" | tail -3)"; finish; }
# The same bytes under a plain name for win_capture_check.exe, a test tool whose
# narrow command line holds no such name.
cp "$root/$name" "$work/tune.zsid"

# window_wait: up to a minute (a loaded machine) for tarnwell.exe's main window.
window_wait() {
    local until=$((SECONDS + 60))
    while ((SECONDS < until)); do
        main_window && grep -q '^visible=1$' <<<"$window_info" && return 0
        sleep 0.1
    done
    return 1
}

# capture_check NAME: the capture, kept as NAME.f32, against the tune's render: at
# least 2 of the about 4 s played, no pause.
capture_check() {
    mv "$work/capture.f32" "$work/$1.f32"
    (cd "$work" && wine "$check_exe" "$1.f32" tune.zsid 2 0) >"$work/$1.check" 2>&1 ||
        fail "$1: the sound is not the render: $(tr -d '\r' <"$work/$1.check")"
    tr -d '\r' <"$work/$1.check" | sed "s/^/$1: /"
}

# plays HOW: tarnwell.exe (already started, as $pid) shows the title and sounds for
# about 4 s; then its close box ends it with 0 and the sound is checked.
plays() {
    sleep 4
    shot "unzipped-$1"
    shows_text "unzipped-$1" 90 0 "$title" || fail "$1: the title is not shown"
    close_main
    tarnwell_wait_exit 10
    [[ $status == 0 ]] || fail "$1: exit status $status, want 0"
    if [[ $status == running ]]; then
        # What the screen and the window were when the close did not end it.
        shot "unzipped-$1-not-closed"
        echo "$1: the main window before the close: $(grep -E '^(outer|client|visible)' <<<"$window_info" | tr '\n' ' ')" >&2
        echo "$1: and after it: $(probe window | grep -E '^(outer|client|visible)' | tr '\n' ' ')" >&2
        echo "$1: its standard error: $(tr -d '\r' <"$work/stderr" | tail -3 | tr '\n' ' ')" >&2
        kill "$pid"
    fi
    pulse_stop
    capture_check "$1"
}

# --- (1) tarnwell.exe FILE, from the folder.
pulse_start
(cd "$root" && exec wine "$tarnwell_exe" "$name") >"$work/stdout" 2>"$work/stderr" &
pid=$!
if window_wait; then
    plays command-line
else
    fail "command line: no main window within 60 s"
    pulse_stop
fi

# --- (2) the tune dropped on the window of a tarnwell.exe started without one. The
# drop goes to the X window Wine gives the main window inside the virtual desktop.
pulse_start
(cd "$root" && exec wine "$tarnwell_exe") >"$work/stdout" 2>"$work/stderr" &
pid=$!
if window_wait; then
    shot unzipped-before-drop
    no_tune_text unzipped-before-drop || fail "drop: a tune is shown before the drop"
    x_window=
    for _ in $(seq 50); do
        x_window=$(xdotool search --name "^Tarnwell V" | head -1)
        [[ -n $x_window ]] && break
        sleep 0.2
    done
    "$drop" "$x_window" "$root/$name" || fail "drop: the window did not take it"
    plays drop
else
    fail "drop: no main window within 60 s"
    pulse_stop
fi

# --- (3) The console programs of the folder, into a file, against the Linux ones.
"$host/tarnwell-play" --render "$work/linux.wav" "$root/$name" >/dev/null 2>&1 || fail "the Linux render failed"
(cd "$root" && wine "$root/tarnwell-play.exe" --render "$work/windows.wav" "$name") >/dev/null 2>&1 </dev/null ||
    fail "tarnwell-play.exe --render failed"
cmp -s "$work/linux.wav" "$work/windows.wav" || fail "tarnwell-play.exe renders the tune otherwise than Linux"
while IFS='|' read -r what line args; do
    read -ra argv <<<"$args"
    program=${argv[0]}
    (cd "$root" && "$host/$program" "${argv[@]:1}" "$name") >"$work/linux.out" 2>&1
    (cd "$root" && wine "$root/$program.exe" "${argv[@]:1}" "$name") >"$work/windows.raw" 2>"$work/windows.err" </dev/null ||
        fail "$what: exit status $?: $(tr -d '\r' <"$work/windows.err")"
    tr -d '\r' <"$work/windows.raw" >"$work/windows.out"
    grep -qxF "$line" "$work/windows.out" ||
        fail "$what: no line \"$line\" (UTF-8$(printf '%s' "$line" | od -An -tx1 | tr -d '\n')); its title line:$(grep -i '^title' "$work/windows.out" | od -An -tx1 | tr -d '\n')"
    cmp -s "$work/linux.out" "$work/windows.out" ||
        fail "$what: prints $(cat -A "$work/windows.out" | head -c 400), on Linux $(cat -A "$work/linux.out" | head -c 400)"
done <<CASES
tarnwell-play.exe --info|Title:      $title|tarnwell-play --info
zsid.exe info|title: $title|zsid info
CASES
finish
