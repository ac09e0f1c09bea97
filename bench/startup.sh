#!/usr/bin/env bash
# Start-up, frame and memory figures of vurix beside the floor program's
# (bench/floor/floor.cpp: an SDL2 window with a GL 3.3 core context that
# compiles one shader, clears and swaps, or with --textured draws one
# textured pass over the window), measured in the same run under Xvfb and
# llvmpipe, in alternating rounds, as medians:
#   start -> first frame   vurix's main menu / the floor's first cleared frame
#   720p frame             a proof replay at 1280x720 / one textured pass,
#                          wall and CPU milliseconds per frame, both with -d
#                          (the frame read back and written to a pipe)
#   peak memory            vurix in its main menu / the floor, maximum RSS
# With --instructions, callgrind also counts the instructions to the first
# frame and per 720p frame (LP_NUM_THREADS=0: llvmpipe on the calling
# thread, so the count is the whole work; slow).
# --game PATH measures another vurix executable (an older build, for a
# before/after figure) with the build's archive. For an older build with its
# own archive, pass that build's directory instead.
# With --memory, the resident memory of each at the menu is also split by
# where it lies (LLVM's code, the rest of the driver and libraries, the heap,
# other anonymous mappings), read from /proc/PID/smaps after 30 frames.
# Usage: bash bench/startup.sh [build directory] [--rounds N] [--instructions] [--memory] [--game PATH]
#        (default build/release, 5 rounds)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/cli/lib/xtest.sh"
# --memory is this benchmark's own; bench_options reads the shared ones.
memory=0
shared=()
for arg in "$@"; do
  if [[ $arg == --memory ]]; then memory=1; else shared+=("$arg"); fi
