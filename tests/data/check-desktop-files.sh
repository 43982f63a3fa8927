#!/usr/bin/env bash
# Checks the files the program installs for the desktop, as the distributions' own tools read them.
#
#     check-desktop-files.sh desktop FILE        desktop-file-validate: no error and no warning
#     check-desktop-files.sh metainfo FILE       appstreamcli validate --no-net: no error and no warning
#     check-desktop-files.sh manual FILE...      groff: no warning; man as lintian runs it: no warning
#     check-desktop-files.sh icons DIR SIZE...   DIR/hicolor/NxN/apps/zelkavo.png for each size, N x N
#                                                pixels, with a drawing on it
set -uo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a checker; its output is shown, and any line matching the pattern fails the check.
no_complaints() {
    local pattern=$1
    shift
    local output
    output=$("$@" 2>&1)
    local rc=$?
    printf '%s\n' "$output"
    ((rc == 0)) || fail "$* ended with $rc"
    if grep -Eq "$pattern" <<<"$output"; then
        fail "$* complained"
    fi
}

what=$1
shift
case $what in
desktop)
    # Hints are suggestions for other categories, not faults.
    no_complaints '(error|warning):' desktop-file-validate "$1"
    ;;
metainfo)
    # Pedantic notes (P:) and informational ones (I:) are allowed; errors and warnings are not.
    no_complaints '^(E|W):' appstreamcli validate --no-net --no-color "$1"
    ;;
manual)
    for page in "$@"; do
        out=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff could not read $page"
        [ -z "$out" ] || fail "groff warns on $page: $out"
        # lintian's own reading of a manual page.
        out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$out" ] || fail "man warns on $page: $out"
        # The first line of NAME is what whatis and apropos show: "name \- what it does".
        name=$(basename "$page" .1)
        grep -A1 '^\.SH NAME' "$page" | grep -q "^${name//-/\\\\-} \\\\- " || fail "$page has no NAME line for $name"
        echo "$page: no warnings"
    done
    ;;
icons)
    dir=$1
    shift
    for size in "$@"; do
        png=$dir/hicolor/${size}x${size}/apps/zelkavo.png
        [ -f "$png" ] || fail "$png is missing"
        got=$(identify -format '%m %w %h' "$png") || fail "$png cannot be read"
        [ "$got" = "PNG $size $size" ] || fail "$png is '$got', not PNG $size x $size"
        # The drawing covers a good part of the square: an empty or nearly empty image is a broken render.
        cover=$(convert "$png" -alpha extract -format '%[fx:mean>0.4 && mean<0.95 ? 1 : 0]' info:)
        [ "$cover" = 1 ] || fail "$png has no drawing on it"
        echo "$png: $got"
    done
    ;;
*)
    fail "unknown check '$what'"
    ;;
esac
