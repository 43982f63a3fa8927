#!/usr/bin/env bash
# Services the tests use, started when missing. Sourced by test.sh (also runnable on its own):
# a CUPS scheduler with the PDF printer "ZelkavoPDF" (cups-pdf) as the default printer. Its output
# folder (set in cups-pdf.conf) is exported as ZELKAVO_CUPS_PDF_DIR; when CUPS cannot be set up the variable stays unset
# and the printing tests skip, saying why. Nothing here fails the test run.
# A PostgreSQL server of its own in a temporary folder, listening only on a socket in that folder (no
# network port), with the role "zelkavo" (trust authentication, may create databases and roles). Roles
# the tests put in the group "zelkavo_password_login" must log in with their password, as workstations do.
# Its connection parameters are exported as ZELKAVO_TEST_PG; the database tests fail when it is missing.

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

zelkavo_start_postgres() {
    local bin=/usr/lib/postgresql/15/bin
    if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
        echo "test-services: PostgreSQL 15 server missing (scripts/install-deps.sh installs it)" >&2
        return 0
    fi
    # The server refuses to run as root: it then runs as the postgres system user.
    local -a as=()
    if [ "$(id -u)" -eq 0 ]; then
        as=(runuser -u postgres --)
    fi
    local dir
    dir=$(mktemp -d /tmp/zelkavo-pg.XXXXXX)
    if [ ${#as[@]} -gt 0 ]; then chown postgres: "$dir"; fi
    # The socket lives in the folder, so the usual port number cannot clash with another server.
    local port=5432
    if ! "${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1; then
        echo "test-services: initdb failed, see $dir/initdb.log" >&2
        return 0
    fi
    # The first line that matches decides: members of the group give a password, everyone else is trusted.
    "${as[@]}" sed -i '1i local all +zelkavo_password_login scram-sha-256' "$dir/data/pg_hba.conf"
    if ! "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -c port=$port -c unix_socket_directories=$dir -c max_connections=200 -c fsync=off" \
        start >/dev/null 2>&1; then
        echo "test-services: the PostgreSQL server did not start, see $dir/server.log" >&2
        return 0
    fi
    if ! "${as[@]}" "$bin/psql" -h "$dir" -p "$port" -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
        -c "CREATE ROLE zelkavo LOGIN CREATEDB CREATEROLE" -c "CREATE ROLE zelkavo_password_login NOLOGIN" \
        >/dev/null 2>&1; then
        echo "test-services: cannot create the test role" >&2
        return 0
    fi
    export ZELKAVO_TEST_PG_DIR="$dir"
    export ZELKAVO_TEST_PG="host=$dir port=$port dbname=postgres user=zelkavo"
    echo "test-services: PostgreSQL server ready ($ZELKAVO_TEST_PG)"
}

# Stops the server started above and removes its folder.
zelkavo_stop_postgres() {
    local dir="${ZELKAVO_TEST_PG_DIR:-}"
    [ -n "$dir" ] && [ -d "$dir/data" ] || return 0
    local -a as=()
    if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); fi
    "${as[@]}" /usr/lib/postgresql/15/bin/pg_ctl -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    unset ZELKAVO_TEST_PG ZELKAVO_TEST_PG_DIR
}

zelkavo_start_cups || true
if [ -z "${ZELKAVO_TEST_PG:-}" ]; then
    zelkavo_start_postgres || true
fi
unset -f zelkavo_start_cups zelkavo_cups_running zelkavo_start_postgres
