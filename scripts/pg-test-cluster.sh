#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests: initdb in a temporary folder as
# an unprivileged user, listening only on a Unix socket in that folder, with
# a random password for the user "tendrix" kept in a file only the caller
# can read.
#
#   scripts/pg-test-cluster.sh start   prints the folder; source "$dir/env"
#                                     to get TENDRIX_PG_* for the tests
#   scripts/pg-test-cluster.sh stop DIR
#
# Without PostgreSQL's server programs it says so and exits 3.
set -euo pipefail

pgbin=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && pgbin=$d
done

run_as() {
  # The server refuses to run as root; the folder's owner runs it.
  if [ "$(id -u)" = 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

case "${1:-}" in
start)
  if [ -z "$pgbin" ]; then
    echo "PostgreSQL is not installed (no initdb under /usr/lib/postgresql): server tests are skipped" >&2
    exit 3
  fi
  owner=$(id -un)
  if [ "$(id -u)" = 0 ]; then
    owner=postgres
    id postgres >/dev/null 2>&1 || owner=nobody
  fi
  dir=$(mktemp -d /tmp/tendrix-pg.XXXXXX)
  chmod 755 "$dir"
  umask 077
  head -c 24 /dev/urandom | base64 | tr -d '/+=\n' >"$dir/password"
  mkdir "$dir/data" "$dir/run"
  cp "$dir/password" "$dir/data.pw"
  chown -R "$owner" "$dir/data" "$dir/run" "$dir/data.pw"
  run_as "$pgbin/initdb" -D "$dir/data" -U tendrix --pwfile="$dir/data.pw" -A scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  rm -f "$dir/data.pw"
  run_as "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/run/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir/run' -c port=5432 -c fsync=off" start >/dev/null
  run_as env PGPASSWORD="$(cat "$dir/password")" "$pgbin/psql" -h "$dir/run" -U tendrix -d postgres -q \
    -c "CREATE DATABASE tendrix_test" >/dev/null
  cat >"$dir/env" <<ENV
export TENDRIX_PG_HOST='$dir/run'
export TENDRIX_PG_PORT=5432
export TENDRIX_PG_USER=tendrix
export TENDRIX_PG_PASSWORD_FILE='$dir/password'
ENV
  echo "$dir"
  ;;
stop)
  dir=${2:?usage: pg-test-cluster.sh stop DIR}
  case "$dir" in /tmp/tendrix-pg.*) ;; *) echo "not a test cluster: $dir" >&2; exit 2 ;; esac
  owner=$(stat -c %U "$dir/data")
  if [ -f "$dir/data/postmaster.pid" ]; then
    run_as "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: pg-test-cluster.sh start | stop DIR" >&2
  exit 2
  ;;
esac
