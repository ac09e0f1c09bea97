#!/usr/bin/env bash
# The kuski cache across runs of the game: a damaged cache/kuski is reported
# once ("Kuski cache corrupt"), the game plays on, and the save at exit
# replaces it with a good empty cache through a temporary file, so the next
# start is silent; a good cache is read and written back unchanged.
# Without a display there is no window to test, and the test says so.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
need_display kuski_cache
copy_game "$run_dir"
mkdir -p "$work/lev" "$work/cache"
cp "$2/tests/cli/data/shortflat.lev" "$work/lev/"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One level run in test mode, ended by the window system as a player would.
play() {
  rm -f "$work/log.txt"
  (cd "$work" && exec ./vurix -w lev/shortflat.lev) >"$work/out" 2>"$work/err" &
  pid=$!
  wait_window_up || fail "$1: the window never came up: $(cat "$work/err")"
  kill -TERM "$pid" 2>/dev/null
  wait_exit 20 "$1"
  [[ $code -eq 0 ]] || fail "$1: exit code $code: $(cat "$work/err")"
}

# Three entries announced, two there.
printf '\x03\x00\x00\x00' >"$work/cache/kuski"
for id in 1 2; do printf "\\x0$id\\x00\\x00\\x00kuski$id\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"; done >>"$work/cache/kuski"
play "a damaged cache"
[[ $(grep -c "Kuski cache corrupt" "$work/err") -eq 1 ]] || fail "the damage was not reported once: $(cat "$work/err")"
[[ $(od -An -tx1 "$work/cache/kuski" | tr -d ' \n') == 00000000 ]] ||
  fail "the damaged cache was not replaced by an empty one: $(od -An -tx1 "$work/cache/kuski")"
[[ -f "$work/cache/shirt" ]] || fail "no shirt archive written"
ls "$work/cache" | grep -q tmp && fail "a temporary file was left: $(ls "$work/cache")"

play "the replaced cache"
grep -q "Kuski cache corrupt" "$work/err" && fail "the replaced cache was reported damaged"

# A good cache of two kuskis comes back byte for byte.
printf '\x02\x00\x00\x00' >"$work/cache/kuski"
for id in 1 2; do printf "\\x0$id\\x00\\x00\\x00kuski$id\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"; done >>"$work/cache/kuski"
cp "$work/cache/kuski" "$work/kuski.before"
play "a good cache"
cmp -s "$work/kuski.before" "$work/cache/kuski" || fail "the good cache changed"
grep -q "Kuski cache corrupt" "$work/err" && fail "a good cache was reported damaged"

rm -rf "$work"
if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "kuski_cache: all passed"
