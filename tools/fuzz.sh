#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
#   tools/fuzz.sh               30 minutes per target
#   tools/fuzz.sh SECONDS       that long per target
#   tools/fuzz.sh --smoke       the short run of `make test`
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
[ "$seconds" = "--smoke" ] && seconds=15
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLQUIN_FUZZ=ON \
  -DMARLQUIN_TESTS=OFF -DMARLQUIN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_writers >/dev/null
for target in fuzz_reader fuzz_writers; do
  work="$build/corpus-$target"
  mkdir -p "$work"
  echo "== $target: $seconds s"
  # Known crashers first: each must now pass.
  if compgen -G "tests/fuzz/regressions/*" >/dev/null; then
    "$build/tests/fuzz/$target" tests/fuzz/regressions/* >/dev/null 2>&1 || {
      echo "$target fails on a regression input"; exit 1; }
  fi
  log="$build/$target.log"
  status=0
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -dict=tests/fuzz/obj.dict -print_final_stats=1 -artifact_prefix="$build/" "$work" tests/fuzz/seeds \
    >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|artifact' "$log" || true
  [ "$status" -eq 0 ] || { echo "$target found a fault (see $log)"; exit 1; }
done
