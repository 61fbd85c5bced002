#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) from its seed
# corpus. A crash, leak or time-out is kept in fuzz/regressions/<target>/ so that the
# replay test checks it from then on; inputs that only add coverage go to
# build/fuzz/corpus/<target>/, outside the tree.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/setup.sh --test
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWELL_FUZZ=ON -DTARNWELL_SANITIZE=address -DTARNWELL_GUI=OFF -DTARNWELL_BENCH=OFF \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in build/fuzz/fuzz/fuzz_*; do targets+=("$(basename "$bin" | sed 's/^fuzz_//')"); done
fi
status=0
for t in "${targets[@]}"; do
  work=build/fuzz/corpus/$t
  mkdir -p "$work" "fuzz/regressions/$t"
  seeds=("fuzz/corpus/$t")
  [ "$t" = zsid ] && seeds+=(examples) # our example tunes seed the file path too
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  # Inputs up to 16 KiB; the .sid target's up to the largest .sid the header
  # checks accept, from the first run on (libFuzzer would otherwise grow its
  # limit from the seeds' few hundred bytes only as slowly as coverage stalls).
  size=(-max_len=16384)
  if [ "$t" = sid ]; then
    size=(-max_len=$(($(sed -n 's/^constexpr size_t SID_CHECK_MAX_BYTES = \(.*\);$/\1/p' fuzz/sid_check.h)))
      -len_control=0)
  fi
  echo "== fuzz_$t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "build/fuzz/fuzz/fuzz_$t" "$work" "${seeds[@]}" \
      "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${size[@]}" \
      -artifact_prefix="fuzz/regressions/$t/" -print_final_stats=1 2>"build/fuzz/$t.log"; then
    echo "fuzz_$t found a fault; kept in fuzz/regressions/$t/:"
    ls "fuzz/regressions/$t/"
    tail -40 "build/fuzz/$t.log"
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added)|cov: ' "build/fuzz/$t.log" | tail -3
done
exit $status
