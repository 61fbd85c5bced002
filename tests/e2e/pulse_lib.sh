# A private PulseAudio server for the tests of a lost sound device; sourced, not
# run. The sound goes to a null sink; SDL is pointed at the server alone.
#
# pulse_up DIR: starts a server with its socket in DIR (the same socket each time,
# so that a server started again is the same device to a client) and waits until
# it answers; exports PULSE_SERVER and SDL_AUDIODRIVER=pulseaudio.
# pulse_down: kills it (a sound server that dies) and waits until it has gone.

pulse_pid=

pulse_up() {
    local dir=$1
    mkdir -p "$dir"
    export PULSE_SERVER=unix:$dir/native SDL_AUDIODRIVER=pulseaudio
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        -L module-null-sink -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        >>"$dir/server.log" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "FAIL: the private sound server did not start: $(tail -3 "$dir/server.log")" >&2
    return 1
}

pulse_down() {
    [[ -n $pulse_pid ]] || return 0
    kill -KILL "$pulse_pid" 2>/dev/null
    wait "$pulse_pid" 2>/dev/null
    pulse_pid=
}
