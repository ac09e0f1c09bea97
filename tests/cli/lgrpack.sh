#!/usr/bin/env bash
# vurix-lgr: a pack from the build's generated pictures (the built-in art),
# byte-identical on a second run; usage, a bad list line and a missing picture
# refused with their messages. Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$1/vurix-lgr"
art="$1/../res-gen"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

{
  echo "ground text 800 U"
  echo "sky text 900 S"
  echo "stone text 500 U"
  echo "maskbig mask G"
  echo "tree pict 450 G   # a comment"
  echo "qgrass part"
  for n in q1bike q1body q1forarm q1head q1leg q1susp1 q1susp2 q1thigh q1up_arm q1wheel \
           q2bike q2body q2forarm q2head q2leg q2susp1 q2susp2 q2thigh q2up_arm q2wheel \
           qexit qkiller qfood1 qfood2 qup_0 qup_8 qdown_8; do
    echo "$n part"
  done
} >"$work/pack.lst"

"$tool" "$work/pack.lst" "$art" "$work/a.lgr" 2>"$work/err"; code=$?
[[ $code -eq 0 ]] || fail "build: exit code $code: $(cat "$work/err")"
[[ ! -s "$work/err" ]] || fail "build: unexpected messages: $(cat "$work/err")"
[[ $(head -c 5 "$work/a.lgr" 2>/dev/null) == LGR12 ]] || fail "build: no pack written"
"$tool" "$work/pack.lst" "$art" "$work/b.lgr" 2>/dev/null
cmp -s "$work/a.lgr" "$work/b.lgr" || fail "two builds differ"

out=$("$tool" -h); code=$?
[[ $code -eq 0 && $out == "usage: vurix-lgr LIST FOLDER OUTPUT.lgr"* ]] || fail "-h: $code $out"
err=$("$tool" 2>&1 >/dev/null); code=$?
[[ $code -eq 2 && $err == "usage: vurix-lgr"* ]] || fail "no arguments: $code $err"

printf 'tree pict 450\n' >"$work/bad.lst"
err=$("$tool" "$work/bad.lst" "$art" "$work/c.lgr" 2>&1); code=$?
[[ $code -eq 5 ]] || fail "bad list: exit code $code"
[[ $err == "vurix-lgr: $work/bad.lst: line 1: pict and text need a distance and a clipping letter (U, G or S)" ]] ||
  fail "bad list: message $err"
[[ ! -e "$work/c.lgr" ]] || fail "bad list: a pack was written"

printf 'nosuch part\n' >"$work/missing.lst"
err=$("$tool" "$work/missing.lst" "$art" "$work/c.lgr" 2>&1); code=$?
[[ $code -eq 14 && $err == "vurix-lgr: $art/nosuch.tga: no such picture (nor .png)" ]] || fail "missing picture: $code $err"

((failures == 0)) && echo "all vurix-lgr checks passed"
exit $((failures > 0))
