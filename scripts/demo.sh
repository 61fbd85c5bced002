#!/usr/bin/env bash
# The main job: install what is missing, build, and play the bundled demo tune.
#
# On a terminal the player is interactive and the demo loops until q (space pauses,
# the arrows seek); otherwise it plays the tune once through and ends. Where no
# sound device can be opened (tarnwell-play's exit status 3), the demo is written to
# build/demo.wav instead: one pass and one more of its looped part, faded out over
# 5 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The programs alone: no tests, benchmarks or fuzzers to wait for.
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTARNWELL_BENCH=OFF
echo "Built under build/."

play=build/tarnwell-play
demo=examples/demo.zsid
wav=build/demo.wav

if [[ -t 0 ]]; then
    arguments=(--loops inf "$demo")
else
    # One pass, the player's own length: nothing is read out of the tune here, so
    # no string of the tune can pose as its length.
    arguments=("$demo")
fi

status=0
"$play" "${arguments[@]}" || status=$?
case $status in
0) ;;
3)
    echo "No sound output on this machine: rendering the demo to a WAV file instead."
    "$play" --render "$wav" --loops 1 --fade 5 --force "$demo"
    echo "The demo is in $PWD/$wav (16-bit mono, 32000 Hz)."
    ;;
*)
    echo "demo.sh: tarnwell-play ended with status $status" >&2
    exit "$status"
    ;;
esac
