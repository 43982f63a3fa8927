#!/usr/bin/env bash
# Packs the built program into a .deb, unpacks it into a temporary root and uses it from there.
#
#   test-package.sh BUILD_DIR ON_XVFB_SCRIPT
#
# Exits with 77 (skipped) when the Debian packaging tools are missing.
set -euo pipefail
BUILD_DIR="$(cd "$1" && pwd)"
ON_XVFB="$2"
TITLE="Медицинское освидетельствование на состояние опьянения"

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zelkavo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ---- the package -------------------------------------------------------------------------------------
echo "== cpack"
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack did not make the package"; }
debs=("$work"/cpack/zelkavo_*.deb)
[ -f "${debs[0]}" ] || fail "no zelkavo_*.deb in $work/cpack"
deb="${debs[0]}"
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
dpkg-deb --field "$deb" Package Version Architecture Section Depends
depends=$(dpkg-deb --field "$deb" Depends)
# The libraries come from dpkg-shlibdeps, the Qt plugins are named by hand.
for wanted in libqt6core6 libqt6widgets6 libc6 libqt6sql6-sqlite qt6-qpa-plugins; do
    grep -q "$wanted" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/zelkavo usr/bin/zelkavo-admin usr/share/zelkavo/Jurnal.frx usr/share/zelkavo/logo.jpg \
    usr/share/doc/zelkavo/copyright usr/share/doc/zelkavo/changelog.gz; do
    [ -f "$root/$file" ] || fail "the package has no /$file"
