#!/usr/bin/env bash
# vurix-levelc: a source compiles into a level the game reads; mistakes are
# reported as FILE:LINE: message with exit 1; warnings pass unless --strict;
# bad usage exits 2; --identity and --table read compiled files.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
levelc="$1/vurix-levelc"
tool="$1/vurix-tool"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-levelc-XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/good.txt" <<'SRC'
title "Good"
polygon
  0 0
  hill 4 12 0 1 8
  20 0
  20 8
  0 8
end
start 1 0.5
apple 8 1.9
flower 18 0.6
picture tree 3 2.2
SRC
out=$("$levelc" -v "$work/good.txt" "$work/good.lev" 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "good: exit $code: $(cat "$work/err")"
[[ $out == "$work/good.lev: identity "*", 1 polygons, 13 vertices, 3 objects (1 apples), 1 pictures" ]] ||
  fail "good: summary: $out"
json=$("$tool" level "$work/good.lev" 2>&1) || fail "good: the game's loader refused it: $json"
[[ $json == *'"apples":1,'* && $json == *'"flowers":1,'* ]] || fail "good: level content: $json"
identity=$("$levelc" --identity "$work/good.lev") || fail "--identity failed"
[[ $identity =~ ^[0-9A-F]{8}\ .*good\.lev$ ]] || fail "--identity printed: $identity"
"$levelc" --table "$work/table.cpp" "$work/good.lev" || fail "--table failed"
grep -q "0x${identity:0:8}u,  // good.lev" "$work/table.cpp" || fail "--table wrote: $(cat "$work/table.cpp")"

# A mistake: the file and line, nothing written.
printf 'title "Bad"\npolygon\n 0 0\n 1 oops\nend\n' >"$work/bad.txt"
"$levelc" "$work/bad.txt" "$work/bad.lev" 2>"$work/err"; code=$?
[[ $code -eq 1 ]] || fail "bad: exit $code"
[[ $(cat "$work/err") == "$work/bad.txt:4: vertex: expected a number, found \"oops\"" ]] || fail "bad: $(cat "$work/err")"
[[ ! -e $work/bad.lev ]] || fail "bad: a file was written"

# Warnings: crossing edges and a buried apple; --strict makes them fatal.
printf 'title "W"\nrect 0 0 10 10\nrect 5 5 15 8\nstart 1 1\nflower 2 1\napple 12 6\n' >"$work/warn.txt"
"$levelc" "$work/warn.txt" "$work/warn.lev" 2>"$work/err"; code=$?
[[ $code -eq 0 ]] || fail "warn: exit $code"
grep -q "warn.txt:3: warning: the polygon crosses the one on line 2 at" "$work/err" || fail "warn: $(cat "$work/err")"
"$levelc" --strict "$work/warn.txt" "$work/strict.lev" 2>/dev/null; code=$?
[[ $code -eq 1 && ! -e $work/strict.lev ]] || fail "--strict: exit $code"

"$levelc" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "no arguments: not exit 2"
"$levelc" --bogus a b >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "unknown option: not exit 2"
"$levelc" "$work/missing.txt" "$work/x.lev" 2>"$work/err"; code=$?
[[ $code -eq 1 ]] && grep -q 'cannot read' "$work/err" || fail "missing source: exit $code $(cat "$work/err")"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "vurix-levelc ok"
