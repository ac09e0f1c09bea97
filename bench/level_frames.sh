#!/usr/bin/env bash
# The frame of a big level against a small one of the same shape: a wavy
# band of 100,000 vertices and of 1,000 vertices across 1,000 units, drawn
# at 1280x720 under Xvfb and llvmpipe in constfps mode with -d (each frame
# read back to a pipe), the bike at rest at the start with the navigator
# showing. Per frame: CPU milliseconds (medians of alternating rounds, the
# start-up taken out by running each level for two frame counts) and, with
# --instructions, instructions counted by callgrind with llvmpipe on the
# calling thread (LP_NUM_THREADS=0; slow, but the same on any load).
# --game PATH measures another vurix executable (for a before/after figure).
# Usage: bash bench/level_frames.sh [build directory] [--rounds N] [--instructions] [--game PATH]
#        (default build/release, 3 rounds)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/cli/lib/xtest.sh"
bench_options level_frames.sh 3 "$@"
for f in "$build/run/vurix" "$build/run/vurix.res" "$build/run/vurix-levelc"; do
  [[ -e $f ]] || { echo "level_frames: $f is missing (build first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_copy_game
for n in 1000 100000; do
  awk -v n=$((n - 2)) 'BEGIN {
    print "title \"band\""; print "ground ground"; print "sky sky"; print "polygon"
    for (i = 0; i < n; i++) {
      x = -500 + i * 1000.0 / n
      printf "  %.4f %.4f\n", x, sin(x * 50) * 0.5 + sin(x * 0.7) * 4
    }
    print "  500 60"; print "  -500 60"; print "end"
    print "start 0 5"; print "flower 10 5"
  }' > "$work/band$n.txt"
  "$build/run/vurix-levelc" "$work/band$n.txt" "$work/run/band$n.lev" > /dev/null
done
W=1280 H=720

cat > "$work/measure.sh" <<'EOF2'
set -euo pipefail
cd "$work/run"
frame_bytes=$((W * H * 3))
cpu() {  # level frames: CPU milliseconds of the run cut after that many frames
  /usr/bin/time -f "%U %S" -o "$work/time.txt" \
    bash -c './vurix -r ${W}x${H} -w -c 30 -d "$1" 2>/dev/null | head -c "$2" >/dev/null' _ "$1" $(($2 * frame_bytes)) || true
  awk '{ printf "%.1f", ($1 + $2) * 1000 }' < <(tail -1 "$work/time.txt")
}
count() {  # level frames: instructions of vurix itself, cut after that many frames
  rm -f "$work"/cg.*
  bash -c 'LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$1/cg.%p" ./vurix -r ${W}x${H} -w -c 30 -d "$2" 2>"$1/cg.log" | head -c "$3" >/dev/null' \
    _ "$work" "$1" $(($2 * frame_bytes)) || true
  local pid
  pid=$(sed -n 's/^==\([0-9]*\)== Command:.*/\1/p' "$work/cg.log" | head -1)
  sed -n "s/^==$pid== Collected : \([0-9]*\).*/\1/p" "$work/cg.log"
}
./vurix -r ${W}x${H} -w -c 30 -d band1000.lev 2>/dev/null | head -c $frame_bytes >/dev/null || true
for ((i = 0; i < rounds; i++)); do
  for n in 1000 100000; do
    echo "cpu $n $(cpu band$n.lev 10) $(cpu band$n.lev 70)"
  done
done
if ((instructions)); then
  for n in 1000 100000; do echo "instr $n $(count band$n.lev 2) $(count band$n.lev 12)"; done
fi
EOF2

bench_on_xvfb env work="$work" W=$W H=$H rounds="$rounds" instructions="$instructions" bash "$work/measure.sh" \
  >"$work/raw.txt"

python3 - "$work/raw.txt" <<'PY'
import statistics, sys
cpu, instr = {}, {}
for line in open(sys.argv[1]):
    kind, n, *v = line.split()
    v = [float(x) for x in v] if len(v) == 2 and all(v) else None
    if not v:
        continue
    (cpu if kind == "cpu" else instr).setdefault(n, []).append(v)
print("%-36s %14s %14s %7s" % ("figure", "1k vertices", "100k vertices", "ratio"))
if cpu:
    small = statistics.median((b - a) / 60 for a, b in cpu["1000"])
    big = statistics.median((b - a) / 60 for a, b in cpu["100000"])
    print("%-36s %11.2f ms %11.2f ms %6.2fx" % ("720p frame, CPU", small, big, big / small))
if instr:
    small = statistics.median((b - a) / 10 for a, b in instr["1000"])
    big = statistics.median((b - a) / 10 for a, b in instr["100000"])
    print("%-36s %12.1f M %12.1f M %6.2fx" % ("instructions per 720p frame", small / 1e6, big / 1e6, big / small))
PY
