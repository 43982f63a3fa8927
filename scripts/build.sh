#!/usr/bin/env bash
# Configures and builds the project into build/ (Release-style, warnings on): everything, or only the
# targets named (scripts/build.sh zelkavo zelkavo-admin).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ZELKAVO_BUILD_DIR:-build}"
GENERATOR=()
if command -v ninja >/dev/null 2>&1; then GENERATOR=(-G Ninja); fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
TARGETS=()
for target in "$@"; do TARGETS+=(--target "$target"); done
cmake --build "$BUILD_DIR" "${TARGETS[@]}" --parallel "$(nproc 2>/dev/null || echo 2)"
