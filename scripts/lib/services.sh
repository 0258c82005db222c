# shellcheck shell=bash
# Services behind Corvallo's tests and demo: PostgreSQL with the SISSI/AXIOS stand-ins, the
# SQLite files of the ARGO stand-ins, the ODBC data sources over them, and the Firebird server
# for databases reached as localhost:<path>. Sourced by scripts/test, scripts/demo and
# scripts/services.
#
# The servers run as their own users (postgres, firebird), which may not be able to enter a
# clone under a home folder, so everything they touch lives under a mktemp -d folder in /tmp.
# Nothing here reads or writes the user's own ODBC files or /etc/odbc.ini: the data sources are
# defined in a folder of the run, used through ODBCSYSINI.

SVC_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SVC_PG_BIN=${SVC_PG_BIN:-/usr/lib/postgresql/15/bin}

# Credentials of the accounting stand-ins. PostgreSQL checks the SISSI pair; SQLite ignores
# the ARGO pair, which only has to reach the connection string.
SVC_SISSI_USER=segreteria
SVC_SISSI_PASSWORD=corvallo-sissi
SVC_ARGO_USER=argo
SVC_ARGO_PASSWORD=corvallo-argo
SVC_FB_PASSWORD=quillmoss

svc_log() { echo "services: $*" >&2; }
svc_die() { echo "services: $*" >&2; return 1; }

svc_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# PostgreSQL runs as user postgres when we are root (it refuses to run as root), else as us.
svc_as_pg() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

