#!/usr/bin/env bash
# End-to-end drawing speed of the game under the window system's software
# renderer (Xvfb + llvmpipe), in constfps mode at 1280x720:
#  1. a 20-second replay over a level with 200 pictures (with and without the
#     frame dump): frames per second and CPU milliseconds per frame;
#  2. start-up to the first frame for a 100,000-vertex level, against a small
#     level (the difference is the level's load, triangulation and upload).
# Usage: bash bench/scene_frames.sh [build directory]   (default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/cli/lib/xtest.sh"
build=$(cd "${1:-$here/build/release}" && pwd)
run=$build/run
for tool in vurix vurix-tool vurix-levelc; do
  [[ -x $run/$tool ]] || { echo "scene_frames: $run/$tool is missing (build first)" >&2; exit 1; }
done
work=$(mktemp -d)
mkdir -p "$run/lev"
trap 'rm -rf "$work" "$run/lev/scbench1.lev"' EXIT
W=1280 H=720
frame_bytes=$((W * H * 3))
cd "$run"

# A flat 230-unit track toward -x (the way an unturned bike rides) with 200
# pictures beside and above it: plain, ground- and sky-clipped, and masked.
awk 'BEGIN {
  print "title \"200 pictures\""; print "ground ground"; print "sky sky"
  print "polygon"; print "  -230 0"; print "  10 0"; print "  10 30"; print "  -230 30"; print "end"
  for (i = 0; i < 40; i++) printf "rect %d 6 %d 8\n", -5 - i * 5, -3 - i * 5
  print "start 0 0.5"; print "flower -225 0.6"
  for (i = 0; i < 200; i++) {
    x = -i * 1.1; k = i % 4
    if (k == 0) printf "picture bush %.2f 0.8 distance %d\n", x, 300 + i
    else if (k == 1) printf "picture tree %.2f 8.5 distance %d clip g\n", x, 450 + i
    else if (k == 2) printf "picture bush %.2f 5 distance %d clip s\n", x, 550 + i
    else printf "texture stone maskbig %.2f 9 distance %d clip g\n", x, 600 + i
  }
}' > "$work/pictures.txt"
./vurix-levelc "$work/pictures.txt" "$run/lev/scbench1.lev" > /dev/null
# 20 seconds of throttle on every other step (full throttle flips the bike):
# 10000 steps of (keys, seed).
perl -e 'print "\x01\x01\x00\x01" x 5000' > "$work/throttle.raw"
./vurix-tool record "$run/lev/scbench1.lev" "$work/throttle.raw" "$work/run.rec" > "$work/record.json"
steps=$(sed -n 's/.*"frames":\([0-9]*\).*/\1/p' "$work/record.json")
frames=$((steps * 30 / 500))

measure() {  # label, start-up ms, extra vurix arguments...
  local label=$1 startup_ms=$2; shift 2
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o "$work/time.txt" ./vurix -r ${W}x${H} -w -c 30 "$@" -o "$work/run.rec" \
    2> "$work/log.txt" | wc -c > "$work/bytes.txt"
  t1=$(date +%s.%N)
  local bytes n
  bytes=$(cat "$work/bytes.txt")
  n=$frames
  [[ $bytes -gt 0 ]] && n=$((bytes / frame_bytes))
  read -r user sys < "$work/time.txt"
  # Start-up (window, shaders, pack, level) is taken out of the frame rate.
  awk -v l="$label" -v n="$n" -v t0="$t0" -v t1="$t1" -v u="$user" -v s="$sys" -v st="$startup_ms" 'BEGIN {
    e = t1 - t0; d = e - st / 1000
    printf "%-28s %5d frames  %6.1f fps  %6.2f ms CPU/frame  (%.1f s wall with %.2f s start-up, %.1f s CPU)\n",
      l, n, n / d, (u + s) * 1000 / n, e, st / 1000, u + s }'
}
first_frame() {  # level
  local t0 t1
  t0=$(date +%s.%N)
  ./vurix -r ${W}x${H} -w -c 30 -d "$1" 2> /dev/null | head -c "$frame_bytes" > /dev/null || true
  t1=$(date +%s.%N)
  awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.0f", (t1 - t0) * 1000 }'
}

bench_on_xvfb bash -c "
  set -e
  cd '$run'
  work='$work' frames=$frames frame_bytes=$frame_bytes W=$W H=$H
  $(declare -f measure first_frame)
  startup=\$(first_frame '$run/lev/scbench1.lev')
  measure '200 pictures, no dump' \$startup
  measure '200 pictures, -d to a pipe' \$startup -d
"

# Start-up to the first frame: a 100,000-vertex level and a small one.
awk 'BEGIN {
  print "title \"100k vertices\""; print "ground ground"; print "sky sky"
  print "polygon"; n = 99998
  for (i = 0; i < n; i++) { x = -500 + i * 1000.0 / n; printf "  %.4f %.4f\n", x, sin(i * 0.05) * 0.5 + sin(i * 0.0007) * 4 }
  print "  500 60"; print "  -500 60"; print "end"
  print "start 0 5"; print "flower 10 5"
}' > "$work/big.txt"
printf 'title "small"\npolygon\n  -20 0\n  20 0\n  20 20\n  -20 20\nend\nstart 0 0.5\nflower 10 0.6\n' > "$work/small.txt"
./vurix-levelc "$work/big.txt" "$work/big.lev" > /dev/null
./vurix-levelc "$work/small.txt" "$work/small.lev" > /dev/null
bench_on_xvfb bash -c "
  cd '$run'
  frame_bytes=$frame_bytes W=$W H=$H
  $(declare -f first_frame)
  for i in 1 2 3; do
    small=\$(first_frame '$work/small.lev'); big=\$(first_frame '$work/big.lev')
    echo \"start-up to first frame: small level \${small} ms, 100,000-vertex level \${big} ms\"
  done
"
