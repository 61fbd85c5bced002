#!/usr/bin/env bash
# A .sid named on the desktop player's command line plays while it is imported,
# under openbox and twm: SDL's disk driver captures what was played, and from the
# tune's first frame on the capture is sample for sample the render of the zsid
# that zsid import writes for the same song and length. gates.sid is recorded for
# 40 s and heard for 8, across its loop of 256 calls (whose repeats differ from
# the first pass): its import ends while it plays, and the whole tune is taken
# over; counter.sid is recorded for 3 minutes and heard for 4, its import still
# running when the window closes. Then Stop while an hour is being imported: the
# import's thread ("sid import") has gone soon after, and so has a second one's
# after a new tune is dropped on the window while it runs.
# usage: desktop_sid_stream.sh BUILD_DIR SOURCE_DIR
export SDL_AUDIODRIVER=disk
source "$(dirname "$0")/desktop_lib.sh"
close_request=$build/tests/window_close_request
drop=$build/tests/window_drop_file

"$build/tests/sid_fixture_write" "$work" >/dev/null || { fail "sid_fixture_write"; finish; }
sum() { md5sum "$work/$1" | cut -d' ' -f1; }
printf '[Database]\n%s=0:40\n%s=3:00\n' "$(sum gates.sid)" "$(sum counter.sid)" >"$work/lengths.md5"
printf '[Database]\n%s=60:00\n' "$(sum counter.sid)" >"$work/hour.md5"
tune_make "$work/short.csv" "$work/short.zsid" 50

# importing: the player has a thread that imports a .sid.
importing() { grep -q -x "sid import" /proc/"$pid"/task/*/comm 2>/dev/null; }
# import_gone WHAT: the import's thread ends within 2 s (it asks to stop about
# once a millisecond of its work; an hour's import would run for a minute).
import_gone() {
    for ((k = 0; k < 200; ++k)); do
        importing || return 0
        sleep 0.01
    done
    fail "$wm: $1: the import still runs 2 s later"
}

# FILE | seconds heard
cases=("gates.sid|8" "counter.sid|4")
for case in "${cases[@]}"; do
    IFS='|' read -r file seconds <<<"$case"
    name=${file%.sid}
    "$build/zsid" import "$work/$file" --songlengths "$work/lengths.md5" -o "$work/$name.zsid" >/dev/null ||
        { fail "zsid import $file"; finish; }
    "$build/tarnwell-play" -q --render "$work/$name.wav" --seconds $((seconds + 4)) "$work/$name.zsid" ||
        { fail "tarnwell-play --render $name.zsid"; finish; }
done
for manager in ${TEST_WMS:-openbox twm}; do
    wm_start "$manager"
    for case in "${cases[@]}"; do
        IFS='|' read -r file seconds <<<"$case"
        name=${file%.sid}
        export SDL_DISKAUDIOFILE=$work/capture-$name.raw
        rm -f "$SDL_DISKAUDIOFILE"
        tarnwell_start --songlengths "$work/lengths.md5" "$work/$file"
        # Three minutes take seconds to import: the sound has started meanwhile.
        if [[ $file == counter.sid ]]; then
            for ((k = 0; k < 200; ++k)); do
                [[ $(tr -d '\0' <"$SDL_DISKAUDIOFILE" | head -c 1 | wc -c) == 1 ]] && break
                sleep 0.05
            done
            importing || fail "$wm: $file: the sound started once the import had ended"
        fi
        sleep $((seconds + 1))
        "$close_request" "$window"
        tarnwell_wait_exit 5
        [[ $status == 0 ]] || fail "$wm: $file: the close box while playing: exit status $status, want 0"
        grep -v -e 'CRITICAL: You are using the SDL disk' -e 'CRITICAL:  Writing to file' "$work/stderr" >"$work/errors"
        [[ -s $work/errors ]] && fail "$wm: $file: the player reported: $(cat "$work/errors")"
        "$build/tests/play_capture_check" compare "$SDL_DISKAUDIOFILE" "$work/$name.wav" $((seconds * 64000 - 64000)) \
            >"$work/check-$wm-$name" 2>&1 || fail "$wm: $file: the captured sound is not zsid import's tune: $(cat "$work/check-$wm-$name")"
    done

    # Stop while an hour is being imported, and a drop of another tune meanwhile.
    export SDL_AUDIODRIVER=dummy
    tarnwell_start --songlengths "$work/hour.md5" "$work/counter.sid"
    shot stop
    menu_height_find "$work/stop.png"
    for ((k = 0; k < 100; ++k)); do importing && break; sleep 0.1; done
    importing || fail "$wm: no import runs while an hour of counter.sid plays"
    sleep 1
    click_button 1 # Stop
    import_gone "Stop"
    click_button 0 # Play: the import again
    for ((k = 0; k < 100; ++k)); do importing && break; sleep 0.1; done
    importing || fail "$wm: Play after Stop: no import runs"
    "$drop" "$window" "$work/short.zsid" || fail "$wm: the drop was not taken"
    import_gone "a zsid tune dropped"
    "$close_request" "$window"
    tarnwell_wait_exit 5
    [[ $status == 0 ]] || fail "$wm: the close box: exit status $status, want 0"
    export SDL_AUDIODRIVER=disk
    wm_stop
done
finish
