#!/usr/bin/env bash
# vurix-tool sim FILE.lev INPUTS: a turned bike under throttle rides the flat
# fixture to its flower; the end state, the trace and the exit codes.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$1/vurix-tool"
levels="$2/tests/fuzz/level"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-sim-XXXXXX")
trap 'rm -rf "$work"' EXIT

# inputs FILE STEPS: one step of turn, then throttle; seed 0 throughout.
inputs() {
  { printf '\x10\x00'; for ((i = 1; i < $2; i++)); do printf '\x01\x00'; done; } >"$1"
}
inputs "$work/ride.in" 5000
inputs "$work/short.in" 3500

# The ride finishes at step 3830 and stops there, before the inputs end.
out=$("$tool" sim "$levels/flat.lev" "$work/ride.in" 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "ride: exit code $code ($(cat "$work/err"))"
[[ $out == '{"steps":3830,"frame":3830,"state":2,"apples":1,"flags":1677721622,"rng":173973070,"dstate":"'* ]] ||
  fail "ride: output was: $out"
[[ $out == *'"trace":[]}' ]] || fail "ride: trace without --every: $out"
hex=$(sed -n 's/.*"dstate":"\([0-9a-f]*\)".*/\1/p' <<<"$out")
[[ ${#hex} -eq 552 ]] || fail "ride: dstate of ${#hex} hex digits"
sum=$(sha256sum <<<"$out" | cut -d' ' -f1)
[[ $sum == e254c8c28abbeaf720d43b1ce7cf7bbe8834d907646e2b39bcb18ca7f6970fb5 ]] || fail "ride: output changed: $out"
[[ ! -s $work/err ]] || fail "ride: wrote to stderr: $(cat "$work/err")"

# --every 500: a record after each step ending on a multiple of 500; the one
# at 3500 is the end state of a ride of 3500 inputs.
out=$("$tool" sim "$levels/flat.lev" "$work/ride.in" --every 500); code=$?
frames=$(grep -o '"frame":[0-9]*' <<<"$out" | tr '\n' ' ')
[[ $code -eq 0 && $frames == '"frame":3830 "frame":500 "frame":1000 "frame":1500 "frame":2000 "frame":2500 "frame":3000 "frame":3500 ' ]] ||
  fail "every: code $code frames $frames"
short=$("$tool" sim "$levels/flat.lev" "$work/short.in")
short_hex=$(sed -n 's/.*"dstate":"\([0-9a-f]*\)".*/\1/p' <<<"$short")
[[ $short == '{"steps":3500,"frame":3500,"state":0,'* ]] || fail "short: output was: $short"
[[ $out == *"{\"frame\":3500,\"dstate\":\"$short_hex\"}]}" ]] || fail "every: frame 3500 differs from the short ride"

# --options 1: the flower does not end the run; the bike rides on into the wall.
out=$("$tool" sim "$levels/flat.lev" "$work/ride.in" --options 1); code=$?
[[ $code -eq 0 && $out == '{"steps":4374,"frame":4374,"state":1,"apples":1,'* ]] || fail "options: code $code output $out"

# Failures: message on stderr, nothing on stdout, exit 1.
check_failure() {  # name message args...
  local name=$1 message=$2 out code
  shift 2
  out=$("$tool" sim "$@" 2>"$work/err"); code=$?
  [[ $code -eq 1 ]] || fail "$name: exit code $code"
  [[ -z $out ]] || fail "$name: wrote to stdout: $out"
  [[ $(cat "$work/err") == "$message" ]] || fail "$name: stderr was: $(cat "$work/err")"
}
printf '\x01' >"$work/odd.in"
check_failure odd "Input file has an odd number of bytes (1): \"$work/odd.in\"" "$levels/flat.lev" "$work/odd.in"
check_failure no-inputs "Failed to open file: \"$work/none.in\"" "$levels/flat.lev" "$work/none.in"
# More steps than ten hours: refused before it is read; a FIFO is no file.
truncate -s 36000002 "$work/huge.in"
check_failure huge "Input file too big: 36000002 bytes (at most 36000000): \"$work/huge.in\"" "$levels/flat.lev" "$work/huge.in"
mkfifo "$work/fifo.in"
check_failure fifo "Failed to open file: \"$work/fifo.in\": not a regular file" "$levels/flat.lev" "$work/fifo.in"
check_failure no-level "Failed to open file: \"$work/none.lev\"" "$work/none.lev" "$work/ride.in"
printf 'NOTALEVEL' >"$work/bad.lev"
check_failure bad-level "Failed to read level: \"$work/bad.lev\": not a level file" "$work/bad.lev" "$work/ride.in"

# An empty input file is no steps at all: the settled start.
: >"$work/empty.in"
out=$("$tool" sim "$levels/flat.lev" "$work/empty.in"); code=$?
[[ $code -eq 0 && $out == '{"steps":0,"frame":0,"state":0,"apples":0,"flags":1677721604,"rng":0,'* ]] ||
  fail "empty: code $code output $out"

# Usage errors exit 2.
for args in "" "$levels/flat.lev" "a b c" "a b --every 0" "a b --every" "a b --options x" "a b --speed 2" "a b --options -1"; do
  # shellcheck disable=SC2086
  "$tool" sim $args >/dev/null 2>&1; code=$?
  [[ $code -eq 2 ]] || fail "usage '$args': exit code $code"
done

[[ $failures -eq 0 ]] && echo "tool_sim: all passed"
exit $(( failures > 0 ))
