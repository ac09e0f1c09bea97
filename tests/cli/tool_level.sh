#!/usr/bin/env bash
# vurix-tool level FILE.lev: the JSON of a fixture level, and the exit codes
# and messages for files that do not load.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$1/vurix-tool"
seeds="$2/tests/fuzz/level"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-level-XXXXXX")
trap 'rm -rf "$work"' EXIT

expected='{"identity":1599021477,"level_id":1001,"title":"Flat fixture","lgr":"default","ground":"ground","sky":"sky","polygons":1,"grass_polygons":0,"vertices":4,"objects":3,"apples":1,"killers":0,"flowers":1,"pictures":0,"start":[0,1717986918],"segments":4,"bounds":[-216552251063,-1803886263,216552251063,87703232183],"grid":[51,11]}'
out=$("$tool" level "$seeds/flat.lev" 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "flat: exit code $code"
[[ $out == "$expected" ]] || fail "flat: output was:
$out"
[[ ! -s $work/err ]] || fail "flat: wrote to stderr: $(cat "$work/err")"

# Grass polygons and the start are counted with everything read.
out=$("$tool" level "$seeds/hilly.lev"); code=$?
[[ $code -eq 0 && $out == *'"polygons":2,"grass_polygons":1,"vertices":233,"objects":6,"apples":3,"killers":1,"flowers":1,"pictures":1,'* ]] ||
  fail "hilly: code $code output $out"

# A version 06 file has no graphics names and no level id.
out=$("$tool" level "$seeds/tiny06.lev"); code=$?
[[ $code -eq 0 && $out == *'"level_id":0,"title":"tiny","lgr":"","ground":"","sky":"",'* ]] ||
  fail "tiny06: code $code output $out"

# Failures: the program's message on stderr, nothing on stdout, exit 1.
check_failure() {  # name file message
  local out code err
  out=$("$tool" level "$2" 2>"$work/err"); code=$?
  err=$(cat "$work/err")
  [[ $code -eq 1 ]] || fail "$1: exit code $code"
  [[ -z $out ]] || fail "$1: wrote to stdout: $out"
  [[ $err == "$3" ]] || fail "$1: stderr was: $err"
}
head -c 100 "$seeds/flat.lev" >"$work/short.lev"
check_failure truncated "$work/short.lev" "Failed to read level: \"$work/short.lev\": truncated at byte 100"
printf 'NOTALEVEL' >"$work/magic.lev"
check_failure magic "$work/magic.lev" "Failed to read level: \"$work/magic.lev\": not a level file"
cp "$seeds/tiny.lev" "$work/limit.lev"
# Polygon count 100001 (a double at offset 130).
printf '\x00\x00\x00\x00\x10\x6a\xf8\x40' | dd of="$work/limit.lev" bs=1 seek=130 conv=notrunc status=none
check_failure limit "$work/limit.lev" "Level exceeds polygon limit (100000)"
check_failure missing "$work/none.lev" "Failed to open file: \"$work/none.lev\""
# A FIFO is refused at once instead of blocking the open for ever.
mkfifo "$work/fifo.lev"
out=$(timeout 60 "$tool" level "$work/fifo.lev" 2>&1); code=$?
[[ $code -eq 1 && $out == "Failed to open file: \"$work/fifo.lev\": not a regular file" ]] ||
  fail "fifo: code $code output $out"

# Usage errors exit 2.
"$tool" level >/dev/null 2>&1; code=$?
[[ $code -eq 2 ]] || fail "no argument: exit code $code"
"$tool" level a.lev b.lev >/dev/null 2>&1; code=$?
[[ $code -eq 2 ]] || fail "two arguments: exit code $code"

[[ $failures -eq 0 ]] && echo "tool_level: all passed"
exit $(( failures > 0 ))