done
bench_options startup.sh 5 "${shared[@]}"
floor=$build/bench/vurix-floor
for f in "$build/run/vurix" "$build/run/vurix.res" "$floor"; do
  [[ -e $f ]] || { echo "startup: $f is missing (build with benchmarks first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A portable copy of the game of its own, so nothing here touches the
# build's settings; its first start (which makes its folders) is not counted.
bench_copy_game
mkdir -p "$work/run/rec"
replay=QWQUU002
cp "$build/run/rec/$replay.rec" "$work/run/rec/"
steps=$("$build/run/vurix-tool" replay "$build/run/rec/$replay.rec" | sed -n 's/.*"frames":\([0-9]*\).*/\1/p')
W=1280 H=720

cat >"$work/measure.sh" <<'EOF'
set -euo pipefail
cd "$work/run"
frame_bytes=$((W * H * 3))
# first_frame COMMAND...: milliseconds from exec to the first whole frame on the pipe.
first_frame() { python3 "$here/bench/read_frames.py" time 1 "$frame_bytes" "$@"; }
# frames COUNT COMMAND...: wall and CPU milliseconds per frame of a whole run.
frames() {
  local n=$1; shift
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" 2>/dev/null >/dev/null || true
  t1=$(date +%s.%N)
  read -r user sys < <(tail -1 "$work/time.txt")
  awk -v n="$n" -v t0="$t0" -v t1="$t1" -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f %.2f", (t1 - t0) * 1000 / n, (u + s) * 1000 / n }'
}
# peak COMMAND...: maximum resident set in MB of a run cut after 30 frames.
peak() {
  /usr/bin/time -f "%M" -o "$work/rss.txt" bash -c '"$@" | head -c $((30 * '"$frame_bytes"')) >/dev/null' _ "$@" 2>/dev/null || true
  awk '{ printf "%.1f", $1 / 1024 }' < <(tail -1 "$work/rss.txt")
}
./vurix -r ${W}x${H} -w -c 30 -d 2>/dev/null | head -c $frame_bytes >/dev/null || true
n=$((steps * 30 / 500))
for ((i = 0; i < rounds; i++)); do
  echo "startup vurix $(first_frame ./vurix -r ${W}x${H} -w -c 30 -d)"
  echo "startup floor $(first_frame "$floor" -r ${W}x${H} -d)"
  # The replay's frames less its start-up, which the line above measures.
  echo "frame vurix $(frames "$n" ./vurix -r ${W}x${H} -w -c 30 -d -o rec/$replay.rec)"
  echo "frame floor $(frames "$n" "$floor" -r ${W}x${H} -d --textured --frames "$n")"
  echo "memory vurix $(peak ./vurix -r ${W}x${H} -w -c 30 -d)"
  echo "memory floor $(peak "$floor" -r ${W}x${H} -d)"
done
if ((memory)); then
  # where COMMAND...: resident kB by mapping after 30 frames, as
  # "llvm driver libraries heap anon".
  where() { python3 "$here/bench/read_frames.py" where 30 "$frame_bytes" "$@"; }
  for ((i = 0; i < rounds; i++)); do
    echo "where vurix $(where ./vurix -r ${W}x${H} -w -c 30 -d)"
    echo "where floor $(where "$floor" -r ${W}x${H} -d)"
  done
fi
if ((instructions)); then
  # Instructions of the process started (its forks, if any, not counted),
  # cut after the first frame for vurix.
  count() {
    rm -f "$work"/cg.*
    bash -c 'LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$1/cg.%p" "${@:3}" 2>"$1/cg.log" | head -c "$2" >/dev/null' \
      _ "$work" "$frame_bytes" "$@" || true
    local pid
    pid=$(sed -n 's/^==\([0-9]*\)== Command:.*/\1/p' "$work/cg.log" | head -1)
    sed -n "s/^==$pid== Collected : \([0-9]*\).*/\1/p" "$work/cg.log"
  }
  echo "instr-first vurix $(count ./vurix -r ${W}x${H} -w -c 30 -d)"
  echo "instr-first floor $(count "$floor" -r ${W}x${H} -d --frames 1)"
fi
EOF

bench_on_xvfb env here="$here" work="$work" floor="$floor" W=$W H=$H steps="$steps" rounds="$rounds" replay="$replay" \
  instructions="$instructions" memory="$memory" bash "$work/measure.sh" >"$work/raw.txt"

# Medians of each figure; the frame line subtracts vurix's own start-up.
python3 - "$work/raw.txt" "$steps" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    parts = line.split()
    rows.setdefault((parts[0], parts[1]), []).append([float(x) for x in parts[2:]] or [float("nan")])
def med(key, i=0):
    values = [r[i] for r in rows.get(key, []) if r[i] == r[i]]
    return statistics.median(values) if values else float("nan")
frames = int(sys.argv[2]) * 30 // 500
sv, sf = med(("startup", "vurix")), med(("startup", "floor"))
# vurix's replay run includes its start-up; take it out of the per-frame wall time.
fv = med(("frame", "vurix")) - sv / frames
fvc, ff, ffc = med(("frame", "vurix"), 1), med(("frame", "floor")), med(("frame", "floor"), 1)
mv, mf = med(("memory", "vurix")), med(("memory", "floor"))
print("%-34s %12s %12s %7s" % ("figure", "vurix", "floor", "ratio"))
print("%-34s %9.0f ms %9.0f ms %6.2fx" % ("start -> first frame", sv, sf, sv / sf))
print("%-34s %9.2f ms %9.2f ms %6.2fx" % ("720p frame, wall (%d frames)" % frames, fv, ff, fv / ff))
print("%-34s %9.2f ms %9.2f ms %6.2fx" % ("720p frame, CPU", fvc, ffc, fvc / ffc))
print("%-34s %9.1f MB %9.1f MB %6.2fx" % ("peak memory (main menu)", mv, mf, mv / mf))
if ("where", "vurix") in rows:
    for i, part in enumerate(("LLVM code", "driver code", "other libraries", "heap", "other anonymous")):
        wv, wf = med(("where", "vurix"), i) / 1024, med(("where", "floor"), i) / 1024
        print("%-34s %9.1f MB %9.1f MB %6.2fx" % ("  menu resident: " + part, wv, wf, wv / wf if wf else float("nan")))
if ("instr-first", "vurix") in rows:
    iv, i_f = med(("instr-first", "vurix")), med(("instr-first", "floor"))
    print("%-34s %10.2f G %10.2f G %6.2fx" % ("instructions to the first frame", iv / 1e9, i_f / 1e9, iv / i_f))
PY
