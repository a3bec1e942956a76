#!/bin/sh
# Runs the whole suite again and again, to show that it passes however fast, slow or busy the
# machine is: RUNS times `ctest -j JOBS` in a build folder, with every core kept busy meanwhile by
# stress-ng (--load) or on an idle machine. Each run's output is kept in BUILD_DIR/test-loop/.
#   tools/test-loop.sh [--load] [--runs N] [--jobs N] [BUILD_DIR]    (default: 20 runs, all cores, build)
# Ends with "K of N runs passed" and fails when one did not.
set -eu
load=false runs=20 jobs=$(nproc) build=build
while [ $# -gt 0 ]; do
    case $1 in
    --load) load=true ;;
    --runs) runs=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -*) echo "usage: $0 [--load] [--runs N] [--jobs N] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$1 ;;
    esac
    shift
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build is no build folder with tests" >&2; exit 2; }
logs=$build/test-loop
mkdir -p "$logs"

stress=""
stop_stress() { [ -z "$stress" ] || { kill -TERM "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true; }; }
trap stop_stress EXIT
trap 'exit 130' INT TERM
if $load; then
    command -v stress-ng >/dev/null || { echo "stress-ng is missing: tools/install-deps.sh installs it" >&2; exit 2; }
    stress-ng --cpu "$(nproc)" --quiet &
    stress=$!
fi

passed=0
for run in $(seq "$runs"); do
    log=$logs/run-$run.log
    start=$(date +%s)
    if (cd "$build" && ctest --output-on-failure -j "$jobs") >"$log" 2>&1; then
        passed=$((passed + 1))
        verdict=passed
    else
        verdict="FAILED: $(grep -E '^[[:space:]]*[0-9]+ - ' "$log" | sed 's/^[[:space:]]*[0-9]* - //' | tr '\n' ' ')"
    fi
    echo "run $run of $runs ($($load && echo loaded || echo idle), $(($(date +%s) - start)) s): $verdict"
done
echo "$passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
