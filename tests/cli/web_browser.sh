#!/usr/bin/env bash
# The server's web pages in a real browser: vurix-server with --http, a
# rider (vurix-bots) finishes the first internal level through the game
# protocol, then headless Chromium, driven by Selenium, opens the front
# page, follows the level to its table, finds the time the server verified,
# and downloads the ride's replay, which vurix-tool plays to the same finish.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$1
source_dir=$2
work=$(mktemp -d)
server=
bots=
trap '[[ -n $server ]] && kill -KILL "$server" 2>/dev/null; [[ -n $bots ]] && kill -KILL "$bots" 2>/dev/null;
      rm -rf "$work"' EXIT
python=/usr/bin/python3
[[ -x $python ]] || python=python3
if ! command -v chromium >/dev/null || ! command -v chromedriver >/dev/null || ! "$python" -c 'import selenium' 2>/dev/null; then
  echo "web_browser: chromium, chromium-driver or python3-selenium missing (scripts/setup.sh installs them), skipped"
  exit 0
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_grep() { for _ in $(seq $(($3 * 10))); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done; return 1; }
free_port() {
  "$python" -c '
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
cp "$run_dir/vurix-server" "$run_dir/vurix-bots" "$run_dir/vurix-tool" "$work/"
[[ -f $run_dir/vurix.res ]] && cp "$run_dir/vurix.res" "$work/"
cp -r "$run_dir/rec" "$work/rec"
# The rider sends a recorded run, ridden with seed 0: every connection gets that seed.
port=$(free_port)
web=$(free_port)
(cd "$work" && exec ./vurix-server --data "$work/data" --listen "127.0.0.1:$port" --http "127.0.0.1:$web" --seed 0 \
  --open-registration 2>"$work/server.log") &
server=$!
wait_grep "listening on" "$work/server.log" 20 || fail "the server did not start: $(cat "$work/server.log")"
grep -q "web pages on 127.0.0.1 port $web" "$work/server.log" || fail "no web pages: $(cat "$work/server.log")"

(cd "$work" && exec ./vurix-bots --port "$port" --clients 1 --seconds 16 --levels 1 >"$work/bots.out" 2>&1) &
bots=$!
wait_grep "bot0 finished \"QWQUU001\"" "$work/server.log" 60 || fail "the ride was not verified: $(tail -5 "$work/server.log")"
wait "$bots"
bots=
# The server logs milliseconds; the tables show hundredths, as the game does.
verified=$(sed -n 's/.*bot0 finished "QWQUU001" in \([0-9:]*\) (replay.*/\1/p' "$work/server.log" | head -n 1)
shown=${verified%?}
[[ -n $verified ]] || fail "no verified time in the log"

mkdir -p "$work/downloads"
replay=$("$python" -u "$source_dir/tests/cli/lib/web_browser.py" "http://127.0.0.1:$web" bot0 "$shown" "$work/downloads" \
  2>"$work/browser.err")
status=$?
[[ -n $replay && -f $replay ]] ||
  fail "the browser (exit $status, printed \"$replay\"): $(tail -20 "$work/browser.err"); downloads: $(ls -la "$work/downloads")"
if [[ -n $replay && -f $replay ]]; then
  played=$(cd "$work" && ./vurix-tool replay "$replay" 2>&1)
  echo "$played" | grep -q "\"time\":\"$verified\"" || fail "the downloaded replay does not play to $verified: $played"
  echo "$played" | grep -q '"end_state":2' || fail "the downloaded replay does not end finished: $played"
fi

kill -TERM "$server"
wait "$server"
code=$?
server=
[[ $code -eq 0 ]] || fail "the server exited with $code"
((failures == 0)) && echo "web_browser ok"
exit $((failures > 0))
