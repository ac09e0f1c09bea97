#!/usr/bin/env bash
# The menus by keyboard alone, as a new player meets them: an ordinary start
# with no configuration shows the main menu with nothing over it (the
# console key opens the console there); the controls list takes a new
# key for throttle; Internal levels opens the level list, a level is picked
# and ridden with that key, the run is ended and saved through the replay
# prompt, the replay is found in the replay list and played; the console is
# opened, runs commands and shows their output. The files and settings the
# walk leaves behind are checked, not the pixels.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/lib/display.sh"
source "$(dirname "$0")/lib/xtest.sh"
xtest_prologue menus "$@"

# Two external levels: one that does not load and one that does.
mkdir -p "$work/lev"
echo "not a level" >"$work/lev/broken.lev"
cp "$source_dir/tests/cli/data/shortflat.lev" "$work/lev/zgood.lev"

# The sound goes to a file (SDL's disk driver), so the walk also shows that
# menus make their sounds and the ride its own.
xtest_start SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
# The first frame created the windows, focused the main menu and drew it.
# Escape in the main menu does nothing: the walk starts from a settled menu.
events sleep:0.5 Escape sleep:0.3
# Nothing modal is open at the first start: the console key opens the
# console over the main menu, and its line holds only what was typed.
events grave sleep:0.3 type:echo\ menuconsole Return sleep:0.3
grep -q "menuconsole" "$work/log.txt" || fail "the console key did not open the console over the main menu"
grep -q "unknown command" "$work/log.txt" && fail "the console line got more than was typed: $(grep "unknown command" "$work/log.txt")"
# Tab completes a command's name in the console: "ech" becomes "echo ".
events grave sleep:0.3 type:ech Tab type:tabcompleted Return sleep:0.3
wait_log "\] tabcompleted" || fail "Tab did not complete ech to echo in the console"

# Online is the fourth entry: it opens the connect form on the name (none
# yet). The port is changed to one where a socket is bound but does not
# listen, a name and (after Tab) a password typed, and Return on the
# password connects with them: the notification says nobody listens there,
# and the main menu is back on Online.
python3 -c '
import random, socket, sys, time
for _ in range(200):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", random.randint(20000, 40000)))
    except OSError:
        continue
    print(s.getsockname()[1], flush=True)
    time.sleep(120)
    sys.exit(0)
' >"$work/port" 2>/dev/null &
binder=$!
wait_file "$work/port"
port=$(cat "$work/port")
events Down Down Down Return sleep:0.3 Up BackSpace BackSpace BackSpace BackSpace type:$port Down type:walker Tab sleep:0.2 type:pw \
  Return sleep:0.3
for _ in $(seq 100); do grep -q "Connection failed" "$work/err.txt" 2>/dev/null && break; sleep 0.1; done
grep -q "Connection failed: no server at localhost:$port" "$work/err.txt" ||
  fail "the connect form did not connect to the port typed, or the failure did not say why: $(grep -ih connect "$work/log.txt" "$work/err.txt" | tail -3)"
kill "$binder" 2>/dev/null
events Up Up Up

