#!/usr/bin/env bash
# Builds the release packages into dist/: zelkavo_<version>_<arch>.deb and the .rpm, both by CPack from
# a Release build of its own (build-package/) that builds only what is installed (no tests). Install the
# .deb with: apt-get install ./dist/zelkavo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${ZELKAVO_PACKAGE_BUILD_DIR:-build-package}"
GENERATOR=()
if command -v ninja >/dev/null 2>&1; then GENERATOR=(-G Ninja); fi
# The distribution's hardening flags (fortified functions, read-only relocations bound at start) where
# dpkg-buildflags gives them.
FLAGS=()
if command -v dpkg-buildflags >/dev/null 2>&1; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    FLAGS=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${FLAGS[@]}"
cmake --build "$BUILD_DIR" --target zelkavo_installed --parallel "$(nproc 2>/dev/null || echo 2)"
DIST="$PWD/dist"
mkdir -p "$DIST"
(cd "$BUILD_DIR" && cpack -B "$DIST/cpack")
# CPack leaves its work folders beside the packages; only the packages stay in dist/.
find dist/cpack -maxdepth 1 -type f \( -name '*.deb' -o -name '*.rpm' \) -exec mv -f {} dist/ \;
rm -rf dist/cpack
ls -l dist/
