#!/usr/bin/env bash
# The game's online client against our own server on one machine: the
# player logs in with the name and password hash from its settings, is
# welcomed, and stays connected while a second player (a vurix-bots rider)
# rides the first internal level to a finish that the server verifies,
# without a protocol error or a relayed run that ends otherwise in the
# game's copy; at the server's shutdown the game is told so.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$1
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
server=
bots=
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; [[ -n $server ]] && kill -KILL "$server" 2>/dev/null;
      [[ -n $bots ]] && kill -KILL "$bots" 2>/dev/null; [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
own_display 800x600x24
need_display server_online
command -v python3 >/dev/null || { echo "server_online: no python3, skipped"; exit 0; }
copy_game "$run_dir"
cp "$run_dir/vurix-server" "$run_dir/vurix-bots" "$work/"
cp -r "$run_dir/rec" "$work/rec"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_grep() { for _ in $(seq $(($3 * 10))); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done; return 1; }

# A free port in the range the game's port setting takes (1024 to 49151).
port=$(python3 -c '
import random, socket
for _ in range(100):
    p = random.randint(20000, 49151)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p)); print(p); break
    except OSError: pass
    finally: s.close()')
printf 'pw\n' | "$work/vurix-server" --data "$work/data" user add ann >/dev/null 2>&1 || fail "user add"
# The bot rides a recorded run, ridden with seed 0: every connection gets that seed.
(cd "$work" && exec ./vurix-server --data "$work/data" --listen "127.0.0.1:$port" --open-registration --seed 0 2>"$work/server.log") &
server=$!
wait_grep "listening on" "$work/server.log" 10 || fail "the server did not start: $(cat "$work/server.log")"

hash=$(python3 -c 'import hashlib; print(hashlib.sha256(b"Tq7Wn2Lxpw").hexdigest().upper())')
mkdir -p "$work/cfg"
printf 'name ann\npwdhash %s\nhost 127.0.0.1\nport %s\nautoconnect 1\n' "$hash" "$port" >"$work/cfg/online.cfg"
(cd "$work" && exec ./vurix -w -r 800x600 -a cfg/online.cfg >"$work/out" 2>"$work/err") &
pid=$!
wait_grep "ann logged in" "$work/server.log" 20 || fail "the game did not log in: $(tail -5 "$work/log.txt" 2>/dev/null)"
wait_grep "Welcome, ann" "$work/log.txt" 10 || fail "the game did not show the welcome"

# A second player rides the first internal level once, and is watched. The
# bot's time covers its login too, which takes seconds on a loaded machine.
(cd "$work" && exec ./vurix-bots --port "$port" --clients 1 --seconds 30 --levels 1 >"$work/bots.out" 2>&1) &
bots=$!
wait_grep "bot0 finished \"QWQUU001\"" "$work/server.log" 60 || fail "the rider's finish was not verified: $(tail -5 "$work/server.log")"
wait "$bots"
bots=
grep -q "clients held      1 of 1" "$work/bots.out" || fail "the rider was dropped: $(cat "$work/bots.out")"
grep -q "status .* != eev" "$work/log.txt" "$work/err.txt" 2>/dev/null && fail "the game's copy of the relayed run ended otherwise"
grep -q "Protocol error" "$work/log.txt" "$work/err.txt" 2>/dev/null && fail "the game saw a protocol error"
grep -q "ann (user 1) left" "$work/server.log" && fail "the game left early"

kill -TERM "$server"
wait "$server"
code=$?
server=
[[ $code -eq 0 ]] || fail "the server exited with $code"
wait_grep "The server is shutting down" "$work/log.txt" 10 || fail "the game was not told of the shutdown"
wait_grep "Disconnected from server" "$work/log.txt" 10 || fail "the game did not see the end of the connection"

((failures == 0)) && echo "server_online ok"
exit $((failures > 0))
