#!/usr/bin/env bash
# The vurix command line from the outside: usage text (standard output for
# -h, standard error and exit 2 for an option the program does not have),
# bad start paths (exit 1, before any window), the start-up information
# lines and where the logs go. The program is copied
# into a scratch directory, since it works in its own directory (logs beside
# the executable) and a relative start path is taken from there.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$1
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
copy_game "$run_dir"
vurix="$work/vurix"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: runs vurix from another directory, fills $out, $err and $code.
run() {
  (cd / && timeout 30 "$vurix" "$@" >"$work/out" 2>"$work/err")
  code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  # Log lines on stderr carry terminal colours; messages are matched without them.
  sed 's/\x1b\[[0-9;]*m//g' "$work/err" >"$work/err.plain"
}

expect_code() {  # expected, what
  [[ $code -eq $1 ]] || fail "$2: exit code $code, expected $1 (stderr: $err)"
}
expect_line() {  # exact line, what
  grep -qxF -- "$1" "$work/err.plain" || fail "$2: no line '$1' on stderr: $err"
}

printf '%s\n' \
  "usage: vurix [options] [lev/rec path]" \
  "" \
  "options" \
  "  -a path   override config file path to execute on startup" \
  "  -r reso   set resolution" \
  "  -f        force fullscreen" \
  "  -w        force windowed" \
  "  -d        dump frames to stdout" \
  "  -c fps    constfps (online mode disabled)" \
  "  -o        exit once rec has finished playing (if running in test mode)" \
  "  -h        help" \
  "  --edit lev  open the level editor on a .lev file (a new level when it is missing)" \
  "" \
  "if lev/rec is specified, ui and online stuff is disabled" >"$work/usage.expected"

for help in -h --help "-h missing.lev -r" "-d --help"; do
  # shellcheck disable=SC2086
  run $help
  expect_code 0 "vurix $help"
  cmp -s "$work/out" "$work/usage.expected" || fail "vurix $help: usage differs: $(diff "$work/usage.expected" "$work/out")"
  [[ -z $err ]] || fail "vurix $help: wrote to stderr: $err"
done

# Options the program does not have: the reason and the usage on stderr, exit 2.
for bad in --bogus -x "foo -x" "-a"; do
  # shellcheck disable=SC2086
  run $bad
  expect_code 2 "vurix $bad"
  tail -n 14 "$work/err.plain" | cmp -s - "$work/usage.expected" || fail "vurix $bad: no usage on stderr: $err"
  [[ -z $out ]] || fail "vurix $bad: wrote to stdout"
done
run --bogus
expect_line 'unrecognized option: "--bogus"' "--bogus"
run foo -x
expect_line 'unrecognized argument: "foo"' "foo -x"

run missing.lev
expect_code 1 "missing start path"
expect_line 'file doesn'"'"'t exist: "missing.lev"' "missing start path"

touch "$work/notes.txt"
run -r 800x notes.txt
expect_code 1 "unknown file type"
expect_line 'failed to parse resolution "800x"' "unknown file type"
expect_line 'unknown file type: "notes.txt" (a .lev or .rec file is played)' "unknown file type"

# An absolute path works from anywhere and is printed as given.
run -r 800x "$work/notes.txt"
expect_line "unknown file type: \"$work/notes.txt\" (a .lev or .rec file is played)" "absolute start path"

# Files that are no level or replay end the program with the reason before
# a window opens.
printf 'not a level' >"$work/junk.lev"
rm -f "$work/log.txt"
run -r 640x480 junk.lev
expect_code 1 "unreadable level"
grep -qF 'Failed to read level: "junk.lev"' "$work/err.plain" || fail "unreadable level: no reason on stderr: $err"
grep -q "window up" "$work/log.txt" 2>/dev/null && fail "unreadable level: a window opened"

# A replay with nothing in it: start-up reports the mode and rate, then the
# reason, and ends with 1 without a window.
: >"$work/empty.REC"
run -c 60 -r 640x480 empty.REC
expect_code 1 "empty replay"
grep -qF 'Failed to read replay: "empty.REC"' "$work/err.plain" || fail "empty replay: no reason on stderr: $err"
grep -q "window up" "$work/log.txt" 2>/dev/null && fail "empty replay: a window opened"
grep -qF "vurix alpha $VURIX_VERSION" "$work/err" || fail "empty replay: no version line: $err"
grep -qF "rec mode enabled (empty.REC)" "$work/err" || fail "empty replay: no rec mode line: $err"
grep -qF "constfps enabled (60 fps)" "$work/err" || fail "empty replay: no constfps line: $err"
# The log files are written beside the executable, not where it was started.
grep -qF "rec mode enabled (empty.REC)" "$work/log.txt" 2>/dev/null || fail "log.txt not beside the executable"
[[ ! -e /log.txt || /log.txt -ot "$work/empty.REC" ]] || fail "log.txt written in the starting directory"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "entry: all passed"
