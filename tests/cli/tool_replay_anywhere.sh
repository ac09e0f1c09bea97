#!/usr/bin/env bash
# vurix-tool replay finds the internal levels from any working directory: a
# folder without vurix.res uses the archive beside the tool's executable
# (found through the kernel's link, so a symbolic link elsewhere works too),
# while the replay's path stays relative to the working directory and an
# archive in the working directory comes first.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run=$(cd "$1" && pwd)
tool="$run/vurix-tool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

proof="$run/rec/QWQUU001.rec"
[[ -f $proof && -f $run/vurix.res ]] || { echo "FAIL: no proof replay or vurix.res in $run"; exit 1; }
finished='"end_state":2,"state":2,'

# From the folder above the run directory, as from a repository root.
parent=$(dirname "$run")
out=$(cd "$parent" && "$tool" replay "$(basename "$run")/rec/QWQUU001.rec" 2>"$work/err"); code=$?
[[ $code -eq 0 && $out == *"$finished"* ]] || fail "from the folder above: exit $code, ${out:0:80} $(cat "$work/err")"

# A relative path is the working directory's, not the executable's.
mkdir -p "$work/sub"
cp "$proof" "$work/sub/copy.rec"
out=$(cd "$work" && "$tool" replay sub/copy.rec 2>"$work/err"); code=$?
[[ $code -eq 0 && $out == *"$finished"* ]] || fail "relative path: exit $code, ${out:0:80} $(cat "$work/err")"
(cd "$run" && "$tool" replay sub/copy.rec >/dev/null 2>&1); code=$?
[[ $code -ne 0 ]] || fail "sub/copy.rec was found beside the executable"

# Called through a symbolic link in another folder.
mkdir -p "$work/bin"
ln -s "$tool" "$work/bin/vurix-tool"
out=$(cd "$work" && bin/vurix-tool replay sub/copy.rec 2>"$work/err"); code=$?
[[ $code -eq 0 && $out == *"$finished"* ]] || fail "through a link: exit $code, ${out:0:80} $(cat "$work/err")"

# An archive in the working directory is the one read, even a broken one.
mkdir -p "$work/own"
printf 'not an archive' >"$work/own/vurix.res"
out=$(cd "$work/own" && "$tool" replay ../sub/copy.rec 2>"$work/err"); code=$?
[[ $code -eq 1 ]] || fail "own broken archive: exit $code, ${out:0:80}"
grep -q 'level not found' "$work/err" || fail "own broken archive: $(cat "$work/err")"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "tool_replay_anywhere: all passed"
