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

if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "export_run.sh: $build is not a configured build directory; configure one first:" >&2
    echo "        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo" >&2
    exit 2
fi
build="$(cd "$build" && pwd)"
cmake --build "$build" --target zelkavo-admin export_bench --parallel 2 >/dev/null
results="$here/results"
mkdir -p "$results"

# The largest size decides how many acts the journal needs.
acts=$(echo "$rows" | tr ',' '\n' | sort -n | tail -1)
db="$results/export-acts-$acts-seed-$seed.mdb"
if [ ! -f "$db" ]; then
    echo "making a journal of $acts acts..." >&2
    if ! "$build/tools/zelkavo-admin" db demo "$db" --acts "$acts" --seed "$seed" >/dev/null \
        2>"$results/export-acts-$acts.log"; then
        rm -f "$db"
        echo "export_run.sh: zelkavo-admin db demo failed; see $results/export-acts-$acts.log" >&2
        exit 1
    fi
fi

echo "Export benchmark, $(date +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)"
"$build/bench/export_bench" "$db" --repeat "$repeat" --rows "$rows" --formats "$formats"
