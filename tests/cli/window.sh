#!/usr/bin/env bash
# The game in a real window (the test runs give it Xvfb): it opens the window
# and runs frames until told to stop, by a window-system quit (the
# termination signal, which SDL turns into one) or by a key bound to `exit`.
# Without a display there is no window to test, and the test says so.
# Arguments: RUN_DIR SOURCE_DIR
set -uo pipefail
run_dir=$1
work=$(mktemp -d)
source "$(dirname "$0")/lib/display.sh"
own_display 640x480x24
need_display window
copy_game "$run_dir"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# start ARGS...: starts vurix in the background, then waits until its log
# shows the loop is running (the window exists).
start() {
  "$work/vurix" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  wait_window_up && return 0
  fail "vurix $*: the window did not come up: $(cat "$work/err")"
  return 1
}

# Presses and releases a key through the X test extension, with the pointer
# moved over the window first (no window manager gives it the focus).
press_key() {  # keysym
  python3 - "$1" <<'PY'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
keycode = x11.XKeysymToKeycode(display, int(sys.argv[1], 16))
xtst.XTestFakeMotionEvent(display, -1, 320, 240, 0)
for down in (1, 0):
    xtst.XTestFakeKeyEvent(display, keycode, down, 0)
    x11.XFlush(display)
    time.sleep(0.1)
x11.XCloseDisplay(display)
PY
}

# An ordinary start closed by the window system: exit code 0, settings saved.
mkdir -p "$work/cfg"
: >"$work/cfg/autosave.cfg"
touch -d "2020-01-01" "$work/cfg/autosave.cfg"
if start -w -r 200x150; then
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "quit: vurix ended on its own"
  kill -TERM "$pid"
  wait_exit 10 "quit"
  [[ $code -eq 0 ]] || fail "quit: exit code $code, expected 0 ($(cat "$work/err"))"
  [[ $work/cfg/autosave.cfg -nt $work/vurix ]] || fail "quit: autosave.cfg not written"
  # -r and -w are for this run only: the saved size is the one from before.
  grep -Eqx "width_win +640" "$work/cfg/autosave.cfg" || fail "quit: -r size was saved: $(grep width "$work/cfg/autosave.cfg")"
fi

# A key bound to exit, with another startup config: nothing is saved.
rm -f "$work/log.txt"
touch -d "2020-01-01" "$work/cfg/autosave.cfg"
printf '%s\n' 'fullscreen 0' 'width_win 200' 'height_win 150' 'bind prfu escape exit' >"$work/quit.cfg"
if command -v python3 >/dev/null; then
  if start -a quit.cfg; then
    press_key ff1b || fail "escape: could not send the key"
    wait_exit 10 "escape"
    [[ $code -eq 0 ]] || fail "escape: exit code $code, expected 0 ($(cat "$work/err"))"
    [[ $work/cfg/autosave.cfg -ot $work/vurix ]] || fail "escape: autosave.cfg written with another config"
  fi
else
  echo "window: no python3 to send keys, key test skipped"
fi

# `exit` at the end of the start-up config ends the program once the config
# has run, as typed in the console does.
printf '%s\n' 'fullscreen 0' 'width_win 200' 'height_win 150' 'echo config ran' 'exit' >"$work/exit.cfg"
"$work/vurix" -a exit.cfg >"$work/out" 2>"$work/err" &
pid=$!
wait_exit 20 "exit in config"
[[ $code -eq 0 ]] || fail "exit in config: exit code $code ($(cat "$work/err"))"

# A fullscreen size the display does not have (1280x720 on this 640x480
# screen) gives way to the display's own mode: the window covers the screen
# exactly, not a part of it nor more.
if command -v python3 >/dev/null; then
  printf '%s\n' 'fullscreen 1' 'borderless 0' 'width_full 1280' 'height_full 720' >"$work/cfg/autosave.cfg"
  rm -f "$work/log.txt"
  if start; then
    geometry=$(python3 - <<'PY'
import ctypes
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
W = ctypes.c_ulong
x11.XQueryTree.argtypes = [ctypes.c_void_p, W, ctypes.POINTER(W), ctypes.POINTER(W),
                           ctypes.POINTER(ctypes.POINTER(W)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, W, ctypes.c_void_p]
class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", W), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", W),
                ("backing_pixel", W), ("save_under", ctypes.c_int), ("colormap", W),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("rest", ctypes.c_char * 64)]
d = x11.XOpenDisplay(None)
root, parent, children, count = W(), W(), ctypes.POINTER(W)(), ctypes.c_uint()
x11.XQueryTree(d, x11.XDefaultRootWindow(d), ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
               ctypes.byref(count))
for i in range(count.value):
    a = Attributes()
    x11.XGetWindowAttributes(d, children[i], ctypes.byref(a))
    if a.map_state == 2:  # viewable: the game's window
        print("%d,%d %dx%d" % (a.x, a.y, a.width, a.height))
PY
)
    [[ $geometry == "0,0 640x480" ]] || fail "fullscreen of a size the display lacks: window at $geometry, not 0,0 640x480"
    kill -TERM "$pid"
    wait_exit 10 "fullscreen size"
  fi
fi

# A saved size no window can have is refused when read; the game starts.
printf '%s\n' 'fullscreen 0' 'width_win 100000' 'height_win 100000' >"$work/cfg/autosave.cfg"
rm -f "$work/log.txt"
if start; then
  kill -TERM "$pid"
  wait_exit 10 "huge size"
  [[ $code -eq 0 ]] || fail "huge size: exit code $code ($(cat "$work/err"))"
  grep -Eqx "width_win +100000" "$work/cfg/autosave.cfg" && fail "huge size: saved again"
fi

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "window: all passed"
