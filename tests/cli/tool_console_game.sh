#!/usr/bin/env bash
# vurix-tool console with the game's commands: a level loaded by name from
# extdir, a run ended by reset and saved, played back, and deleted; failures
# and usage lines as the game console shows them.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$(cd "$1" && pwd)/vurix-tool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/lev" "$work/rec"
cp "$2/tests/cli/data/shortflat.lev" "$work/lev/"
expected='error: Run must end before replay can be saved
Saved rec/first.rec
lastext = "shortflat"
error: invalid replay name: "../out"
error: invalid internal number: 56
error: Failed to load level: "nosuch.lev"
error: usage: lev [name [hash]]
error: need +- for command "throttle"'
out=$(cd "$work" && printf '%s\n' 'lev shortflat' 'saverec first' 'reset' 'saverec first' 'lastext' \
  'saverec ../out' 'rec first' 'int 56' 'lev nosuch' 'lev a b c' '+throttle' 'throttle' '-throttle' \
  | "$tool" console 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
[[ $out == "$expected" ]] || fail "output was:
$out"
[[ -s $work/rec/first.rec ]] || fail "no saved replay"
[[ ! -e $work/out.rec ]] || fail "a replay name left its folder"

out=$(cd "$work" && printf '%s\n' 'deleterec first y' | "$tool" console); code=$?
[[ $code -eq 0 && -z $out ]] || fail "deleterec: code $code output $out"
[[ ! -e $work/rec/first.rec ]] || fail "deleterec left the file"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "tool_console_game: all passed"