# Main menu: Controls is the tenth entry and opens on Throttle (the cursor
# skips the section header); its secondary key becomes w (shift+return
# waits for it); escape goes back to the main menu.
events Down Down Down Down Down Down Down Down Down Return sleep:0.2 shift+Return sleep:0.2 w sleep:0.2 Escape
# Internal levels, the second level, ridden with w for a second.
events Up Up Up Up Up Up Up Up Up Return sleep:0.2 Down Return sleep:0.5 hold:w:1.0
# Escape ends the run and shows the play menu; Save replay opens the prompt
# with a default name, which is replaced.
events Escape sleep:0.5 Down Down Return sleep:0.3 BackSpace BackSpace BackSpace type:e2erun Return sleep:0.5
wait_file "$work/rec/e2erun.rec" || fail "the replay prompt saved no rec/e2erun.rec"
grep -q "Saved rec/e2erun.rec" "$work/log.txt" || fail "the save said nothing"
# The same name again: the question starts on No, so Return keeps the file
# (marked with an extra byte); Up and Return (Yes) replace it.
cp "$work/rec/e2erun.rec" "$work/e2erun.saved"
printf 'x' >>"$work/rec/e2erun.rec"
events Return sleep:0.3 BackSpace BackSpace BackSpace type:e2erun Return sleep:0.3 Return sleep:0.3
cmp -s "$work/rec/e2erun.rec" "$work/e2erun.saved" && fail "saving under an existing name replaced it without asking"
events Return sleep:0.3 BackSpace BackSpace BackSpace type:e2erun Return sleep:0.3 Up Return sleep:0.5
for _ in $(seq 100); do cmp -s "$work/rec/e2erun.rec" "$work/e2erun.saved" && break; sleep 0.1; done
cmp -s "$work/rec/e2erun.rec" "$work/e2erun.saved" || fail "Yes in the question did not replace rec/e2erun.rec"
# Back to the main menu, Replays is the eighth entry; return plays the
# replay selected.
events Escape sleep:0.2 Escape sleep:0.2 Down Down Down Down Down Down Down Return sleep:0.3 Return sleep:0.8
# The console over the replay: saving the last run now saves the replay on
# show, so an identical copy proves it is the one played.
events grave sleep:0.3 type:saverec\ copy Return sleep:0.3
events grave sleep:0.3 type:zoom Return sleep:0.3
if wait_file "$work/rec/copy.rec"; then
  cmp -s "$work/rec/copy.rec" "$work/rec/e2erun.rec" || fail "the replay played is not the one saved"
else
  fail "no rec/copy.rec: the console's saverec did not run over the replay"
fi
# Escape ends the replay and shows the replay list it came from (copy,
# e2erun). Delete asks first, with No chosen: the file stays; Yes removes it.
events Escape sleep:0.5 Down Delete sleep:0.3 Return sleep:0.3
[[ -f $work/rec/e2erun.rec ]] || fail "the replay was deleted although the question was answered No"
events Delete sleep:0.3 Up Return sleep:0.5
wait_gone "$work/rec/e2erun.rec" || fail "Yes in the question did not delete rec/e2erun.rec"
[[ -f $work/rec/copy.rec ]] || fail "the other replay went too"
# Back in the main menu (still on Replays), External levels is six rows up.
# Its first row does not load: the list stays open with the reason, so the
# next row is picked from the same list and played; Escape ends that run,
# goes back to the list, then to the main menu, still on External levels.
events Escape sleep:0.3 Up Up Up Up Up Up Return sleep:0.3 Return sleep:0.5
wait_log 'Failed to read level: "lev/broken.lev"'
events Down Return sleep:0.8 Escape sleep:0.5 Escape sleep:0.3 Escape sleep:0.3
# Quit game is ten rows down.
events Down Down Down Down Down Down Down Down Down Down Return
wait_exit 10 "Quit game"
[[ $code -eq 0 ]] || fail "exit code $code, expected 0 ($(cat "$work/err"))"

grep -q "zoom.*= 1.000" "$work/log.txt" || fail "the console's zoom line showed no output"
# The sound's closing line counts each kind it played.
sound=$(grep "sound: .* frames" "$work/debug.txt" | tail -1)
for kind in "menu move" "menu accept"; do
  [[ $sound =~ $kind\ [1-9] ]] || fail "no $kind sound: $sound"
done
[[ -s $work/sound.raw ]] || fail "the sound file is empty"
save=$work/cfg/autosave.cfg
grep -Eq '^ridehint +0$' "$save" || fail "the first ride's key hint is still on after riding: $(grep ridehint "$save")"
grep -Eq '^name +"walker"' "$save" || fail "the connect form's name was not kept: $(grep '^name' "$save")"
grep -Eq '^pwdhash +"[0-9A-F]{64}"' "$save" || fail "the connect form's password was not kept as its hash: $(grep '^pwdhash' "$save")"
grep -q 'pw"' "$save" "$work/log.txt" "$work/err.txt" && fail "the password itself was written down"
grep -Eq '^lastext +"zgood"' "$save" || fail "the list closed when its level failed to load: $(grep lastext "$save")"
grep -Eq '^lastint +"QWQUU002"' "$save" || fail "the level picked is not the last internal one: $(grep lastint "$save")"
grep -Eq '^bind p +w +"\+throttle"' "$save" || fail "the controls list did not bind w to throttle: $(grep throttle "$save")"
grep -Eq '^bind p +up +"\+throttle"' "$save" || fail "the primary throttle key was lost: $(grep throttle "$save")"

xtest_finish "menus: all passed"
