# Shared by the end-to-end scripts of tarnwell-play; sourced, not run.
#
# play_lib_init BUILD_DIR NAME: sets build, play (the program), check (the capture
# helper), work (a fresh folder, removed at exit) and goes into work.
# fail MESSAGE: counts a failure. play_lib_finish: the summary and exit status.
# expect STATUS WHAT COMMAND...: runs the command (60 s at most), its output in
# out and err, and wants that exit status.
# wait_exit PID SECONDS: waits for a background job; sets exit_status to its
# status, or to "timeout" after killing it.
# capture_check CAPTURE MIN_SECONDS FILE [SEGMENT [RENDER_OPTION...]]: what SDL's
# disk driver captured (its SEGMENT-th stretch of sound after a pause, default 0)
# must be the offline render of FILE with RENDER_OPTIONs (default --seconds
# MIN_SECONDS + 8; tests/e2e/play_capture_check.cpp says what may come before and
# after), with at least MIN_SECONDS of tune in it.
# pty_start, pty_end, wait_for, terminal_restored and linear: the player on a
# pseudo-terminal of its own, with the keys typed into it (see each below).
# capture_whole CAPTURE TUNE_AND_OPTIONS...: tunes played to their ends, one after
# another: each argument is a tune with its render options, as one word ("tune.zsid
# --seconds 5"); the capture must hold their renders joined, whole, then silence.

play_lib_init() {
    build=$(cd "$1" && pwd)
    play=$build/tarnwell-play
    check=$build/tests/play_capture_check
    work=$(mktemp -d "/tmp/$2-XXXXXX")
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
    failures=0
    script_name=$2
    cd "$work" || exit 1
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expect() {
    local want=$1 what=$2
    shift 2
    timeout 60 "$@" >out 2>err
    local status=$?
    [[ $status == "$want" ]] || fail "$what: exit status $status, want $want; stderr: $(cat err)"
}

wait_exit() {
    local pid=$1 tries=$(($2 * 100))
    exit_status=timeout
    for _ in $(seq "$tries"); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            exit_status=$?
            return
        fi
        sleep 0.01
    done
    kill -s KILL "$pid"
    wait "$pid"
}

capture_check() {
    local capture=$1 min_seconds=$2 tune=$3 segment=${4:-0}
    shift 4 2>/dev/null || shift $#
    (($#)) || set -- --seconds $((min_seconds + 8))
    rm -f capture-render.wav
    if ! timeout 60 "$play" -q --render capture-render.wav "$@" "$tune" 2>render-err; then
        fail "offline render of $tune: $(cat render-err)"
        return
    fi
    "$check" compare "$capture" capture-render.wav $((min_seconds * 64000)) "$segment" ||
        fail "the capture of $tune (segment $segment, $*) is not its render"
}

capture_whole() {
    local capture=$1 k=0 renders=()
    shift
    for tune_and_options in "$@"; do
        k=$((k + 1))
        # shellcheck disable=SC2086
        if ! timeout 60 "$play" -q --render "whole-$k.wav" --force $tune_and_options 2>render-err; then
            fail "offline render of $tune_and_options: $(cat render-err)"
            return
        fi
        renders+=("whole-$k.wav")
    done
    "$check" whole "$capture" "${renders[@]}" ||
        fail "the capture ($*) is not the renders whole, one after another"
}

play_lib_finish() {
    if ((failures)); then
        echo "$script_name: $failures failure(s)" >&2
        exit 1
    fi
    echo "$script_name: all checks passed"
}

# pty_start NAME COMMAND [DRIVER]: runs the bash command line COMMAND on a terminal
# of its own (SDL driver DRIVER, default dummy); what it shows goes to NAME.screen,
# and bytes written to fd 3 are typed.
pty_start() {
    rm -f "$1.keys"
    mkfifo "$1.keys"
    # Started in the background, script would ignore Ctrl+C's SIGINT, and so would
    # the shell and the player on its terminal: default it, as a terminal's shell has.
    SHELL=/bin/bash SDL_AUDIODRIVER=${3:-dummy} SDL_DISKAUDIOFILE="$work/$1.raw" \
        env --default-signal=INT script -q -e -c "$2" /dev/null <"$1.keys" >"$1.screen" 2>&1 &
    pty_pid=$!
    exec 3>"$1.keys"
}

# pty_end NAME: waits (15 s at most) for the terminal's command to end, then
# closes the keys.
pty_end() {
    wait_exit "$pty_pid" 15
    exec 3>&-
    [[ $exit_status == 0 ]] || fail "$1: script ended with $exit_status: $(cat -A "$1.screen")"
}

# wait_for PATTERN FILE [COUNT]: waits (15 s at most) until an extended regular
# expression matches COUNT (default 1) lines of FILE; then true.
wait_for() {
    local count=${3:-1} found
    for _ in $(seq 1500); do
        found=$(grep -a -c -E -- "$1" "$2" 2>/dev/null)
        ((${found:-0} >= count)) && return 0
        sleep 0.01
    done
    fail "not $count of '$1' in $2 after 15 s: $(cat -A "$2" 2>/dev/null | tail -c 2000)"
    return 1
}

# The command line's end in every session: the status, then the terminal's
# settings as the player left them.
after='; echo "status=$?"; stty -a'

# terminal_restored NAME: line editing and echo are on again.
terminal_restored() {
    local settings
    settings=$(tr -s ' \r\n' '\n\n\n' <"$1.screen")
    grep -qx icanon <<<"$settings" && grep -qx echo <<<"$settings" ||
        fail "$1: terminal settings not restored: $(grep -a -E 'icanon|echo' "$1.screen")"
}

# linear LINE: the linear frame of a "--loops inf" status line "m:ss frame F/90
# loop L": frames 0 .. 89, then loop L plays frames 30 .. 89 once more.
linear() {
    local f l
    f=$(sed -E 's/.* frame ([0-9]+)\/90.*/\1/' <<<"$1")
    l=$(sed -E 's/.* loop ([0-9]+).*/\1/' <<<"$1")
    if ((l == 0)); then echo "$f"; else echo $((90 + (l - 1) * 60 + f - 30)); fi
}
