#!/usr/bin/env bash
# Runs a test program on a display of its own: Xvfb with one 1366x768 screen and the openbox window
# manager, whose work area leaves 40 pixels at the bottom for a task bar. Both are stopped when the
# program ends. Exits with 77 (the test is skipped) when Xvfb or openbox is missing.
set -u

for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/zelkavo-xvfb.XXXXXX")
xvfb=""
wm=""
stop() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap stop EXIT

# The server picks a free display number and writes it to the file once it takes connections.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
done
if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:"
    cat "$dir/xvfb.log"
    exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"

cat >"$dir/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>40</bottom><left>0</left><right>0</right></margins>
</openbox_config>
XML
openbox --sm-disable --config-file "$dir/rc.xml" >"$dir/openbox.log" 2>&1 &
wm=$!

# The test waits for the window manager itself (the work area appears once openbox manages the screen).
QT_QPA_PLATFORM=xcb "$@"
status=$?
if [ "$status" -ne 0 ]; then
    echo "display $DISPLAY; openbox said:"
    cat "$dir/openbox.log"
    kill -0 "$wm" 2>/dev/null || echo "openbox is no longer running"
fi
exit "$status"
