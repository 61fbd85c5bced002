#!/usr/bin/env bash
# The importer's fidelity on our own .sid tunes (tests/sid, assembled into
# BUILD/tests/sid): each tune and subtune is rendered by the reference player
# (sidplayfp: a 6581, 32000 Hz mono, its reSIDfp emulation, no power-on delay) and,
# imported by `zsid import`, by `tarnwell-play --render`; wav_fidelity (tests/fidelity)
# aligns the two renders and prints env30, box20, chroma and pc. The reference
# player's other emulation (reSID) against reSIDfp gives the ceiling: how close two
# good emulations come on the same tune.
# It fails when an import scores under a floor that only a broken import reaches:
# chroma under 0.9, pc under 0.3 or env30 under 0.4. Imports broken on purpose (every
# frequency a semitone high, voices 2 and 3 muted, frames twice as long) scored
# chroma 0.67-0.91, pc 0.00-0.84 and env30 0.23-0.92, each caught by one floor; box20
# is no floor, a semitone-high import kept 0.91 on it. It also fails when the
# ceiling is low (box20 under 0.9: the measures or the renders are broken). The
# acceptance target is for real tracker-made tunes, not for these.
# Without `zsid import` in the build it measures the ceiling alone and exits 77
# (skipped).
# usage: sid_fidelity.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=15
work=$(mktemp -d /tmp/tarnwell-sid-fidelity-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The reference player reads and writes its configuration file under these: keep
# its defaults, and keep it out of the user's home. It writes the file with its
# defaults when there is none: once, here, before the renders run side by side, so
# that none of them reads a file another is still writing.
export HOME=$work XDG_CONFIG_HOME=$work/config
sidplayfp --help >/dev/null 2>&1
[[ -s $XDG_CONFIG_HOME/sidplayfp/sidplayfp.ini ]] || echo "note: the reference player wrote no configuration file" >&2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

have_import=0
"$build/zsid" --help 2>&1 | grep -q 'zsid import' && have_import=1

# Each row: NAME SID_FILE SUBTUNE.
# name, file, song, and what the import's line must say of the frames (where the
# tune's timing has to be measured) and the loop, if anything.
rows=(
    "hard_restart hard_restart.sid 1 loops from frame 0 (repeats every 192 frames)"
    "gate_restart gate_restart.sid 1"
    "cia_timer cia_timer.sid 1 frames of 9.98 ms (timer, PAL)"
    "filter_sweep filter_sweep.sid 1"
    "pulse_width pulse_width.sid 1"
    "subtunes/1 subtunes.sid 1"
    "subtunes/2 subtunes.sid 2"
    "subtunes/3 subtunes.sid 3"
    "loop loop.sid 1 loops from frame 0 (repeats every 128 frames)"
    "rsid_raster rsid_raster.sid 1 frames of 19.95 ms (screen refresh, PAL), loops from frame 0 (repeats every 128"
    "own_interrupt own_interrupt.sid 1 frames of 9.98 ms (timer, PAL), loops from frame 1 (repeats every 128"
)

# score REFERENCE TEST: "env30 box20 chroma pc lag_ms" of the pair, or nothing.
score() {
    "$build/tests/fidelity/wav_fidelity" "$1" "$2" | awk '{ print $2, $4, $6, $8, $10 }'
}

# render ID SID SUBTUNE: the renders and scores of one row, into $work/ID.*
# (ID.ceiling, ID.import); the failing step's output in $work/ID.err.
render() {
    local id=$1 sid=$build/tests/sid/$2 song=$3 emulation
    for emulation in residfp resid; do
        sidplayfp -q -f32000 -m -mof --delay=0 -t"$seconds" -o"$song" --"$emulation" \
            -w"$work/$id.$emulation.wav" "$sid" </dev/null >"$work/$id.$emulation.log" 2>&1 ||
            { cp "$work/$id.$emulation.log" "$work/$id.err"; return; }
    done
    score "$work/$id.residfp.wav" "$work/$id.resid.wav" >"$work/$id.ceiling"
    ((have_import)) || return
    "$build/zsid" import "$sid" --subtune "$song" --seconds "$seconds" -o "$work/$id.zsid" \
        >"$work/$id.import.log" 2>&1 || { cp "$work/$id.import.log" "$work/$id.err"; return; }
    "$build/tarnwell-play" --render "$work/$id.tarnwell.wav" --seconds "$seconds" "$work/$id.zsid" \
        >"$work/$id.render.log" 2>&1 || { cp "$work/$id.render.log" "$work/$id.err"; return; }
    score "$work/$id.residfp.wav" "$work/$id.tarnwell.wav" >"$work/$id.import"
}

i=0
for row in "${rows[@]}"; do
    read -r name sid song said <<<"$row"
    render "row$i" "$sid" "$song" &
    i=$((i + 1))
done
wait

table_row() { printf '%-14s %7s %7s %7s %7s %8s\n' "$@"; }
print_table() { # TITLE FILE
    echo "$1"
    table_row tune env30 box20 chroma pc lag_ms
    awk '{ printf "%-14s %7.3f %7.3f %7.3f %7.3f %8.1f\n", $1, $2, $3, $4, $5, $6
           for (k = 2; k <= 5; k++) sum[k] += $k; n++ }
         END { if (n) printf "%-14s %7.3f %7.3f %7.3f %7.3f\n", "mean", sum[2] / n, sum[3] / n,
                              sum[4] / n, sum[5] / n }' "$2"
}

: >"$work/ceiling.txt"
: >"$work/import.txt"
i=0
for row in "${rows[@]}"; do
    read -r name sid song said <<<"$row"
    id=row$i
    i=$((i + 1))
    if [[ -e $work/$id.err ]]; then
        fail "$name: $(tail -n 3 "$work/$id.err" | tr '\n' ' ')"
        continue
    fi
    if ((have_import)) && [[ -n $said ]] && ! grep -qF -- "$said" "$work/$id.import.log"; then
        fail "$name: the import does not say '$said': $(head -n 1 "$work/$id.import.log")"
    fi
    ceiling=$(cat "$work/$id.ceiling")
    [[ -n $ceiling ]] || { fail "$name: wav_fidelity failed on the reference renders"; continue; }
    echo "$name $ceiling" >>"$work/ceiling.txt"
    awk '{ exit !($2 < 0.9) }' <<<"$ceiling" && fail "$name: reSID against reSIDfp box20 under 0.9: $ceiling"
    ((have_import)) || continue
    imported=$(cat "$work/$id.import")
    [[ -n $imported ]] || { fail "$name: wav_fidelity failed on the import's render"; continue; }
    echo "$name $imported" >>"$work/import.txt"
    awk '{ exit !($3 < 0.9 || $4 < 0.3 || $1 < 0.4) }' <<<"$imported" &&
        fail "$name: the import scores under the floor (chroma 0.9, pc 0.3, env30 0.4): $imported"
done

print_table "Reference player, reSID against reSIDfp (the ceiling), ${seconds} s:" "$work/ceiling.txt"
if ((have_import)); then
    echo
    print_table "Imported zsid through tarnwell-play against reSIDfp, ${seconds} s:" "$work/import.txt"
fi
if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
if ((!have_import)); then
    echo "SKIP: this build's zsid has no import command; only the ceiling was measured"
    exit 77
fi
echo "sid fidelity: all passed"
