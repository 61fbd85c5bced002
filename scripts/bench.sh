#!/usr/bin/env bash
# The performance figures, as one table: builds a Release tree (build/release), runs
# the benchmarks behind each figure (the single-threaded ones pinned to one core)
# and the terminal player through SDL's dummy audio driver, and prints the table
# that docs/PERFORMANCE.md records. Each benchmark figure is the median of five runs.
#
#   bash scripts/bench.sh
#   BENCH_CPU=N      the core for the one-core figures (default: the last one allowed)
#   BENCH_SECONDS=S  how long tarnwell-play plays for its CPU figure (default: 20)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
dir=build/release
bash scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DTARNWELL_GUI=OFF -DBUILD_TESTING=OFF

cpu=${BENCH_CPU:-$(taskset -cp $$ | sed 's/.*: //' | tr ',-' '\n\n' | tail -1)}
seconds=${BENCH_SECONDS:-20}
bench=$dir/bench/tarnwell_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

echo "Running the one-core benchmarks on core $cpu ..." >&2
if ! taskset -c "$cpu" "$bench" "${runs[@]}" \
    --benchmark_filter='^BM_(render_demo_tune|capi_render_demo_tune/640|render_worst_case|render_busy|tables_init|load_one_hour_from_memory|load_one_hour_from_file)$' \
    >"$work/one_core.json"; then
  echo "bench.sh: the one-core benchmarks failed" >&2
  exit 1
fi
echo "Running the Play benchmark ..." >&2
if ! "$bench" "${runs[@]}" --benchmark_filter='^BM_player_play_to_first_frame' >"$work/play.json"; then
  echo "bench.sh: the Play benchmark failed" >&2
  exit 1
fi

echo "Running the seek benchmarks ..." >&2
if ! "$bench" "${runs[@]}" --benchmark_filter='^BM_seek_' >"$work/seek.json"; then
  echo "bench.sh: the seek benchmarks failed" >&2
  exit 1
fi

# The CPU time of one tarnwell-play run, "user system" in seconds: times, run in a
# subshell whose only child is the player, without a fork of its own (a pipe or a
# command substitution would start a process with no children yet).
echo "Playing examples/demo.zsid for $seconds s through SDL's dummy driver ..." >&2
if ! (SDL_AUDIODRIVER=dummy "$dir/tarnwell-play" --seconds "$seconds" examples/demo.zsid >/dev/null &&
      times >"$work/times"); then
  echo "bench.sh: tarnwell-play could not play examples/demo.zsid through SDL's dummy driver" >&2
  exit 1
