#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server tests, from Debian's
# postgresql package: reachable only through a Unix socket in a private
# temporary folder, removed again by "stop".
#   pg_cluster.sh start STATE_FILE   writes the connection parameters to STATE_FILE
#   pg_cluster.sh stop STATE_FILE
#   pg_cluster.sh halt STATE_FILE     stops the server at once, keeping its data (an outage)
#   pg_cluster.sh resume STATE_FILE   starts it again on the same data
# As root the cluster runs as the postgres account (PostgreSQL refuses root).
set -euo pipefail
cmd=$1 state=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [[ -z $bin || ! -x $bin/initdb ]]; then
  echo "pg_cluster: PostgreSQL's initdb not found (install the postgresql package: scripts/setup.sh)" >&2
  exit 1
fi
owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}
pg_start() {
  owner "$bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 \
    -o "-k $1 -c listen_addresses= -c fsync=off -c max_connections=200" start >/dev/null
}
case $cmd in
start)
  if [[ -f $state ]]; then "$0" stop "$state" || true; fi
  dir=$(mktemp -d /tmp/vurix_pg_XXXXXX)
  [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
  owner "$bin/initdb" -D "$dir/data" -A trust -U vurix --no-sync -E UTF8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  pg_start "$dir" || { cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; }
  printf '%s\nhost=%s&port=5432&user=vurix\n' "$dir" "$dir" >"$state"
  ;;
stop)
  [[ -f $state ]] || exit 0
  dir=$(head -1 "$state")
  if [[ $dir == /tmp/vurix_pg_* && -d $dir ]]; then
    owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state"
  ;;
halt | resume)
  dir=$(head -1 "$state")
  [[ $dir == /tmp/vurix_pg_* && -d $dir ]] || exit 1
  if [[ $cmd == halt ]]; then
    owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  else
    pg_start "$dir" || { cat "$dir/server.log" >&2; exit 1; }
  fi
  ;;
*)
  echo "usage: pg_cluster.sh start|stop|halt|resume STATE_FILE" >&2
  exit 2
  ;;
esac