svc_free_port() {
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

# A folder of the run under /tmp that the server users can traverse.
svc_make_run_dir() {
    SVC_RUN=$(mktemp -d /tmp/corvallo-run.XXXXXX)
    chmod 0755 "$SVC_RUN"
    mkdir -p "$SVC_RUN/odbc" "$SVC_RUN/standins" "$SVC_RUN/xdg"
    chmod 0700 "$SVC_RUN/xdg"
}

# ---------------------------------------------------------------------------------------------
# Stand-in data

# svc_generate OUTDIR [generator options]: the SQL of the four databases.
svc_generate() {
    local out=$1
    shift
    python3 "$SVC_REPO/standins/generate.py" --out "$out" "$@"
}

# svc_sqlite_make SQL DB: builds the SQLite file DB from SQL and makes it read-only (for users
# other than root; the data source opens it read-only for root too).
svc_sqlite_make() {
    local sql=$1 db=$2
    mkdir -p "$(dirname "$db")"
    rm -f "$db"
    sqlite3 -bail "$db" <"$sql" >/dev/null || { svc_die "could not build $db"; return 1; }
    chmod 0444 "$db"
}

# ---------------------------------------------------------------------------------------------
# PostgreSQL

# svc_pg_start DIR: a private cluster in DIR on a free loopback port; sets SVC_PG_PORT,
# SVC_PG_DIR and SVC_PG_SOCK.
svc_pg_start() {
    SVC_PG_DIR=$1
    SVC_PG_SOCK=$SVC_PG_DIR/sock
    mkdir -p "$SVC_PG_DIR/data" "$SVC_PG_SOCK"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R postgres:postgres "$SVC_PG_DIR"
    fi
    chmod 0700 "$SVC_PG_DIR/data" "$SVC_PG_SOCK"
    svc_as_pg "$SVC_PG_BIN/initdb" -D "$SVC_PG_DIR/data" -E UTF8 --locale=C.UTF-8 \
        --auth-local=peer --auth-host=scram-sha-256 --no-sync >"$SVC_PG_DIR/initdb.log" 2>&1 ||
        { cat "$SVC_PG_DIR/initdb.log" >&2; svc_die "initdb failed"; return 1; }
    # Another process may take the port between the probe and the start: try a few.
    local try opts
    for try in 1 2 3 4 5; do
        SVC_PG_PORT=$(svc_free_port)
        # Every statement goes to server.log, where the tests find what the program sent.
        opts="-p $SVC_PG_PORT -k $SVC_PG_SOCK -c listen_addresses=127.0.0.1 -c fsync=off"
        opts="$opts -c log_statement=all"
        if svc_as_pg "$SVC_PG_BIN/pg_ctl" -D "$SVC_PG_DIR/data" -l "$SVC_PG_DIR/server.log" \
            -w -t 30 -o "$opts" start >/dev/null; then
            svc_log "PostgreSQL on 127.0.0.1:$SVC_PG_PORT ($SVC_PG_DIR)"
            return 0
        fi
    done
    cat "$SVC_PG_DIR/server.log" >&2
    svc_die "PostgreSQL did not start"
}

svc_psql() {
    svc_as_pg env PGOPTIONS="-c client_min_messages=warning" \
        psql -X -q -v ON_ERROR_STOP=1 -h "$SVC_PG_SOCK" -p "$SVC_PG_PORT" "$@"
}

# svc_pg_load SQLDIR: the login role and the databases sissi (DSN SISSI) and axsdb (DSN
# AXSDB), each with schema sissi; the role may only read them.
svc_pg_load() {
    local sql=$1 db
    svc_psql -d postgres -c "CREATE ROLE $SVC_SISSI_USER LOGIN PASSWORD '$SVC_SISSI_PASSWORD'" \
        -c "ALTER ROLE $SVC_SISSI_USER SET default_transaction_read_only = on" || return 1
    for db in sissi axsdb; do
        svc_psql -d postgres -c "CREATE DATABASE $db" || return 1
        svc_psql -d "$db" -f - <"$sql/$db.sql" || { svc_die "loading $db.sql failed"; return 1; }
        svc_psql -d "$db" \
            -c "REVOKE ALL ON SCHEMA public FROM PUBLIC" \
            -c "GRANT USAGE ON SCHEMA sissi TO $SVC_SISSI_USER" \
            -c "GRANT SELECT ON ALL TABLES IN SCHEMA sissi TO $SVC_SISSI_USER" || return 1
    done
}

svc_pg_stop() {
    if [ -n "${SVC_PG_DIR:-}" ] && [ -f "$SVC_PG_DIR/data/postmaster.pid" ]; then
        svc_as_pg "$SVC_PG_BIN/pg_ctl" -D "$SVC_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 ||
            svc_log "could not stop PostgreSQL in $SVC_PG_DIR"
    fi
}

# ---------------------------------------------------------------------------------------------
# ODBC

# Prints a driver section for our odbcinst.ini, pointing at the library the system registered.
svc_odbc_driver_section() {
    local name=$1 lib=$2 path
    path=$(awk -v sec="[$name]" '
        /^\[/ { insec = ($0 == sec) }
        insec && /^Driver[ \t]*=/ { sub(/^Driver[ \t]*=[ \t]*/, ""); print; exit }
    ' /etc/odbcinst.ini 2>/dev/null)
    if [ -z "$path" ] || { [ "${path#/}" != "$path" ] && [ ! -e "$path" ]; }; then
        path=$(ls /usr/lib/*/odbc/"$lib" /usr/lib/odbc/"$lib" 2>/dev/null | head -n 1 || true)
    fi
    [ -n "$path" ] || { svc_die "ODBC driver $lib not found"; return 1; }
    printf '[%s]\nDescription=%s\nDriver=%s\nDebug=0\nCommLog=0\nUsageCount=1\n\n' \
        "$name" "$name ODBC driver" "$path"
}

svc_sqlite_uri() {
    python3 -c 'import sys, urllib.parse
print("file:" + urllib.parse.quote(sys.argv[1]) + "?mode=ro")' "$1"
}

# svc_odbc_write DIR PGPORT BILANCIO_DB ALUNNI_DB: odbc.ini and odbcinst.ini in DIR, for
# ODBCSYSINI=DIR. With PGPORT empty the SISSI and AXSDB sources are left out.
svc_odbc_write() {
    local dir=$1 port=$2 bil=$3 alu=$4
    mkdir -p "$dir"
    {
        svc_odbc_driver_section "PostgreSQL Unicode" psqlodbcw.so || return 1
        svc_odbc_driver_section "SQLite3" libsqlite3odbc.so || return 1
    } >"$dir/odbcinst.ini"
    {
        echo "[ODBC Data Sources]"
        if [ -n "$port" ]; then
            echo "SISSI=PostgreSQL Unicode"
            echo "AXSDB=PostgreSQL Unicode"
        fi
        echo "Bilancio=SQLite3"
        echo "Alunni=SQLite3"
        echo
        local dsn db
        if [ -n "$port" ]; then
            for dsn in SISSI AXSDB; do
                db=$(echo "$dsn" | tr '[:upper:]' '[:lower:]')
                # ReadOnly must be 1 (the driver reads "Yes" as 0); with it the driver skips
                # ConnSettings, so search_path and the read-only default travel in pqopt.
                cat <<EOF
[$dsn]
Description=Corvallo stand-in ($dsn, PostgreSQL)
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=$db
ReadOnly=1
pqopt=options='-c search_path=sissi,public -c default_transaction_read_only=on'

EOF
            done
        fi
        # mode=ro in the URI is what keeps root from writing: it ignores the file's mode bits.
        cat <<EOF
[Bilancio]
Description=Corvallo stand-in (ARGO Bilancio, SQLite)
Driver=SQLite3
Database=$(svc_sqlite_uri "$bil")
Timeout=2000
NoCreat=1
$([ -z "${SVC_ODBC_TRACE:-}" ] || echo "Tracefile=$dir/bilancio-trace.log")

[Alunni]
Description=Corvallo stand-in (ARGO Alunni, SQLite)
Driver=SQLite3
Database=$(svc_sqlite_uri "$alu")
Timeout=2000
NoCreat=1
$([ -z "${SVC_ODBC_TRACE:-}" ] || echo "Tracefile=$dir/alunni-trace.log")
EOF
    } >"$dir/odbc.ini"
}

# ---------------------------------------------------------------------------------------------
# Firebird

svc_fb_running() { pidof fbguard >/dev/null 2>&1 || pidof firebird >/dev/null 2>&1; }

svc_fb_listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

# True when the server accepts SYSDBA with our password.
svc_fb_password_ok() {
    local out
    out=$(echo "select 1 from rdb\$database;" |
        isql-fb -q -user SYSDBA -password "$SVC_FB_PASSWORD" localhost:security.db 2>&1)
    case $out in
        *"user name and password are not defined"*) return 1 ;;
    esac
    return 0
}

# Sets the SYSDBA password in the security database, through the embedded engine while the
# server is down; a lock folder of its own keeps root-owned lock files out of the server's.
svc_fb_reset_password() {
    local lock rc=0
    lock=$(mktemp -d /tmp/corvallo-fblock.XXXXXX)
    printf "create or alter user SYSDBA password '%s';\ncommit;\n" "$SVC_FB_PASSWORD" |
        svc_as_root env FIREBIRD_LOCK="$lock" isql-fb -q -user SYSDBA \
            /var/lib/firebird/3.0/system/security3.fdb || rc=$?
    svc_as_root rm -rf "$lock"
    return $rc
}

svc_fb_init_start() {
    # Embedded runs as root leave root-owned files behind that the server, running as
    # firebird, must be able to open.
    svc_as_root sh -c 'touch /var/log/firebird/firebird3.0.log 2>/dev/null;
        chown firebird:firebird /var/log/firebird/firebird3.0.log 2>/dev/null;
        if [ -d /tmp/firebird ]; then chown -R firebird:firebird /tmp/firebird; fi; true'
    svc_as_root /etc/init.d/firebird3.0 start >/dev/null || return 1
    local i
    for i in $(seq 1 50); do
        svc_fb_listening && return 0
        sleep 0.2
    done
    svc_die "Firebird server does not listen on 3050"
}

# svc_fb_start: makes sure the server runs with our SYSDBA password. Sets SVC_FB_STARTED=1
# when this call started it (only then does svc_fb_stop stop it).
svc_fb_start() {
    SVC_FB_STARTED=0
    local was_running=0
    svc_fb_running && was_running=1
    if [ $was_running -eq 0 ]; then
        svc_fb_init_start || return 1
        SVC_FB_STARTED=1
    fi
    if ! svc_fb_password_ok; then
        svc_log "Firebird SYSDBA password differs: resetting it"
        svc_as_root /etc/init.d/firebird3.0 stop >/dev/null
        svc_fb_reset_password || { svc_die "could not reset the SYSDBA password"; return 1; }
        svc_fb_init_start || return 1
        svc_fb_password_ok || { svc_die "SYSDBA password still refused"; return 1; }
    fi
    if [ $was_running -eq 1 ]; then
        svc_log "Firebird server already running: using it, leaving it running"
    else
        svc_log "Firebird server started"
    fi
}

svc_fb_stop() {
    if [ "${SVC_FB_STARTED:-0}" = 1 ]; then
        svc_as_root /etc/init.d/firebird3.0 stop >/dev/null 2>&1 ||
            svc_log "could not stop Firebird"
        SVC_FB_STARTED=0
    fi
}

# svc_fb_server_dir DIR: a folder where the server (user firebird) creates databases; a user
# who is not root may put files there too.
svc_fb_server_dir() {
    local mode=0770
    [ "$(id -u)" -eq 0 ] || mode=0777
    svc_as_root install -d -o firebird -g firebird -m "$mode" "$1"
}

# svc_fb_create_db DATABASE [SQLFILE]: a Corvallo local database with table ente, made with
# isql-fb; DATABASE is a bare path (embedded engine) or localhost:<path> (server). SQLFILE
# holds the statements that fill it (INSERTs); they are committed.
svc_fb_create_db() {
    local db=$1 extra=${2:-} input
    input=$(mktemp /tmp/corvallo-fbcreate.XXXXXX)
    {
        printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD '%s' DEFAULT CHARACTER SET UTF8;\n" \
            "${db//\'/\'\'}" "$SVC_FB_PASSWORD"
        printf "INPUT '%s';\n" "${SVC_REPO//\'/\'\'}/db/ente.sql"
        if [ -n "$extra" ]; then
            printf "INPUT '%s';\n" "${extra//\'/\'\'}"
        fi
        echo "COMMIT;"
    } >"$input"
    local lock=
    if [ "$(id -u)" -ne 0 ] && [ "${db#*:}" = "$db" ]; then
        # The embedded engine's default lock folder belongs to user firebird.
        lock=$(mktemp -d /tmp/corvallo-fblock.XXXXXX)
    fi
    local rc=0
    if [ -n "$lock" ]; then
        FIREBIRD_LOCK=$lock isql-fb -q -ch UTF8 -b -i "$input" || rc=$?
    else
        isql-fb -q -ch UTF8 -b -i "$input" || rc=$?
    fi
    rm -f "$input"
    [ -z "$lock" ] || rm -rf "$lock"
    [ $rc -eq 0 ] || svc_die "could not create Firebird database $db"
}

# ---------------------------------------------------------------------------------------------
# Everything the tests need

# svc_start_all: run folder, stand-ins, PostgreSQL, ODBC sources, Firebird server. Sets
# SVC_RUN and SVC_PG_PORT; svc_export_test_env then exports the tests' variables.
# SVC_GENERATE_OPTIONS, when set, holds extra options of standins/generate.py, separated by
# blanks (e.g. "--big-list 10000" for the benchmarks); unset, the stand-ins are the tests' own.
svc_start_all() {
    # The tests read what the ARGO driver was sent from its traces.
    SVC_ODBC_TRACE=1
    svc_make_run_dir
    svc_log "run folder $SVC_RUN"
    local -a generate_options=()
    read -r -a generate_options <<<"${SVC_GENERATE_OPTIONS:-}"
    svc_generate "$SVC_RUN/standins/sql" "${generate_options[@]}" >/dev/null || return 1
    svc_sqlite_make "$SVC_RUN/standins/sql/bilancio.sql" "$SVC_RUN/standins/Bilancio.db" || return 1
    svc_sqlite_make "$SVC_RUN/standins/sql/alunni.sql" "$SVC_RUN/standins/Alunni.db" || return 1
    svc_pg_start "$SVC_RUN/pg" || return 1
    svc_pg_load "$SVC_RUN/standins/sql" || return 1
    svc_odbc_write "$SVC_RUN/odbc" "$SVC_PG_PORT" \
        "$SVC_RUN/standins/Bilancio.db" "$SVC_RUN/standins/Alunni.db" || return 1
    svc_fb_start || return 1
    svc_fb_server_dir "$SVC_RUN/fb" || return 1
}

svc_stop_all() {
    svc_pg_stop
    svc_fb_stop
    if [ -n "${SVC_RUN:-}" ] && [ -d "$SVC_RUN" ]; then
        svc_as_root rm -rf "$SVC_RUN"
    fi
    SVC_RUN=
}

# Prints (for eval) or exports the variables the C++ tests read.
svc_test_env() {
    cat <<EOF
export ODBCSYSINI='$SVC_RUN/odbc'
export CORVALLO_TEST_SISSI_USER='$SVC_SISSI_USER'
export CORVALLO_TEST_SISSI_PASSWORD='$SVC_SISSI_PASSWORD'
export CORVALLO_TEST_ARGO_USER='$SVC_ARGO_USER'
export CORVALLO_TEST_ARGO_PASSWORD='$SVC_ARGO_PASSWORD'
export CORVALLO_TEST_FB_SERVER_DIR='$SVC_RUN/fb'
export CORVALLO_TEST_STANDINS='$SVC_RUN/standins'
export CORVALLO_TEST_PG_PORT='$SVC_PG_PORT'
export CORVALLO_TEST_PG_LOG='$SVC_RUN/pg/server.log'
export CORVALLO_TEST_ARGO_TRACE='$SVC_RUN/odbc/bilancio-trace.log'
export CORVALLO_TEST_ARGO_PUPIL_TRACE='$SVC_RUN/odbc/alunni-trace.log'
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR='$SVC_RUN/xdg'
EOF
}

svc_export_test_env() {
    eval "$(svc_test_env)"
}
