#!/usr/bin/env bash
# vurix-tool console: lines from standard input or --exec FILE run through the
# headless console; its lines come out on standard output, errors prefixed.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$1/vurix-tool"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-console-XXXXXX")
trap 'rm -rf "$work"' EXIT

expected='hello
[p   ] up = "+throttle"
error: duplicate keymap id: '"'"'p'"'"'
error: failed to parse key "Return"
fps = 1000
fps = 250
error: value for "fps" must be in range [0,100000]
error: unknown command or variable "nosuch"
error: usage: bind [map ids] key cmd'
out=$(printf '%s\n' 'echo hello' 'bind up +throttle' 'bind pp a spynext' 'bind Return x' \
  'fps' 'fps 250' 'fps 200000' 'nosuch' '# a comment' '' 'bind' | "$tool" console 2>"$work/err"); code=$?
[[ $code -eq 0 ]] || fail "stdin: exit code $code"
[[ $out == "$expected" ]] || fail "stdin: output was:
$out"
[[ ! -s $work/err ]] || fail "stdin: wrote to stderr: $(cat "$work/err")"

# exit ends the input early; CRLF lines work.
out=$(printf 'echo one\r\nexit\r\necho two\r\n' | "$tool" console); code=$?
[[ $code -eq 0 && $out == "one" ]] || fail "exit: code $code output $out"

# --exec FILE, and autosave.cfg written owner-only with the saved bindings.
cat >"$work/lines.cfg" <<EOF
cfgdir "$work"
defaultbinds y
alias greet "echo hi"
autosave
greet
EOF
out=$("$tool" console --exec "$work/lines.cfg" </dev/null); code=$?
[[ $code -eq 0 ]] || fail "--exec: exit code $code"
grep -qxF "written config file: \"$work/autosave.cfg\"" <<<"$out" || fail "--exec: no autosave line: $out"
grep -qx 'hi' <<<"$out" || fail "--exec: alias did not run: $out"
[[ -f $work/autosave.cfg ]] || fail "autosave.cfg missing"
[[ $(stat -c %a "$work/autosave.cfg") == 600 ]] || fail "autosave.cfg mode $(stat -c %a "$work/autosave.cfg")"
grep -qxF 'bind prf  t                   "toggle timer"' "$work/autosave.cfg" || fail "autosave.cfg: no merged t binding"
grep -qxF 'alias     greet               "echo hi"' "$work/autosave.cfg" || fail "autosave.cfg: no alias line"

# The saved file restores the settings in a fresh console.
out=$(printf '%s\n' "cfgdir \"$work\"" 'exec autosave' 'greet' | "$tool" console); code=$?
[[ $code -eq 0 && $(tail -n 1 <<<"$out") == "hi" ]] || fail "exec autosave: code $code output $out"
! grep -q '^error: ' <<<"$out" || fail "exec autosave: errors: $(grep '^error: ' <<<"$out")"
grep -qxF '[u   ] shift+return = "returnalt"' <<<"$out" || fail "exec autosave: bindings not echoed"

# Usage errors exit 2, an unreadable file 1.
"$tool" console --bogus </dev/null >/dev/null 2>&1; code=$?
[[ $code -eq 2 ]] || fail "bad option: exit code $code"
"$tool" console --exec "$work/nothere.cfg" >/dev/null 2>&1; code=$?
[[ $code -eq 1 ]] || fail "missing --exec file: exit code $code"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "tool_console: all passed"