fi
cpu_times=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); print 60 * u[1] + u[2], 60 * s[1] + s[2] }' "$work/times")
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# field FILE BENCHMARK KEY: KEY of BENCHMARK's median in a Google Benchmark JSON file.
field() {
  local value
  value=$(awk -v want="$2_median" -v key="\"$3\":" '
    $1 == "\"name\":" { name = $2; gsub(/[",]/, "", name) }
    name == want && $1 == key { v = $2; gsub(/,/, "", v); print v; exit }' "$1")
  if [ -z "$value" ]; then
    echo "bench.sh: no $3 for $2 in $(basename "$1")" >&2
    return 1
  fi
  echo "$value"
}
one=$work/one_core.json
play=$work/play.json
# Plain assignments, so that a missing figure stops the script (set -e).
demo_ns=$(field "$one" BM_render_demo_tune ns_per_sample)
demo_x=$(field "$one" BM_render_demo_tune x_realtime)
capi_ns=$(field "$one" BM_capi_render_demo_tune/640 ns_per_sample)
capi_x=$(field "$one" BM_capi_render_demo_tune/640 x_realtime)
worst_ns=$(field "$one" BM_render_worst_case ns_per_sample)
worst_x=$(field "$one" BM_render_worst_case x_realtime)
busy_ns=$(field "$one" BM_render_busy ns_per_sample)
busy_x=$(field "$one" BM_render_busy x_realtime)
tables_us=$(field "$one" BM_tables_init real_time)
load_ms=$(field "$one" BM_load_one_hour_from_memory real_time)
load_kb=$(field "$one" BM_load_one_hour_from_memory file_kb)
load_file_ms=$(field "$one" BM_load_one_hour_from_file real_time)
first_us=$(field "$play" BM_player_play_to_first_frame/manual_time real_time)
play_us=$(field "$play" BM_player_play_to_first_frame/manual_time play_us)
seek=$work/seek.json
seek_random_ms=$(field "$seek" BM_seek_playback_one_hour/worst:0 real_time)
seek_worst_ms=$(field "$seek" BM_seek_playback_one_hour/worst:1 real_time)
seek_table_ms=$(field "$seek" BM_seek_table_one_hour/worst:1 real_time)
seek_build_ms=$(field "$seek" BM_seek_table_build_one_hour real_time)
seek_build_kb=$(field "$seek" BM_seek_table_build_one_hour table_kb)

# render NS X: ns_per_sample comes in seconds per sample.
render() {
  awk -v ns="$1" -v x="$2" 'BEGIN { printf "%.1f ns per sample, %.0fx realtime", ns * 1e9, x }'
}

model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
echo
echo "Machine: $model, $(nproc) CPUs, $memory; load average $load_before before, $load_after after."
echo
echo "| figure | measured |"
echo "|---|---|"
echo "| engine_render_frame, demo tune (examples/demo.zsid), one core | $(render "$demo_ns" "$demo_x") |"
echo "| tarnwell_tune_render (the C interface of libtarnwell), demo tune, 640 samples a call, one core | $(render "$capi_ns" "$capi_x"), $(awk -v c="$capi_ns" -v e="$demo_ns" 'BEGIN { printf "%+.1f%%", (c / e - 1) * 100 }') against engine_render_frame |"
echo "| engine_render_frame, worst case (three noise voices at 0xFFFF, band-pass, samples at period 1), one core | $(render "$worst_ns" "$worst_x") |"
echo "| engine_render_frame, busy fixture tune, one core | $(render "$busy_ns" "$busy_x") |"
echo "| tables_init, one core | $(awk -v t="$tables_us" 'BEGIN { printf "%.0f µs", t }') |"
echo "| load a one-hour tune (180000 frames, 5.8 MB image) from memory: inflate and parse, one core | $(awk -v t="$load_ms" -v kb="$load_kb" 'BEGIN { printf "%.1f ms (a %.0f kB file)", t, kb }') |"
echo "| load the same tune from its file: read, inflate and parse, one core | $(awk -v t="$load_file_ms" 'BEGIN { printf "%.1f ms", t }') |"
echo "| player_play to the first frame in the buffer (test buffer, demo tune) | $(awk -v t="$first_us" -v p="$play_us" 'BEGIN { printf "%.2f ms (player_play itself %.2f ms)", t / 1000, p / 1000 }') |"
echo "| tarnwell-play seek in a one-hour tune, whole key press (thread ended, snapshot, ring refilled, new thread; test buffer) | $(awk -v r="$seek_random_ms" -v w="$seek_worst_ms" 'BEGIN { printf "%.2f ms to random points, %.2f ms to the frame before a snapshot", r, w }') |"
echo "| the snapshot restore and render alone, worst case (49 frames) | $(awk -v t="$seek_table_ms" 'BEGIN { printf "%.2f ms", t }') |"
echo "| building the seek table of the one-hour tune (while it plays), and its size | $(awk -v t="$seek_build_ms" -v kb="$seek_build_kb" 'BEGIN { printf "%.0f ms, %.0f kB", t, kb }') |"
echo "| tarnwell-play CPU time per minute of playing (SDL dummy driver, demo tune, $seconds s run) | $(awk -v c="$cpu_times" -v s="$seconds" 'BEGIN { split(c, t, " "); total = t[1] + t[2]; printf "%.2f s per minute (user %.2f s, system %.2f s): %.2f%% of one core", total * 60 / s, t[1] * 60 / s, t[2] * 60 / s, total * 100 / s }') |"
