#!/usr/bin/env bash
# The journal report's memory. Builds zelkavo-admin in an existing build directory, makes demonstration
# journals in bench/results (kept between runs), and writes each as the journal report with
# `zelkavo-admin report journal` under /usr/bin/time -v: the peak resident size and the wall time of each
# size and format, one table, also kept in bench/results/journal-memory.txt. The figures are compared by
# people; nothing here passes or fails on a number. A million acts takes a while and a few GB of disk: leave
# it out of BENCH_SIZES unless that is what is measured. Then the program's preview: report_bench --memory
# lays each journal out with Report::prepare() as the preview does, once with the pages written out to a
# temporary file past 64 (as the program does) and once with every page held in memory (as it did before);
# then shows it in the program's preview window and walks it (the grid of all sheets, fifty sheets one by one,
# the last), and does the same in Qt's print preview widget (a picture of every sheet, as it did before).
#
# Usage: bench/memory_run.sh [BUILD_DIR]   (default: build/ at the project root)
# Environment: BENCH_SIZES    journal sizes in acts (default "10000 100000")
#              BENCH_PREVIEW  0 leaves out the preview's laying out (default 1)
#              BENCH_FORMATS  formats (default "pdf xls")
#              BENCH_SEED     seed of the demonstration journals (default 1)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
sizes="${BENCH_SIZES:-10000 100000}"
formats="${BENCH_FORMATS:-pdf xls}"
seed="${BENCH_SEED:-1}"

if [ ! -x /usr/bin/time ]; then
    echo "memory_run.sh: /usr/bin/time is needed (Debian: apt-get install time)" >&2
    exit 2
fi
# shellcheck source=bench/common.sh
source "$here/common.sh"
build="$(bench_build memory_run.sh "$build" zelkavo-admin report_bench)"
admin="$build/tools/zelkavo-admin"
results="$here/results"
mkdir -p "$results"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

rows=()
for n in $sizes; do
    db="$results/acts-$n.mdb"
    bench_journal memory_run.sh "$admin" "$db" "$n" "$seed"
    for f in $formats; do
        echo "writing the journal of $n acts as $f..." >&2
        /usr/bin/time -v "$admin" report journal --db "$db" --template "$here/../templates/Jurnal.frx" \
            --out "$out/journal.$f" >/dev/null 2>"$out/time.txt"
        peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$out/time.txt")
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$out/time.txt")
        size=$(awk -v b="$(stat -c %s "$out/journal.$f")" 'BEGIN { printf "%.0f", b / 1048576 }')
        rows+=("$n|$f|$peak|$wall|$size")
        rm -f "$out/journal.$f"
    done
done

{
    echo "Journal report memory, $(bench_machine)"
    echo "zelkavo-admin report journal on Jurnal.frx; peak resident size and wall time of the whole command."
    {
        echo "acts|format|peak MB|wall time|file MB"
        for row in "${rows[@]}"; do echo "$row"; done
    } | column -t -s '|' -o ' | '
} | tee "$results/journal-memory.txt"

if [ "${BENCH_PREVIEW:-1}" = 1 ]; then
    {
        echo
        echo "The preview (report_bench --memory): peak resident size through Report::prepare(), then walking the"
        echo "preview window (view) or Qt's print preview widget (qt)."
        for n in $sizes; do
            "$build/bench/report_bench" --memory --rows "$n" --spill-after 2000000000 "$results/acts-$n.mdb"
            for preview in view qt; do
                "$build/bench/report_bench" --memory --rows "$n" --preview "$preview" "$results/acts-$n.mdb" \
                    2>/dev/null
            done
        done
    } | tee -a "$results/journal-memory.txt"
fi
