#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the text conversions and the chart's arithmetic with libFuzzer:
#   fuzz/run.sh [SECONDS]     build with clang, then fuzz each target SECONDS (default 25)
# The corpus grows in the build folder (FUZZ_BUILD_DIR, default build/fuzz)
# from the seeds in fuzz/seeds; an input that fails is written there as
# crash-<target>-... and the script stops with its reproduction command.
set -euo pipefail
seconds=${1:-25}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
compiler=$(command -v clang++ || command -v clang++-14 || true)
if [[ -z $compiler ]]; then
  echo "fuzz/run.sh: clang++ not found (Debian package clang)" >&2
  exit 1
fi

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build"

# parse_number_fuzz gets inputs long enough to pass the most significant
# digits the reading keeps (11 600).
# The chart's targets must each return within a bound: a layout at once, a
# series store of a few hundred thousand points, computed twice, in seconds.
declare -A max_len=([parse_number_fuzz]=12000 [parse_integer_fuzz]=64 [format_number_fuzz]=8
  [chart_layout_fuzz]=1024 [series_store_fuzz]=256)
declare -A timeout=([parse_number_fuzz]=1200 [parse_integer_fuzz]=1200 [format_number_fuzz]=1200
  [chart_layout_fuzz]=5 [series_store_fuzz]=30)
for target in parse_number_fuzz parse_integer_fuzz format_number_fuzz chart_layout_fuzz \
  series_store_fuzz; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  dict=()
  [[ $target == parse_* ]] && dict=(-dict="$root/fuzz/number.dict")
  log="$build/$target.log"
  if ! "$build/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
      -timeout="${timeout[$target]}" -print_final_stats=1 -artifact_prefix="$build/crash-$target-" "${dict[@]}" \
      "$corpus" "$root/fuzz/seeds/$target" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz/run.sh: $target failed; reproduce with: $build/$target $build/crash-$target-*" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz/run.sh: $target: $runs inputs in ${seconds} s, no failure; corpus $(ls "$corpus" | wc -l) files"
done
