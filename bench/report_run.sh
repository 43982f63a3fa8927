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

# shellcheck source=bench/common.sh
source "$here/common.sh"
build="$(bench_build report_run.sh "$build" zelkavo-admin report_bench)"
results="$here/results"
mkdir -p "$results"

db="$results/report-acts-$acts-seed-$seed.mdb"
bench_journal report_run.sh "$build/tools/zelkavo-admin" "$db" "$acts" "$seed"

echo "Report benchmark, $(bench_machine)"
"$build/bench/report_bench" "$db" --repeat "$repeat" --rows "$rows"
