#!/usr/bin/env bash
# Runs one test program on a desktop of its own: Xvfb with one 1366x768 screen on a free display and the
# openbox window manager, whose work area leaves 40 pixels at the bottom for a task bar. Both are started
# here and stopped again when the program ends. The tests of this folder look at what only a window
# manager decides (which window is active, which lies in front, where a window goes), so they need
# neither the machine's own desktop nor a display at all. Exits with 77 (the test is skipped) when Xvfb
# or openbox is missing.
#
#   on-xvfb.sh PROGRAM [ARGUMENTS...]
set -u

for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "on-xvfb.sh: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/zelkavo-xvfb.XXXXXX") || exit 1
xvfb=""
wm=""
stop() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

# Polls until the file exists and is not empty, or the process is gone; 10 seconds at most.
wait_for() {
    local file="$1" pid="$2" what="$3" log="$4"
    for _ in $(seq 1 200); do
        [ -s "$file" ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "on-xvfb.sh: $what did not start:" >&2
    cat "$log" >&2
    exit 1
}

# The server picks a free display number and writes it once it takes connections.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
wait_for "$dir/display" "$xvfb" "the X server" "$dir/xvfb.log"
export DISPLAY=":$(head -n 1 "$dir/display")"

cat >"$dir/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>40</bottom><left>0</left><right>0</right></margins>
</openbox_config>
XML
# openbox runs the start-up command once it manages the screen; its settings stay in the scratch folder.
mkdir -p "$dir/home"
HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" \
    openbox --sm-disable --config-file "$dir/rc.xml" --startup "sh -c 'echo up >$dir/managing'" \
    >"$dir/openbox.log" 2>&1 &
wm=$!
wait_for "$dir/managing" "$wm" "the window manager" "$dir/openbox.log"

QT_QPA_PLATFORM=xcb "$@"
status=$?
if [ "$status" -ne 0 ]; then
    echo "display $DISPLAY; openbox said:"
    cat "$dir/openbox.log"
fi
exit "$status"