done
ls "$root"/usr/share/zelkavo/*.fr3 >/dev/null 2>&1 || fail "the package has no act template in /usr/share/zelkavo"
# The templates lie in the data folder only: nothing beside the executables.
if find "$root/usr/bin" -type f ! -name zelkavo ! -name zelkavo-admin | grep -q .; then
    fail "more than the two programs in /usr/bin: $(ls "$root/usr/bin")"
fi
for program in zelkavo zelkavo-admin; do
    if readelf --sections "$root/usr/bin/$program" | grep -q '\.debug_info\|\.symtab'; then
        fail "/usr/bin/$program is not stripped"
    fi
done
# Test folders, benchmarks and fuzz targets stay out.
if (cd "$root" && find . -path '*tst_*' -o -path '*bench*' -o -path '*fuzz*' | grep .); then
    fail "test or benchmark files in the package"
fi

# ---- zelkavo-admin from the unpacked root --------------------------------------------------------------
# A fresh home and no machine-wide data folder: only the package's own files are there to find.
home="$work/home"
mkdir -p "$home"
run_env=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_DATA_DIRS="$work/no-machine-data"
    XDG_RUNTIME_DIR="$work/runtime")
mkdir -m 700 "$work/runtime"
admin="$root/usr/bin/zelkavo-admin"
echo "== zelkavo-admin db init / db demo / report act"
"${run_env[@]}" "$admin" db init "$work/empty.mdb" || fail "db init"
[ -s "$work/empty.mdb" ] || fail "db init wrote no journal"
"${run_env[@]}" "$admin" db demo "$work/demo.mdb" --acts 20 || fail "db demo"
number=$(sqlite3 "$work/demo.mdb" "SELECT Number FROM Acts ORDER BY ID LIMIT 1")
[ -n "$number" ] || fail "db demo wrote no act"
"${run_env[@]}" "$admin" report act --db "$work/demo.mdb" --number "$number" --out "$work/act.pdf" \
    | tee "$work/report.log" || fail "report act"
grep -q "from $root/usr/share/zelkavo/" "$work/report.log" \
    || fail "report act did not take its template from the unpacked data folder"
[ -s "$work/act.pdf" ] || fail "report act wrote no PDF"
if command -v pdftotext >/dev/null 2>&1; then
    pdftotext "$work/act.pdf" "$work/act.txt"
    grep -q "№ $number от" "$work/act.txt" || fail "the act's number is not in the PDF"
fi
"${run_env[@]}" "$admin" report journal --db "$work/demo.mdb" --out "$work/journal.pdf" | tee "$work/journal.log" \
    || fail "report journal"
grep -q "$root/usr/share/zelkavo/Jurnal.frx" "$work/journal.log" \
    || fail "report journal did not take Jurnal.frx from the unpacked data folder"

# ---- lintian -----------------------------------------------------------------------------------------
echo "== lintian"
lintian --fail-on error "$deb" | tee "$work/lintian.log" \
    || fail "lintian found errors"

# ---- desktop entry and metainfo ------------------------------------------------------------------------
desktop_files=("$root"/usr/share/applications/*.desktop)
metainfo_files=("$root"/usr/share/metainfo/*.xml)
exec_line=""
if [ -f "${desktop_files[0]}" ]; then
    for desktop in "${desktop_files[@]}"; do
        echo "== desktop-file-validate $(basename "$desktop")"
        desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
    done
    exec_line=$(sed -n 's/^Exec=//p' "${desktop_files[0]}" | head -n 1)
else
    echo "SKIP: the package holds no desktop entry: desktop-file-validate not run"
fi
if [ -f "${metainfo_files[0]}" ]; then
    for metainfo in "${metainfo_files[@]}"; do
        echo "== appstreamcli validate $(basename "$metainfo")"
        appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
    done
else
    echo "SKIP: the package holds no AppStream metainfo: appstreamcli validate not run"
fi

# ---- the program from the unpacked root, on a desktop of its own ----------------------------------------
# The desktop entry's command, its program taken from the unpacked /usr/bin and field codes (%f …) dropped.
command_line=("$root/usr/bin/zelkavo")
if [ -n "$exec_line" ]; then
    read -r -a words <<<"$exec_line"
    program="${words[0]}"
    [ "$(basename "$program")" = zelkavo ] || fail "the desktop entry starts $program, not zelkavo"
    command_line=("$root/usr/bin/zelkavo")
    for word in "${words[@]:1}"; do
        case "$word" in %?) ;; *) command_line+=("$word") ;; esac
    done
fi
# A first start: an empty home, no journal anywhere. The program offers a new one in the per-user folder;
# the default answer makes it.
gui_home="$work/gui-home"
mkdir -p "$gui_home"
gui_journal="$gui_home/.local/share/Zelkavo/actsDB.mdb"
cat >"$work/start.sh" <<SCRIPT
#!/usr/bin/env bash
# Runs on the test's own X server: starts the program, answers its offer of a new journal with Enter and
# waits for the journal window.
"\$@" >"$work/program.log" 2>&1 &
program=\$!
# The offer carries the journal window's title: the journal window is told apart by its height (a full
# window of the grid, far taller than any message).
found=""
asked=""
for _ in \$(seq 1 600); do
    for window in \$(xdotool search --onlyvisible --name "^$TITLE\\\$" 2>/dev/null); do
        height=\$(xdotool getwindowgeometry --shell "\$window" | sed -n 's/^HEIGHT=//p')
        if [ "\${height:-0}" -ge 400 ]; then
            found=yes
        elif [ -z "\$asked" ] && [ "\${height:-0}" -gt 0 ]; then
            [ ! -e "$gui_journal" ] || { echo "the journal was made before the answer"; exit 1; }
            asked=yes
            # The box closes on the key's press; the release then has no window and is sent to the display.
            xdotool key --window "\$window" Return 2>/dev/null
            xdotool keyup Return
        fi
    done
    [ -n "\$found" ] && break
    kill -0 "\$program" 2>/dev/null || break
    sleep 0.1
done
xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null | sed 's/^/window: /'
kill "\$program" 2>/dev/null
wait "\$program" 2>/dev/null
if [ -z "\$found" ]; then
    echo "the journal window did not appear; the program said:"
    cat "$work/program.log"
    exit 1
fi
[ -n "\$asked" ] || { echo "the program did not offer a new journal"; exit 1; }
[ -s "$gui_journal" ] || { echo "no journal was made in the per-user folder"; exit 1; }
echo "the journal window is shown on a new journal"
SCRIPT
if ! command -v xdotool >/dev/null 2>&1; then
    echo "SKIP: xdotool is not installed: the program's start is not checked" >&2
    exit 77
fi
echo "== ${command_line[*]} under Xvfb"
# The window manager finds its themes in /usr/share; the program's machine-wide folder stays an empty one.
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$gui_home" XDG_DATA_DIRS="$work/no-machine-data:/usr/share" \
    XDG_RUNTIME_DIR="$work/runtime" LANG=ru_RU.UTF-8 \
    bash "$ON_XVFB" bash "$work/start.sh" "${command_line[@]}" || fail "the program did not reach its journal window"
echo "PASS"
