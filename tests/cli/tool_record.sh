#!/usr/bin/env bash
# vurix-tool record and replay: a run recorded from raw inputs plays back to
# the same final state as the bike simulated directly (vurix-tool sim), the
# header carries what the run produced, and bad files and usage are refused.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$(cd "$1" && pwd)/vurix-tool"
level="$2/tests/cli/data/shortflat.lev"  # start at 0, an apple at -1.5, a flower at -3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# field NAME JSON: the value of a flat field (a number or a string's text).
field() { sed -nE "s/.*\"$1\":(\"([^\"]*)\"|(-?[0-9]+)).*/\2\3/p" <<<"$2"; }

# inputs FILE STEPS KEYS: STEPS identical inputs (keys byte, seed 0).
inputs() {
  local byte
  byte=$(printf '\\x%02x\\x00' "$3")
  : >"$1"
  for ((i = 0; i < $2; i++)); do printf "$byte"; done >>"$1"
}

inputs "$work/throttle.bin" 3000 1
out=$("$tool" record "$level" "$work/throttle.bin" "$work/run.rec" --kuski 7 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "record: exit code $code ($(cat "$work/err"))"
frames=$(field frames "$out")
[[ $(field end_state "$out") == 2 ]] || fail "record: the run should finish: $out"
[[ $(field result "$out") == "$frames" ]] || fail "record: a finished run's result is its time: $out"
size=$(stat -c %s "$work/run.rec")
[[ $(field bytes "$out") == "$size" ]] || fail "record: bytes $(field bytes "$out"), file has $size"
# Header: magic and version, the level's base name, kuski 7.
header=$(od -An -tx1 -N32 "$work/run.rec" | tr -d ' \n')
[[ ${header:0:8} == 56525201 ]] || fail "record: magic/version ${header:0:8}"
[[ ${header:8:18} == 73686f7274666c6174 ]] || fail "record: level name ${header:8:32}"
[[ ${header:48:8} == 07000000 ]] || fail "record: kuski ${header:48:8}"

sim=$("$tool" sim "$level" "$work/throttle.bin" 2>/dev/null)
[[ $(field steps "$sim") == "$frames" ]] || fail "record: $frames frames, sim took $(field steps "$sim") steps"

out=$("$tool" replay "$level" "$work/run.rec" 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "replay: exit code $code ($(cat "$work/err"))"
[[ $(field played "$out") == "$frames" ]] || fail "replay: played $(field played "$out") of $frames"
[[ $(field frames "$out") == "$frames" ]] || fail "replay: header frames $(field frames "$out")"
[[ $(field state "$out") == 2 && $(field end_state "$out") == 2 ]] || fail "replay: states $out"
[[ $(field apples "$out") == 1 ]] || fail "replay: apples $(field apples "$out")"
[[ $(field dstate "$out") == "$(field dstate "$sim")" ]] || fail "replay: final dstate differs from sim's"
[[ $(field time "$out") =~ ^[0-9]{2}:[0-9]{2}:[0-9]{3}$ ]] || fail "replay: time $(field time "$out")"
[[ ! -s $work/err ]] || fail "replay: unexpected stderr $(cat "$work/err")"

# Without a level the game's lookup finds lev/shortflat.lev.
mkdir -p "$work/game/lev"
cp "$level" "$work/game/lev/"
out=$(cd "$work/game" && "$tool" replay "$work/run.rec" 2>/dev/null); code=$?
[[ $code -eq 0 && $(field played "$out") == "$frames" ]] || fail "replay by lookup: exit $code, $out"
out=$(cd "$work" && "$tool" replay "$work/run.rec" 2>"$work/err"); code=$?
[[ $code -eq 1 ]] || fail "replay without its level: exit code $code"

# On another level (a different identity) it plays with a warning.
other="$2/tests/cli/data/longflat.lev"  # the same, with the flower at -30
out=$("$tool" replay "$other" "$work/run.rec" 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "replay on another level: exit code $code"
grep -q "warning" "$work/err" || fail "replay on another level: no warning"
[[ $(field played "$out") == "$frames" && $(field state "$out") == 0 ]] || fail "replay on another level: $out"

# A run that stops early: inputs run out before the finish.
inputs "$work/short.bin" 300 1
out=$("$tool" record "$level" "$work/short.bin" "$work/short.rec" 2>/dev/null)
[[ $(field frames "$out") == 300 && $(field end_state "$out") == 0 ]] || fail "short record: $out"
[[ $(field result "$out") == 2147483647 ]] || fail "short record: result $(field result "$out")"
[[ $(field bytes "$out") == $((42 + 4 + 5)) ]] || fail "short record: bytes $(field bytes "$out")"

# Damaged files are refused with the replay reader's message.
head -c 30 "$work/run.rec" >"$work/cut.rec"
out=$("$tool" replay "$level" "$work/cut.rec" 2>"$work/err"); code=$?
[[ $code -eq 1 ]] || fail "truncated rec: exit code $code"
grep -q "Failed to read replay: \"$work/cut.rec\"" "$work/err" || fail "truncated rec: $(cat "$work/err")"
printf 'VRR\x02' >"$work/v2.rec"
"$tool" replay "$level" "$work/v2.rec" >/dev/null 2>&1; code=$?
[[ $code -eq 1 ]] || fail "version 2 rec: exit code $code"
"$tool" replay "$level" "$work/none.rec" >/dev/null 2>"$work/err"; code=$?
[[ $code -eq 1 ]] || fail "missing rec: exit code $code"
grep -q "Failed to open file: \"$work/none.rec\"" "$work/err" || fail "missing rec: $(cat "$work/err")"
printf '\x01' >"$work/odd.bin"
"$tool" record "$level" "$work/odd.bin" "$work/x.rec" >/dev/null 2>&1; code=$?
[[ $code -eq 1 ]] || fail "odd inputs: exit code $code"
"$tool" record "$level" "$work/short.bin" "$work/no/such/dir.rec" >/dev/null 2>&1; code=$?
[[ $code -eq 1 ]] || fail "unwritable output: exit code $code"

# Usage errors.
for args in "record" "record $level" "record a b c d" "record a b c --kuski" "record a b c --kuski x" \
            "replay" "replay a b c" "replay --x a"; do
  # shellcheck disable=SC2086
  "$tool" $args >/dev/null 2>&1; code=$?
  [[ $code -eq 2 ]] || fail "usage '$args': exit code $code"
done

[[ $failures -eq 0 ]] && echo "tool_record: all passed"
exit $((failures > 0))
