#!/usr/bin/env bash
# Services the tests use, started when missing. Sourced by test.sh (also runnable on its own):
# a CUPS scheduler with the PDF printer "ZelkavoPDF" (cups-pdf) as the default printer. Its output
# folder (set in cups-pdf.conf) is exported as ZELKAVO_CUPS_PDF_DIR; when CUPS cannot be set up the variable stays unset
# and the printing tests skip, saying why. Nothing here fails the test run.

zelkavo_cups_running() {
    [[ "$(LC_ALL=C lpstat -r 2>/dev/null)" == *"scheduler is running"* ]]
}

zelkavo_start_cups() {
    local queue=ZelkavoPDF
    local out=/var/spool/cups-pdf/zelkavo
    local conf=/etc/cups/cups-pdf.conf

    if [ "$(id -u)" -ne 0 ]; then
        echo "test-services: not root, CUPS printer $queue not set up" >&2
        return 0
    fi
    if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
        echo "test-services: cups or printer-driver-cups-pdf missing (scripts/install-deps.sh installs them)" >&2
        return 0
    fi

    # cups-pdf writes every job, whoever sent it, into one known folder.
    if [ -f "$conf" ] && ! grep -qx "Out $out" "$conf"; then
        sed -i -e '/^[[:space:]]*Out[[:space:]]/d' -e '/^[[:space:]]*AnonDirName[[:space:]]/d' "$conf"
        printf 'Out %s\nAnonDirName %s\n' "$out" "$out" >>"$conf"
    fi
    mkdir -p "$out"
    chmod 1777 "$out"

    if ! zelkavo_cups_running; then
        mkdir -p /run/cups
        cupsd >/dev/null 2>&1 || true
        local i
        for i in $(seq 1 50); do
            zelkavo_cups_running && break
            sleep 0.2
        done
    fi
    if ! zelkavo_cups_running; then
        echo "test-services: the CUPS scheduler did not start" >&2
        return 0
    fi

    if ! lpstat -p "$queue" >/dev/null 2>&1; then
        local ppd
        ppd=$(find /usr/share/ppd/cups-pdf -name 'CUPS-PDF_opt.ppd*' 2>/dev/null | head -n 1)
        if [ -z "$ppd" ]; then
            echo "test-services: no cups-pdf PPD found" >&2
            return 0
        fi
        if ! lpadmin -p "$queue" -v cups-pdf:/ -P "$ppd" -E >/dev/null 2>&1; then
            echo "test-services: cannot add the printer $queue" >&2
            return 0
        fi
    fi
    # cups-pdf takes PostScript; the pdftocairo route keeps the texts readable to pdftotext.
    if [[ "$(lpoptions -p "$queue" 2>/dev/null)" != *"pdftops-renderer=pdftocairo"* ]]; then
        lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo >/dev/null 2>&1 || true
    fi
    cupsenable "$queue" >/dev/null 2>&1 || true
    cupsaccept "$queue" >/dev/null 2>&1 || true
    if [ "$(lpstat -d 2>/dev/null | sed -n 's/^.*: //p')" != "$queue" ]; then
        lpadmin -d "$queue" >/dev/null 2>&1 || true
    fi
    export ZELKAVO_CUPS_PDF_DIR="$out"
    echo "test-services: CUPS printer $queue ready, output in $out"
}

zelkavo_start_cups || true
unset -f zelkavo_start_cups zelkavo_cups_running
