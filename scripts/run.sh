#!/usr/bin/env bash
# Installs what is missing, builds the program and zelkavo-admin (not the tests), creates the user's
# database when none of the program's three folders holds one (nor a connection file naming a server
# journal), and starts the program. When nothing changed it starts at once: the packages are checked again
# only after install-deps.sh changed, and the build is then a no-op.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ZELKAVO_BUILD_DIR:-build}"
DEPS_STAMP="$BUILD_DIR/.install-deps.stamp"
if [ ! "$DEPS_STAMP" -nt scripts/install-deps.sh ]; then
    bash scripts/install-deps.sh
    mkdir -p "$BUILD_DIR"
    touch "$DEPS_STAMP"
fi
bash scripts/build.sh zelkavo zelkavo-admin
BIN="$BUILD_DIR/src"

DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
FIRST_DATA_DIR="$(echo "${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" | cut -d: -f1)"
USER_DB="$DATA_HOME/Zelkavo/actsDB.mdb"
has_journal() {
    local dir
    for dir in "$BIN" "$DATA_HOME/Zelkavo" "$FIRST_DATA_DIR/Zelkavo"; do
        if [ -f "$dir/actsDB.mdb" ] || [ -f "$dir/actsDB.pg" ]; then return 0; fi
    done
    return 1
}
if ! has_journal; then
    mkdir -p "$(dirname "$USER_DB")"
    "$BUILD_DIR/tools/zelkavo-admin" db init "$USER_DB"
    echo "Created an empty journal: $USER_DB"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting the program under Xvfb (xvfb-run)." >&2
    exec xvfb-run -a -s "-screen 0 1600x900x24" "$BIN/zelkavo"
fi
exec "$BIN/zelkavo"
