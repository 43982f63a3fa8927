#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Quick when everything is already there: apt is only called for what is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
    qt6-serialport-dev libqt6serialport6 qt6-svg-dev
    libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev
    libgl-dev libxkbcommon-dev
    qt6-qpa-plugins qt6-translations-l10n
    sqlite3
    libpq-dev postgresql-15
    xvfb xauth openbox xdotool libxcb1-dev
    fonts-dejavu-core fonts-liberation
    poppler-utils
    libzint-dev zbar-tools
    libreoffice-writer-nogui libreoffice-calc-nogui python3-xlrd
    chromium
    cups cups-client cups-bsd printer-driver-cups-pdf libcups2-dev
    imagemagick
    time
    desktop-file-utils appstream groff-base man-db
    socat
    dpkg-dev rpm lintian
    mdbtools mdbtools-dev
)

# The fuzz targets need clang and the libFuzzer runtime as well; they are not part of the build or the
# tests, so they are installed only when asked for: ZELKAVO_FUZZ=1 bash scripts/install-deps.sh
if [ "${ZELKAVO_FUZZ:-0}" = "1" ]; then
    PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq || true
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
