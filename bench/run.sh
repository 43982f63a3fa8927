#!/usr/bin/env bash
# The journal benchmark. Builds zelkavo-admin and journal_bench in an existing build directory, makes
# demonstration journals in bench/results, and prints one table: the time to make each journal, a raw
# read of every act with the sqlite3 shell, and what journal_bench measures (open, sorts, search, peak
# memory). Timings are medians of several runs; nothing here passes or fails on a number. Needs the
# sqlite3 shell, bash, awk and util-linux column.
#
# Usage: bench/run.sh [BUILD_DIR]        (default: build/ at the project root)
# Environment: BENCH_SIZES   journal sizes in acts (default "10000 100000 200000")
#              BENCH_REPEAT  runs of each timed step (default 5)
#              BENCH_CLOCK   "cpu" to time processor time of the working thread instead of wall time
#              BENCH_SEED    seed of the demonstration journals (default 1)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
sizes="${BENCH_SIZES:-10000 100000 200000}"
repeat="${BENCH_REPEAT:-5}"
seed="${BENCH_SEED:-1}"

if ! command -v sqlite3 >/dev/null 2>&1; then
    echo "run.sh: the sqlite3 shell is needed for the raw read (Debian: apt-get install sqlite3)" >&2
    exit 2
fi
# shellcheck source=bench/common.sh
source "$here/common.sh"
build="$(bench_build run.sh "$build" zelkavo-admin journal_bench)"
admin="$build/tools/zelkavo-admin"
bench="$build/bench/journal_bench"
results="$here/results"
mkdir -p "$results"

now_ms() { date +%s%3N; }
# Median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

header=(acts "file MB" "create s" "sqlite3 read ms" "open ms" "sort Patient ms" "again ms" "sort date desc ms"
    "text scan ms" "find ms" "open RSS MB" "peak MB")
rows=()
for n in $sizes; do
    db="$results/acts-$n.mdb"
    rm -f "$db"
    echo "making a journal of $n acts..." >&2
    start=$(now_ms)
    "$admin" db demo "$db" --acts "$n" --seed "$seed" >/dev/null 2>"$results/acts-$n.log"
    create_s=$(awk -v ms=$(($(now_ms) - start)) 'BEGIN { printf "%.1f", ms / 1000 }')
    file_mb=$(awk -v b="$(stat -c %s "$db")" 'BEGIN { printf "%.0f", b / 1048576 }')

    echo "reading it with sqlite3 and timing the journal..." >&2
    raw_ms=$(for _ in $(seq "$repeat"); do
        start=$(now_ms)
        sqlite3 "$db" "SELECT * FROM Acts ORDER BY CreateDate, ID" >/dev/null
        echo $(($(now_ms) - start))
    done | median)

    IFS=$'\t' read -r acts open_ms sort_ms again_ms date_ms scan_ms find_ms rss_mb peak_mb \
        < <("$bench" "$db" --repeat "$repeat" --tsv)
    rows+=("$acts|$file_mb|$create_s|$raw_ms|$open_ms|$sort_ms|$again_ms|$date_ms|$scan_ms|$find_ms|$rss_mb|$peak_mb")
done

echo
echo "Journal benchmark, $(bench_machine)"
echo "Medians of $repeat runs. 'sort Patient' is the first sort on the column, 'again' the reverse order after it;"
echo "'text scan' tests every text column for a surname, 'find' is the journal's find for a text no act holds."
{
    (IFS='|'; echo "${header[*]}")
    for row in "${rows[@]}"; do echo "$row"; done
} | column -t -s '|' -o ' | '
