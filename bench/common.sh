# Shared by the benchmark scripts (sourced, not run).

# bench_build NAME BUILD_DIR TARGET...: checks that BUILD_DIR is a configured build directory, builds the
# targets there and prints its absolute path; ends the script when it is not configured.
bench_build() {
    local name="$1" build="$2"
    shift 2
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "$name: $build is not a configured build directory; configure one first:" >&2
        echo "        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo" >&2
        exit 2
    fi
    build="$(cd "$build" && pwd)"
    cmake --build "$build" --target "$@" --parallel 2 >/dev/null
    echo "$build"
}

# bench_journal NAME ADMIN DB ACTS SEED: makes the demonstration journal DB of ACTS acts unless it is
# there already (kept between runs); a half-made one is not kept. zelkavo-admin's messages go to DB.log.
bench_journal() {
    local name="$1" admin="$2" db="$3" acts="$4" seed="$5"
    [ -f "$db" ] && return 0
    echo "making a journal of $acts acts..." >&2
    if ! "$admin" db demo "$db" --acts "$acts" --seed "$seed" >/dev/null 2>"$db.log"; then
        rm -f "$db"
        echo "$name: zelkavo-admin db demo failed; see $db.log" >&2
        exit 1
    fi
}

# The machine a table was measured on: the day, the cores and the processor.
bench_machine() {
    echo "$(date +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)"
}
