#!/usr/bin/env bash
# The journal on both engines side by side: one demonstration journal as an SQLite file and the same
# journal copied to a PostgreSQL server database (zelkavo-admin db copy), each opened, sorted and searched
# by journal_bench. Prints one table; nothing here passes or fails on a number.
#
# Usage: bench/engines.sh [BUILD_DIR]    (default: build/ at the project root)
# Environment: BENCH_SIZES   journal sizes in acts (default "100000")
#              BENCH_SEED    seed of a demonstration journal made here (default 1)
#              BENCH_REPEAT  runs of each timed step (default 5)
#              BENCH_PG      libpq key=value parameters of a server database where the role may create
#                            databases (default: a server of its own, started by scripts/test-services.sh)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
sizes="${BENCH_SIZES:-100000}"
repeat="${BENCH_REPEAT:-5}"

# shellcheck source=bench/common.sh
source "$here/common.sh"
build="$(bench_build engines.sh "$build" zelkavo-admin journal_bench)"
admin="$build/tools/zelkavo-admin"
bench="$build/bench/journal_bench"
results="$here/results"
mkdir -p "$results"

pg="${BENCH_PG:-}"
if [ -z "$pg" ]; then
    # shellcheck disable=SC1091
    source "$here/../scripts/test-services.sh" >/dev/null
    trap zelkavo_stop_postgres EXIT
    pg="${ZELKAVO_TEST_PG:-}"
fi
if [ -z "$pg" ]; then
    echo "engines.sh: no PostgreSQL server (set BENCH_PG or install postgresql-15)" >&2
    exit 2
fi
command -v psql >/dev/null || { echo "engines.sh: psql is needed" >&2; exit 2; }

now_ms() { date +%s%3N; }
header=(engine acts "load s" "open ms" "sort Patient ms" "again ms" "sort date desc ms" "text scan ms" "find ms"
    "open RSS MB" "peak MB")
rows=()
for n in $sizes; do
    db="$results/acts-$n.mdb"
    bench_journal engines.sh "$admin" "$db" "$n" "${BENCH_SEED:-1}"
    PGOPTIONS="-c client_min_messages=warning" psql "$pg" -q -v ON_ERROR_STOP=1 -c "DROP DATABASE IF EXISTS zelkavo_bench_$n" -c "CREATE DATABASE zelkavo_bench_$n" >/dev/null
    target="$pg dbname=zelkavo_bench_$n"
    echo "copying it to the server..." >&2
    start=$(now_ms)
    "$admin" db copy "$db" "$target" >/dev/null
    load_s=$(awk -v ms=$(($(now_ms) - start)) 'BEGIN { printf "%.1f", ms / 1000 }')
    psql "$target" -q -c "VACUUM ANALYZE Acts" >/dev/null

    for engine in SQLite PostgreSQL; do
        what="$db"
        load="-"
        if [ "$engine" = PostgreSQL ]; then what="$target"; load="$load_s"; fi
        echo "timing the journal on $engine..." >&2
        IFS=$'\t' read -r acts open_ms sort_ms again_ms date_ms scan_ms find_ms rss_mb peak_mb \
            < <("$bench" "$what" --repeat "$repeat" --tsv)
        rows+=("$engine|$acts|$load|$open_ms|$sort_ms|$again_ms|$date_ms|$scan_ms|$find_ms|$rss_mb|$peak_mb")
    done
    psql "$pg" -q -c "DROP DATABASE IF EXISTS zelkavo_bench_$n" >/dev/null
done

echo
echo "Journal on both engines, $(bench_machine)"
echo "Medians of $repeat runs; 'load' is zelkavo-admin db copy from the file to the server."
{
    (IFS='|'; echo "${header[*]}")
    for row in "${rows[@]}"; do echo "$row"; done
} | column -t -s '|' -o ' | '
