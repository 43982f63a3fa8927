#!/usr/bin/env bash
# The report benchmark. Builds zelkavo-admin and report_bench in an existing build directory, makes a
# demonstration journal in bench/results (kept between runs), and prints report_bench's table: one act
# and the journal to PDF, each against QPdfWriter and QPainter drawing the same pages alone. Timings are
# medians of several runs; nothing here passes or fails on a number.
#
# Usage: bench/report_run.sh [BUILD_DIR]   (default: build/ at the project root)
# Environment: BENCH_ACTS    acts in the demonstration journal (default 10000)
#              BENCH_ROWS    journal sizes to print, comma-separated (default 1000,10000)
#              BENCH_REPEAT  runs of each timed step (default 5)
#              BENCH_CLOCK   "cpu" to time processor time of the working thread instead of wall time
#              BENCH_SEED    seed of the demonstration journal (default 1)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
acts="${BENCH_ACTS:-10000}"
rows="${BENCH_ROWS:-1000,10000}"
repeat="${BENCH_REPEAT:-5}"
seed="${BENCH_SEED:-1}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "report_run.sh: $build is not a configured build directory; configure one first:" >&2
    echo "        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo" >&2
    exit 2
fi
build="$(cd "$build" && pwd)"
cmake --build "$build" --target zelkavo-admin report_bench --parallel 2 >/dev/null
results="$here/results"
mkdir -p "$results"

db="$results/report-acts-$acts-seed-$seed.mdb"
if [ ! -f "$db" ]; then
    echo "making a journal of $acts acts..." >&2
    # A half-made journal is not kept for the next run.
    if ! "$build/tools/zelkavo-admin" db demo "$db" --acts "$acts" --seed "$seed" >/dev/null \
        2>"$results/report-acts-$acts.log"; then
        rm -f "$db"
        echo "report_run.sh: zelkavo-admin db demo failed; see $results/report-acts-$acts.log" >&2
        exit 1
    fi
fi

echo "Report benchmark, $(date +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)"
"$build/bench/report_bench" "$db" --repeat "$repeat" --rows "$rows"
