#!/usr/bin/env bash
# vurix-fontgen: the same faces give byte-identical fonts (also identical to
# the ones the build packed), the preview composes a line from the written
# files, and a bad list or face is refused with a message.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$1/vurix-fontgen"
list="$2/res/fonts/fonts.txt"
built="$1/../res-gen"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurix-fontgen-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/a" "$work/b"
"$tool" "$list" "$work/a" >"$work/out_a" || fail "first run: exit code $?"
"$tool" "$list" "$work/b" >/dev/null || fail "second run: exit code $?"
for name in terminus16 tahoma16 tahoma16b tahoma21b tahoma28b; do
  for file in "$name.fnt" "${name}_0.tga"; do
    [[ -s $work/a/$file ]] || { fail "$file not written"; continue; }
    cmp -s "$work/a/$file" "$work/b/$file" || fail "$file differs between runs"
    if [[ -f $built/$file ]]; then
      cmp -s "$work/a/$file" "$built/$file" || fail "$file differs from the built one"
    fi
  done
done
grep -q '^terminus16: Terminus 16 px, line 16, ' "$work/out_a" || fail "summary was: $(cat "$work/out_a")"

# Preview: 4-pixel margins around one 16-pixel line; 8 columns per glyph.
"$tool" --preview "$work/a/terminus16.fnt" "$work/p.tga" "Hello €" || fail "preview: exit code $?"
size=$(od -An -tu2 -j12 -N4 "$work/p.tga" | tr -s ' ')
[[ $size == " 64 24" ]] || fail "preview size was$size"
"$tool" --preview "$work/a/terminus16.fnt" "$work/p2.tga" --scale 3 "Hello €" || fail "scaled preview: exit code $?"
size=$(od -An -tu2 -j12 -N4 "$work/p2.tga" | tr -s ' ')
[[ $size == " 192 72" ]] || fail "scaled preview size was$size"

# Refusals: exit 1 and a message naming the problem.
check_failure() {  # name list-text expected-message-part
  printf '%s\n' "$2" >"$work/list.txt"
  local err code
  "$tool" "$work/list.txt" "$work/a" >/dev/null 2>"$work/err"; code=$?
  err=$(cat "$work/err")
  [[ $code -eq 1 ]] || fail "$1: exit code $code"
  [[ $err == *"$3"* ]] || fail "$1: stderr was: $err"
}
check_failure "missing face" "x16 16 $work/none.ttf" "x16: cannot open the face $work/none.ttf"
check_failure "no such strike" "x16 15 /usr/share/fonts/opentype/terminus/terminus-normal.otb" \
  "no bitmap strike of 15 pixels"
check_failure "two fields" "x16 16" 'line 1: expected "name size face-file"'
check_failure "bad size" "# fonts
x16 big face.ttf" 'line 2: bad pixel size "big"'
check_failure "bad name" "X.16 16 face.ttf" 'bad font name "X.16"'
check_failure "twice" "a 16 f
a 12 f" 'font "a" listed twice'
printf 'BMF\2' >"$work/bad.fnt"
"$tool" --preview "$work/bad.fnt" "$work/p3.tga" "x" 2>"$work/err"; code=$?
[[ $code -eq 1 && $(cat "$work/err") == *"is not a usable font (5)"* ]] || fail "bad font preview: $code $(cat "$work/err")"
"$tool" >/dev/null 2>&1; code=$?
[[ $code -eq 2 ]] || fail "no arguments: exit code $code"

((failures == 0)) && echo "fontgen: all passed"
exit $((failures > 0))
