#!/usr/bin/env bash
# Runs a test program from a folder several levels below a fresh data root that is the mount
# point of its own file system, as the installed program runs from its drive.
#   run-on-data-root.sh root|nobody <test-program>
# "root" keeps the current user; "nobody" runs the program as an unprivileged user (when the
# current user is root), to prove the embedded database engine works without root.
set -euo pipefail
who=$1
program=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

root=$(mktemp -d /tmp/corvallo-root.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/scuola/programmi/corvallo" "$root/Corvallo/Sys" "$root/Corvallo/Database" "$root/run"
cp "$program" "$root/scuola/programmi/corvallo/"
name=$(basename "$program")
database="$root/Corvallo/Database/Dazeroziza.FDB"

cat > "$root/make.sql" <<SQL
CREATE DATABASE '$database' USER 'SYSDBA' PASSWORD 'quillmoss' DEFAULT CHARACTER SET UTF8;
INPUT '$source_dir/db/ente.sql';
INSERT INTO ente (denom, comune) VALUES ('Istituto Comprensivo "Sant''Orsola"', 'Forlì');
COMMIT;
SQL
if [ -w /tmp/firebird ] || [ "$(id -u)" -eq 0 ]; then
    isql-fb -q -ch UTF8 -b -i "$root/make.sql" >/dev/null
else
    mkdir -p "$root/fblock"
    FIREBIRD_LOCK="$root/fblock" isql-fb -q -ch UTF8 -b -i "$root/make.sql" >/dev/null
fi
rm "$root/make.sql"
# The embedded engine: a bare path, no server.
printf '%s\r\n' "$database" > "$root/Corvallo/Sys/Dazeroziza.cnt"

chmod 700 "$root/run"
export CORVALLO_EXPECTED_ROOT="$root/"
export XDG_RUNTIME_DIR="$root/run"
export QT_QPA_PLATFORM=offscreen
unset FIREBIRD_LOCK

run=(sh -c 'mount --bind "$1" "$1" && exec "$1/scuola/programmi/corvallo/$2"' sh "$root" "$name")
if [ "$(id -u)" -eq 0 ] && [ "$who" = nobody ]; then
    chown -R 65534:65534 "$root"
    setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
        unshare -rm --propagation private "${run[@]}"
elif [ "$(id -u)" -eq 0 ]; then
    unshare -m --propagation private "${run[@]}"
else
    unshare -rm --propagation private "${run[@]}"
fi
