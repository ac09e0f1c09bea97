#!/usr/bin/env bash
# vurix-imggen from the outside: a description becomes a TGA with the bottom
# row first and premultiplied 32-bit colour, and every mistake in a
# description is refused with its line, writing nothing.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
imggen="$run_dir/vurix-imggen"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >"$work/ok.img" <<'IMG'
# two columns, three rows: the top row red, a half-transparent white pixel
size 2 3
fill 000000ff        # opaque black
rect 0 0 2 1 ff0000ff
key w ffffff80
art 0 2
.w
end
IMG
if ! "$imggen" "$work/ok.img" "$work/ok.tga" 2>"$work/err"; then
  fail "valid description refused: $(cat "$work/err")"
else
  got=$(od -An -v -tu1 "$work/ok.tga" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')
  # Header: type 2, 2x3, 32 bits, 8 alpha bits, bottom-left origin; then
  # BGRA rows from the bottom: black, (white at half alpha premultiplied);
  # black, black; red, red.
  want="0 0 2 0 0 0 0 0 0 0 0 0 2 0 3 0 32 8 0 0 0 255 128 128 128 128 0 0 0 255 0 0 0 255 0 0 255 255 0 0 255 255"
  [[ $got == "$want" ]] || fail "ok.tga bytes: $got"
fi

check_refused() {  # description, expected text in the message
  printf '%b' "$1" >"$work/bad.img"
  rm -f "$work/bad.tga"
  if "$imggen" "$work/bad.img" "$work/bad.tga" 2>"$work/err"; then
    fail "accepted: $1"
  elif ! grep -q -- "$2" "$work/err"; then
    fail "message for \"$1\": $(cat "$work/err") (expected $2)"
  fi
  [[ ! -e $work/bad.tga ]] || fail "wrote a picture for: $1"
}
check_refused 'fill ffffff\n' 'line 1: "size" must come first'
check_refused 'size 0 4\n' 'line 1: width out of range'
check_refused 'size 2 2\nfill fffff\n' 'line 2: colour must be RRGGBB or RRGGBBAA'
check_refused 'size 2 2\nfill gggggg\n' 'line 2: bad colour'
check_refused 'size 2 2\ndepth 16\n' 'line 2: depth out of range'
check_refused 'size 2 2\ndepth 28\n' 'line 2: depth must be 24 or 32'
check_refused 'size 2 2\nblur 3\n' 'line 2: unknown command "blur"'
check_refused 'size 2 2\nart 0 0\nx\nend\n' "line 3: no key for 'x'"
check_refused 'size 2 2\nart 0 0\n..\n' 'line 2: "art" without "end"'
check_refused '# nothing\n' 'no "size"'
"$imggen" "$work/ok.img" 2>/dev/null && fail "one argument accepted"
"$imggen" "$work/missing.img" "$work/x.tga" 2>/dev/null && fail "a missing description accepted"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "imggen: ok"
