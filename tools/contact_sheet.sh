#!/usr/bin/env bash
# Draws the contact sheet of the internal levels: the game plays each level's
# proof replay (rec/QWQUU0nn.rec in the run directory) in test mode at a
# constant frame rate, one frame a few seconds into the run is kept, and the 55
# frames are laid out with their numbers and titles. Needs ImageMagick and,
# without a display, xvfb-run.
#
#   tools/contact_sheet.sh RUN_DIR OUT.png|OUT.jpg [SECONDS, default 3]
set -euo pipefail
run_dir=$(cd "$1" && pwd)
out=$2
at=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
width=320
height=200
fps=10
frame=$((width * height * 3))
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-sheet-XXXXXX")
trap 'rm -rf "$work"' EXIT

# A copy of the run directory, so the game's own files (logs, cfg) stay out
# of the real one.
cp "$run_dir/vurix" "$run_dir/vurix.res" "$work/"
mkdir -p "$work/cfg" "$work/rec"
cp "$run_dir"/rec/QWQUU0*.rec "$work/rec/"
printf "bgchill 0\n" >"$work/cfg/sheet.cfg"

display=()
[[ -z ${DISPLAY:-} ]] && display=(xvfb-run -a -s "-screen 0 1280x1024x24")

titles=()
while IFS= read -r line; do titles+=("$line"); done < <(
  grep -h '^title' "$root"/res/levels/QWQUU0*.txt | sed 's/^title[[:space:]]*//; s/^"//; s/"$//')

labels=()
for n in $(seq -w 1 55); do
  name="QWQUU0$n"
  "${display[@]}" "$work/vurix" -a cfg/sheet.cfg -w -r ${width}x${height} -c $fps -d -o \
    "$work/rec/$name.rec" 2>/dev/null | head -c $(((at * fps + 1) * frame)) >"$work/$name.raw" || true
  size=$(stat -c %s "$work/$name.raw")
  skip=$(( (size / frame - 1) * frame ))
  ((skip < 0)) && skip=0
  tail -c +$((skip + 1)) "$work/$name.raw" | head -c $frame |
    convert -size ${width}x${height} -depth 8 rgb:- -flip "$work/$name.png"
  rm -f "$work/$name.raw"
  index=$((10#$n - 1))
  labels+=(-label "$n ${titles[$index]:-}" "$work/$name.png")
done
montage "${labels[@]}" -tile 5x11 -geometry +4+4 -pointsize 12 -background '#202020' -fill white "$out"
echo "wrote $out"
