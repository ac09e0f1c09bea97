#!/usr/bin/env bash
# Regenerates the finishing inputs of the internal levels (tests/levels/
# QWQUU0nn.inputs) with vurix-levelbot, after a change to a level or to the
# bike. Each level is compiled from its source, searched with the default
# settings first and with wider searches when those give up, and the inputs
# found are replayed with `vurix-tool sim` before they are kept.
#
#   tools/levelbot/prove_levels.sh RUN_DIR [NN ...]     (default: all 55)
#
# RUN_DIR holds vurix-levelc, vurix-levelbot and vurix-tool. JOBS sets how
# many levels are searched at once (default 8).
set -uo pipefail
run_dir=$(cd "$1" && pwd); shift
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ $# -eq 0 ]]; then set -- $(seq -w 1 55); fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-prove-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Search settings tried in order until one finishes the level.
attempts=(
  ""
  "--beam 120 --speed 20"
  "--beam 160 --speed 10 --seed 2"
  "--beam 200 --segment 40 --speed 30 --seed 3"
)

prove() {
  local n=$1 name="QWQUU0$1"
  local lev="$work/$name.lev" out="$work/$name.inputs"
  if ! "$run_dir/vurix-levelc" "$root/res/levels/$name.txt" "$lev"; then
    echo "$name: does not compile"
    return 1
  fi
  local a
  for a in "${attempts[@]}"; do
    # shellcheck disable=SC2086
    if "$run_dir/vurix-levelbot" "$lev" "$out" $a >/dev/null 2>&1; then
      if "$run_dir/vurix-tool" sim "$lev" "$out" | grep -q '"state":2,'; then
        cp "$out" "$root/tests/levels/$name.inputs"
        echo "$name: finished in $(($(stat -c %s "$out") / 2)) steps${a:+ (}$a${a:+)}"
        return 0
      fi
    fi
  done
  echo "$name: NOT FINISHED"
  return 1
}
export -f prove
export run_dir root work
printf '%s\n' "$@" | xargs -P "${JOBS:-8}" -I{} bash -c "$(declare -p attempts); prove {}"
