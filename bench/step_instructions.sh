#!/usr/bin/env bash
# Instructions per simulation step, counted by callgrind over whole replays
# played by vurix-tool (bike_step inclusive, divided by the replay's steps),
# beside the part of them spent in the fixed-point arithmetic itself (the
# lines of base/fixed.h and base/fixed.cpp inlined into or called from the
# step). Deterministic: the same build gives the same figures on any load.
# Usage: bash bench/step_instructions.sh [build directory] [replay names...]
#        (default build/release, QWQUU034 and QWQUU014)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build/release
if (($#)) && [[ -d $1 ]]; then build=$1; shift; fi
build=$(cd "$build" && pwd)
tool=$build/run/vurix-tool
[[ -x $tool ]] || { echo "step_instructions: $tool is missing" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "step_instructions: valgrind is needed" >&2; exit 1; }
(($#)) || set -- QWQUU034 QWQUU014
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-10s %8s %12s %14s %9s\n' replay steps "per step" "fixed arith" share
for name in "$@"; do
  rec=$build/run/rec/$name.rec
  [[ -e $rec ]] || { echo "step_instructions: $rec is missing" >&2; exit 1; }
  steps=$("$tool" replay "$rec" | sed -n 's/.*"frames":\([0-9]*\).*/\1/p')
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$tool" replay "$rec" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes "$work/cg.out" >"$work/inclusive.txt" 2>/dev/null
  callgrind_annotate "$work/cg.out" >"$work/self.txt" 2>/dev/null
  step=$(grep -m1 'bike\.cpp:bike_step(' "$work/inclusive.txt" | awk '{gsub(",", "", $1); print $1}')
  # Arithmetic lines attributed to the step's own functions (not the level
  # loading that the replay also does).
  arith=$(grep -E 'base/fixed\.(h|cpp):' "$work/self.txt" |
    grep -v -E 'level|resources|archive|collision_build|build_segments|fixed_from_double' |
    awk '{gsub(",", "", $1); s += $1} END {print s + 0}')
  awk -v n="$name" -v s="$steps" -v t="$step" -v a="$arith" \
    'BEGIN { printf "%-10s %8d %12.0f %14.0f %8.0f%%\n", n, s, t / s, a / s, 100 * a / t }'
done
