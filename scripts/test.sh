#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests use and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${ZELKAVO_BUILD_DIR:-build}"
if [ -x scripts/test-services.sh ]; then
    # shellcheck disable=SC1091
    source scripts/test-services.sh
    trap zelkavo_stop_postgres EXIT
fi
cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 "$@"
