# xvfb_own.sh COMMAND [ARGS...]: runs COMMAND on a virtual X server of its own, at
# 1024x768 in 24-bit colour, and returns its status. The server picks a free display
# number itself and writes it to a pipe (-displayfd), so tests started side by side
# never race for the same number as a probe-then-start would. -noreset: by default
# the server resets when its last client leaves, and a program started while it
# resets (a test that ends the player and starts it again) cannot open the display.
set -u
work=$(mktemp -d /tmp/tarnwell-xvfb-XXXXXX)
xvfb_pid=
child=
stop() {
    [[ -n $child ]] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/log" 2>&1 &
xvfb_pid=$!
# On a machine with every core busy the server may take seconds to start.
for ((i = 0; i < 600; ++i)); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
[[ -s $work/display ]] || {
    echo "FAIL: Xvfb did not start: $(head -c 300 "$work/log")" >&2
    exit 1
}
export DISPLAY=:$(head -1 "$work/display")
"$@" &
child=$!
wait "$child"
status=$?
child=
exit "$status"
