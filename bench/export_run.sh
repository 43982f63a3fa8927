#!/usr/bin/env bash
# The export benchmark. Builds zelkavo-admin and export_bench in an existing build directory, makes a
# demonstration journal in bench/results (kept between runs), and prints export_bench's table: the journal
# report of the first 1,000 and 10,000 acts laid out and written as PDF, XLS, RTF and HTML, with the file's
# size and the peak memory of each run. Timings are medians; nothing here passes or fails on a number.
#
# Usage: bench/export_run.sh [BUILD_DIR]   (default: build/ at the project root)
# Environment: BENCH_ROWS     journal sizes, comma-separated (default 1000,10000)
#              BENCH_FORMATS  formats, comma-separated (default pdf,xls,rtf,html)
#              BENCH_REPEAT   runs of each case (default 3)
#              BENCH_SEED     seed of the demonstration journal (default 1)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
rows="${BENCH_ROWS:-1000,10000}"
formats="${BENCH_FORMATS:-pdf,xls,rtf,html}"
repeat="${BENCH_REPEAT:-3}"
seed="${BENCH_SEED:-1}"

# shellcheck source=bench/common.sh
source "$here/common.sh"
build="$(bench_build export_run.sh "$build" zelkavo-admin export_bench)"
results="$here/results"
mkdir -p "$results"

# The largest size decides how many acts the journal needs.
acts=$(echo "$rows" | tr ',' '\n' | sort -n | tail -1)
db="$results/export-acts-$acts-seed-$seed.mdb"
bench_journal export_run.sh "$build/tools/zelkavo-admin" "$db" "$acts" "$seed"

echo "Export benchmark, $(bench_machine)"
"$build/bench/export_bench" "$db" --repeat "$repeat" --rows "$rows" --formats "$formats"
