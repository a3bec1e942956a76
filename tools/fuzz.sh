#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
#   tools/fuzz.sh               30 minutes per target
#   tools/fuzz.sh SECONDS       that long per target
#   tools/fuzz.sh --smoke       the short run of `make test`: a fixed seed and a fixed number of
#                               inputs, so that it passes or fails alike on every machine
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
if [ "${1:-}" = "--smoke" ]; then
  # A slow machine must not turn into a failure; a hang still shows.
  length=(-seed=1 -runs=10000) timeout=60
else
  length=(-max_total_time="${1:-1800}") timeout=10
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLQUIN_FUZZ=ON \
  -DMARLQUIN_TESTS=OFF -DMARLQUIN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_writers >/dev/null
for target in fuzz_reader fuzz_writers; do
  echo "== $target: ${length[*]}"
  # Known faults first: each input must now pass.
  "$build/tests/fuzz/$target" -timeout="$timeout" tests/fuzz/regressions/* >"$build/$target.regressions.log" 2>&1 || {
    echo "$target fails on a regression input (see $build/$target.regressions.log)"; exit 1; }
  work="$build/corpus-$target"
  [ "${1:-}" = "--smoke" ] && rm -rf "$work"
  mkdir -p "$work"
  log="$build/$target.log"
  status=0
  "$build/tests/fuzz/$target" "${length[@]}" -max_len=65536 -rss_limit_mb=2048 -timeout="$timeout" \
    -dict=tests/fuzz/obj.dict -print_final_stats=1 -artifact_prefix="$build/" "$work" tests/fuzz/seeds \
    >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|artifact' "$log" || true
  [ "$status" -eq 0 ] || { echo "$target found a fault (see $log)"; exit 1; }
done
