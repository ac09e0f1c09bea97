#!/usr/bin/env bash
# vurix-levelbot finds inputs that finish a small level with an apple on a
# hump, and `vurix-tool sim` confirms them; a level it cannot finish (the
# flower in a room of its own) makes it give up with exit 1.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-levelbot-XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/hump.txt" <<'SRC'
title "Hump"
scale -1 1
polygon
  0 0
  hill 8 14 0 0.8 10
  24 0
  24 8
  0 8
end
start 2 0.5
apple 11 1.7
flower 21 0.6
SRC
"$run/vurix-levelc" "$work/hump.txt" "$work/hump.lev" || fail "hump: does not compile"
out=$("$run/vurix-levelbot" "$work/hump.lev" "$work/hump.inputs" --beam 16 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "hump: exit $code: $(cat "$work/err")"
[[ $out == "$work/hump.lev: finished in "*" steps ("*" s)" ]] || fail "hump: $out"
sim=$("$run/vurix-tool" sim "$work/hump.lev" "$work/hump.inputs")
[[ $sim == *'"state":2,"apples":1,'* ]] || fail "hump: replay: ${sim:0:120}"

cat >"$work/sealed.txt" <<'SRC'
title "Sealed"
polygon
  0 0
  12 0
  12 8
  0 8
end
# a room of its own, with no way in from the start
rect 14 0 20 8
start 2 0.5
flower 17 0.6
SRC
"$run/vurix-levelc" "$work/sealed.txt" "$work/sealed.lev" || fail "sealed: does not compile"
"$run/vurix-levelbot" "$work/sealed.lev" "$work/sealed.inputs" --beam 4 --max-steps 2000 >/dev/null 2>"$work/err"; code=$?
[[ $code -eq 1 ]] || fail "sealed: exit $code"
grep -q "not finished" "$work/err" || fail "sealed: $(cat "$work/err")"
"$run/vurix-levelbot" "$work/hump.lev" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "usage: not exit 2"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "vurix-levelbot ok"
