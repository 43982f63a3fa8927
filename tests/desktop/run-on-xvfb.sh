#!/bin/sh
# Runs one test program on a desktop of its own: a virtual X server on a free display with the openbox
# window manager, both started here and stopped again when the program ends. The tests of this folder
# look at what only a window manager decides (which window is active, which lies in front), so they
# need neither the machine's own desktop nor a display at all.
#
#   run-on-xvfb.sh PROGRAM [ARGUMENTS...]
set -u

for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run-on-xvfb.sh: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

scratch=$(mktemp -d) || exit 1
server=
manager=
stop() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$scratch"
}
trap 'stop; exit 1' INT TERM HUP

# The server picks a free display and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
tries=0
until [ -s "$scratch/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "run-on-xvfb.sh: the X server did not start" >&2
        cat "$scratch/xvfb.log" >&2
        stop
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY

# openbox runs the start-up command once it manages the screen.
mkdir -p "$scratch/home"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
    openbox --sm-disable --startup "touch $scratch/managing" >"$scratch/openbox.log" 2>&1 &
manager=$!
tries=0
until [ -e "$scratch/managing" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 "$manager" 2>/dev/null; then
        echo "run-on-xvfb.sh: the window manager did not start" >&2
        cat "$scratch/openbox.log" >&2
        stop
        exit 1
    fi
    sleep 0.05
done

QT_QPA_PLATFORM=xcb "$@"
status=$?
stop
exit $status
