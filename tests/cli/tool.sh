#!/usr/bin/env bash
# The vurix-tool dispatcher: help, unknown subcommands, usage errors and the
# one-JSON-object output of a subcommand. Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$1/vurix-tool"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$tool" version 2>/dev/null); code=$?
[[ $code -eq 0 ]] || fail "version: exit code $code"
[[ $out == "{\"name\":\"vurix alpha\",\"version\":\"$VURIX_VERSION\"}" ]] || fail "version: output $out"

for help in -h --help; do
  out=$("$tool" "$help" 2>/dev/null); code=$?
  [[ $code -eq 0 ]] || fail "$help: exit code $code"
  grep -q "^usage: vurix-tool <command>" <<<"$out" || fail "$help: no usage line: $out"
  grep -q "^  version " <<<"$out" || fail "$help: subcommand version not listed: $out"
done

err=$("$tool" 2>&1 >/dev/null); code=$?
[[ $code -eq 2 ]] || fail "no arguments: exit code $code"
grep -q "^usage: vurix-tool" <<<"$err" || fail "no arguments: no usage on stderr: $err"

out=$("$tool" nosuch 2>"${TMPDIR:-/tmp}/vurix-tool-err.$$"); code=$?
err=$(cat "${TMPDIR:-/tmp}/vurix-tool-err.$$"); rm -f "${TMPDIR:-/tmp}/vurix-tool-err.$$"
[[ $code -eq 2 ]] || fail "unknown command: exit code $code"
[[ -z $out ]] || fail "unknown command: wrote to stdout: $out"
grep -qF 'unknown command "nosuch"' <<<"$err" || fail "unknown command: message $err"

err=$("$tool" version extra 2>&1 >/dev/null); code=$?
[[ $code -eq 2 ]] || fail "usage error: exit code $code"
grep -q "^usage: vurix-tool version" <<<"$err" || fail "usage error: message $err"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "tool: all passed"
