#!/usr/bin/env bash
# vurix-tool times: finished replays added as the game adds a finished run;
# the better of two times comes first and only a new best replaces the kept
# personal-best replay; one level or all as JSON; a damaged store is set
# aside; bad usage is refused.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
tool="$(cd "$1" && pwd)/vurix-tool"
level="$2/tests/cli/data/shortflat.lev"  # start at 0, an apple at -1.5, a flower at -3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
field() { sed -nE "s/.*\"$1\":(\"([^\"]*)\"|(-?[0-9]+)).*/\2\3/p" <<<"$2"; }

# inputs FILE IDLE STEPS: IDLE steps without keys, then STEPS of throttle.
inputs() {
  : >"$1"
  for ((i = 0; i < $2; i++)); do printf '\x00\x00'; done >>"$1"
  for ((i = 0; i < $3; i++)); do printf '\x01\x00'; done >>"$1"
}
cd "$work" || exit 1
# The data folder is the scratch one: the player's own store is never read.
export XDG_DATA_HOME="$work/data"
inputs fast.bin 0 3000
inputs slow.bin 200 3000
fast=$(field result "$("$tool" record "$level" fast.bin fast.rec 2>/dev/null)")
slow=$(field result "$("$tool" record "$level" slow.bin slow.rec 2>/dev/null)")
[[ -n $fast && -n $slow && $fast -lt $slow ]] || fail "fixture runs: fast $fast, slow $slow"

out=$("$tool" times 2>&1); code=$?
[[ $code -eq 0 && $out == '{"store":"'*'","levels":[]}' ]] || fail "no store yet: $code $out"
[[ ! -e times.db ]] || fail "looking at the times made a store"

"$tool" times --add slow.rec --store times.db >/dev/null || fail "add slow"
cmp -s slow.rec rec/pb/shortflat.rec || fail "the first finish is the personal best replay"
"$tool" times --add fast.rec --store times.db >/dev/null || fail "add fast"
cmp -s fast.rec rec/pb/shortflat.rec || fail "a better time replaces the personal best replay"
"$tool" times --add slow.rec --rider ann >/dev/null; code=$?
[[ $code -eq 0 ]] || fail "add slow for ann: $code"
cmp -s slow.rec rec/pb/shortflat.rec || fail "another rider's first finish is that rider's personal best"
cp fast.rec rec/pb/shortflat.rec
"$tool" times --add slow.rec --rider ann >/dev/null
cmp -s fast.rec rec/pb/shortflat.rec || fail "a time that is no new best keeps the kept replay"
out=$("$tool" times)
# The store in the working directory is the one read without --store.
times=$(grep -oE '"time":[0-9]+' <<<"$out" | tr '\n' ' ')
[[ $times == "\"time\":$fast \"time\":$slow \"time\":$slow \"time\":$slow " ]] || fail "times not sorted best first: $out"
names=$(grep -oE '"name":"[^"]*"' <<<"$out" | tr '\n' ' ')
[[ $names == '"name":"Player" "name":"Player" "name":"ann" "name":"ann" ' ]] || fail "riders: $out"
grep -q '"level":"shortflat","versions":\[{"identity":[0-9]*,"times":\[' <<<"$out" || fail "shape: $out"
one=$("$tool" times SHORTFLAT)
[[ $(grep -o '"level"' <<<"$one" | wc -l) -eq 1 ]] || fail "one level: $one"
none=$("$tool" times other)
[[ $none == *'"levels":[{"level":"other","versions":[]}]}' ]] || fail "a level without times: $none"

# A damaged store is kept aside and a new one started.
head -c 3000 /dev/zero | tr '\0' 'x' >times.db
out=$("$tool" times 2>"$work/err"); code=$?
[[ $code -eq 0 && $out == *'"levels":[]}' ]] || fail "damaged store: $code $out"
grep -q 'times.db.bad' "$work/err" || fail "damage not reported: $(cat "$work/err")"
[[ $(head -c 3 times.db.bad) == xxx ]] || fail "the damaged file was not kept"

for bad in "--store" "a b" "--rider ann" "--add"; do
  # shellcheck disable=SC2086
  "$tool" times $bad >/dev/null 2>&1; code=$?
  [[ $code -eq 2 ]] || fail "usage \"$bad\": exit $code"
done
"$tool" times --add "$level" >/dev/null 2>&1; code=$?
[[ $code -eq 1 ]] || fail "a level as a replay: exit $code"
((failures == 0)) && echo "tool times ok"
exit $((failures > 0))
