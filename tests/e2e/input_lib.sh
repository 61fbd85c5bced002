# Shared by the end-to-end scripts that stop a program while it waits for its
# input; sourced, not run. The caller defines fail MESSAGE.
#
# input_blocked PID: waits (60 s at most) until process PID sleeps waiting for its
# input: in poll, or opening or reading a FIFO. False when it ends or never does.
# input_stop SIGNAL WHAT COMMAND...: runs the command in the background (job
# control on, so that SIGINT reaches it as a foreground program's would), waits
# until it waits for its input, sends SIGNAL, and wants it ended by that signal
# (status 128 + its number) at once; its stdout and stderr go to stop.out and
# stop.err in the current folder.

input_blocked() {
    local pid=$1
    for _ in $(seq 6000); do
        case $(cat "/proc/$pid/wchan" 2>/dev/null) in
        do_sys_poll | fifo_open | wait_for_partner | pipe_read | pipe_wait) return 0 ;;
        esac
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.01
    done
    return 1
}

input_stop() {
    local signal=$1 what=$2
    shift 2
    local monitor=$-
    set -m
    "$@" >stop.out 2>stop.err &
    local pid=$!
    [[ $monitor == *m* ]] || set +m
    if ! input_blocked "$pid"; then
        fail "$what: never waited for its input: $(head -c 300 stop.err)"
        kill -s KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    kill -s "$signal" "$pid"
    # The programs end within a fraction of a second; one still there after 10 s
    # is killed (status 137) and counted.
    local want=$((128 + $(kill -l "$signal")))
    for _ in $(seq 1000); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -s KILL "$pid" 2>/dev/null
    wait "$pid"
    local status=$?
    [[ $status == "$want" ]] || fail "$what: SIG$signal while waiting gave status $status, want $want"
}
