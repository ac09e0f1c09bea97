#!/usr/bin/env bash
# Every internal level compiles from its source and is finished by its
# recorded inputs (tests/levels/QWQUU0nn.inputs) when `vurix-tool sim` drives
# a bike over it: the run must end in state 2 (finished), not die or run out
# of inputs; so must the proof replay the build records from them into rec/.
# The compiled file must equal the one the build packs.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir="$1"
src="$2"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-levels-XXXXXX")
trap 'rm -rf "$work"' EXIT

for n in $(seq -w 1 55); do
  name="QWQUU0$n"
  lev="$work/$name.lev"
  if ! "$run_dir/vurix-levelc" "$src/res/levels/$name.txt" "$lev" 2>"$work/err"; then
    fail "$name: does not compile: $(cat "$work/err")"
    continue
  fi
  packed="$run_dir/../res-gen/$name.lev"
  if [[ -f $packed ]] && ! cmp -s "$lev" "$packed"; then
    fail "$name: the packed level differs from its source"
  fi
  inputs="$src/tests/levels/$name.inputs"
  if [[ ! -f $inputs ]]; then
    fail "$name: no recorded inputs"
    continue
  fi
  out=$("$run_dir/vurix-tool" sim "$lev" "$inputs" 2>"$work/err")
  [[ $out == *'"state":2,'* ]] || fail "$name: not finished: ${out:0:80} $(cat "$work/err")"
  # The shipped proof replay, played the way the game finds its level: from
  # the internal levels of vurix.res, in the run directory.
  replay="$run_dir/rec/$name.rec"
  if [[ ! -f $replay ]]; then
    fail "$name: no proof replay in rec/"
    continue
  fi
  out=$(cd "$run_dir" && ./vurix-tool replay "rec/$name.rec" 2>"$work/err")
  [[ $out == *'"end_state":2,"state":2,'* ]] || fail "$name: proof replay does not finish: ${out:0:80} $(cat "$work/err")"
done

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all 55 internal levels finished"
