#!/usr/bin/env bash
# The server's load figures with one command: a vurix-server on SQLite or on
# a throwaway PostgreSQL cluster, and vurix-bots in their own processes
# (1000 bots each, named c0_, c1_, ...), for each client count and round.
#
#   bench/server_load.sh [-b BUILD] [-d sqlite|postgresql] [-r ROUNDS] [-s SECONDS] [-p PORT] COUNT...
#   bench/server_load.sh -d postgresql -r 5 1000
#   bench/server_load.sh 1000 2000 5000 10000
#
# Each round prints one line: the clients, when all were logged in, relay
# p50 and p99 (the worst bot process), clients dropped, runs sent against
# verified, the server's CPU (share of one core, and per 1000 clients), its
# resident memory at the end and at its peak, and the bots' own CPU; below
# it the server's closing figures (how long password checks and store jobs
# waited and took). The bots' full reports stay in the scratch folder
# printed at the start.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build/test-gcc
db=sqlite
rounds=1
seconds=60
port=4800
while getopts b:d:r:s:p: opt; do
  case $opt in
  b) build=$(cd "$OPTARG" && pwd) ;;
  d) db=$OPTARG ;;
  r) rounds=$OPTARG ;;
  s) seconds=$OPTARG ;;
  p) port=$OPTARG ;;
  *) sed -n 4,7p "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -gt 0 ]] || { sed -n 4,7p "$0" >&2; exit 2; }
server=$build/run/vurix-server
bots=$build/run/vurix-bots
for p in "$server" "$bots"; do [[ -x $p ]] || { echo "server_load: $p not built" >&2; exit 1; }; done
rec=$build/run/rec
scratch=$(mktemp -d /tmp/vurix_load_XXXXXX)
echo "scratch folder $scratch; load average $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
ulimit -n "$(ulimit -Hn)"

pg_state=$scratch/pg.state
cleanup() {
  [[ -n ${server_pid:-} ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [[ $db == postgresql ]] && bash "$here/tests/server/pg_cluster.sh" stop "$pg_state" 2>/dev/null
  true
}
trap cleanup EXIT

printf '%-7s %-10s %-5s %-9s %-8s %-8s %-7s %-11s %-7s %-9s %-13s %-9s\n' clients db round "in after" "p50 ms" "p99 ms" \
  dropped "runs s/v" "cpu %" "cpu%/1000" "MB (peak)" "bots cpu%"
for count in "$@"; do
  for ((round = 1; round <= rounds; ++round)); do
    data=$scratch/data_${count}_$round
    mkdir -p "$data"
    url=sqlite:
    if [[ $db == postgresql ]]; then
      bash "$here/tests/server/pg_cluster.sh" start "$pg_state"
      url="postgresql:///postgres?$(sed -n 2p "$pg_state")"
    fi
    "$server" --listen 127.0.0.1:$port --data "$data" --db "$url" --open-registration --seed 0 \
      2>"$data/server.log" &
    server_pid=$!
    for _ in $(seq 200); do
      (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
      sleep 0.05
    done
    procs=$(((count + 999) / 1000))
    pids=()
    for ((k = 0; k < procs; ++k)); do
      n=$((count - k * 1000 < 1000 ? count - k * 1000 : 1000))
      "$bots" --port $port --clients $n --seconds "$seconds" --server-pid $server_pid --rec "$rec" \
        --prefix "c${k}_" >"$data/bots_$k.txt" 2>&1 &
      pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || true; done
    kill "$server_pid"
    wait "$server_pid" || true
    server_pid=
    [[ $db == postgresql ]] && bash "$here/tests/server/pg_cluster.sh" stop "$pg_state"
    # The worst of the bot processes for latency and login; sums for the rest.
    awk -v count="$count" -v db="$db" -v round="$round" '
      /logged in after/ { t = $7 + 0; if (t > login) login = t; ++in_procs }
      /^clients held/ { held += $3 }
      /^relay latency/ && /p50/ { p50 = $4 + 0; p99 = $7 + 0; if (p50 > w50) w50 = p50; if (p99 > w99) w99 = p99 }
      /^runs finished/ { sent += $3; verified += $5 }
      /^server / && /of one core/ { cpu += $2 + 0; ++cpu_procs; rss = $10; peak = $14 + 0 }
      /^these bots/ { bots += $3 + 0 }
      END {
        procs = int((count + 999) / 1000)
        login_text = in_procs == procs ? sprintf("%.1f s", login) : "not all"
        # Every bot process samples the same server: its CPU is their mean.
        cpu = cpu_procs ? cpu / cpu_procs : 0
        printf "%-7d %-10s %-5d %-9s %-8.2f %-8.2f %-7d %-11s %-7.1f %-9.1f %-13s %-9.1f\n", count, db, round,
          login_text, w50, w99, count - held, sent "/" verified, cpu, cpu * 1000 / count,
          sprintf("%.0f (%.0f)", rss / 1024, peak / 1024), bots
      }' "$data"/bots_*.txt
    # Where the logins' time went: the server's closing figures.
    grep -hE "password checks:|store (writes|reads)" "$data/server.log" | sed 's/^\[[^]]*\] /        /' || true
  done
done
