# Presses keys in the game's window through the X test extension, the way a
# player would, on the display in $DISPLAY. Not a test of its own.
#
# xkeys.py STEP...: a step is a key by its X keysym name (Return, Down, a,
# grave), with modifiers before it (shift+Return, ctrl+c); "hold:KEY:SECONDS"
# keeps a key down that long; "sleep:SECONDS" waits; "type:TEXT" presses the
# keys of a text of letters, digits and spaces. The pointer: "move:X:Y" puts
# it at a point of the screen, "click:BUTTON" presses and releases an X
# button there (1 left, 3 right, 4 and 5 the wheel up and down, 8 back),
# "drag:X:Y" moves it to a point with the left button held.
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
d = x11.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
# No window manager gives the focus: the pointer over the window does.
xtst.XTestFakeMotionEvent(d, -1, 100, 100, 0)
def code(name):
    ks = x11.XStringToKeysym(name.encode())
    if not ks:
        sys.exit("unknown key " + name)
    return x11.XKeysymToKeycode(d, ks)
def key(k, down):
    xtst.XTestFakeKeyEvent(d, code(k), down, 0)
    x11.XFlush(d)
def steps(args):
    for arg in args:
        if arg.startswith("type:"):
            for ch in arg[5:]:
                yield "space" if ch == " " else ch
        else:
            yield arg
pointer = [100, 100]
def move(x, y):
    pointer[:] = [x, y]
    xtst.XTestFakeMotionEvent(d, -1, x, y, 0)
    x11.XFlush(d)
def button(b, down):
    xtst.XTestFakeButtonEvent(d, b, down, 0)
    x11.XFlush(d)
for arg in steps(sys.argv[1:]):
    if arg.startswith("sleep:"):
        time.sleep(float(arg[6:])); continue
    if arg.startswith("move:"):
        _, x, y = arg.split(":")
        move(int(x), int(y)); time.sleep(0.15); continue
    if arg.startswith("click:"):
        b = int(arg[6:])
        button(b, 1); time.sleep(0.05); button(b, 0); time.sleep(0.15); continue
    if arg.startswith("drag:"):
        _, x, y = arg.split(":")
        x0, y0 = pointer
        button(1, 1); time.sleep(0.05)
        for i in range(1, 9):
            move(x0 + (int(x) - x0) * i // 8, y0 + (int(y) - y0) * i // 8); time.sleep(0.03)
        button(1, 0); time.sleep(0.15); continue
    if arg.startswith("hold:"):   # hold:Up:2.0
        _, k, t = arg.split(":")
        key(k, 1); time.sleep(float(t)); key(k, 0); time.sleep(0.05); continue
    parts = arg.split("+")
    mods, k = parts[:-1], parts[-1]
    modmap = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L"}
    for m in mods: key(modmap[m], 1); time.sleep(0.03)
    key(k, 1); time.sleep(0.05); key(k, 0); time.sleep(0.03)
    for m in reversed(mods): key(modmap[m], 0); time.sleep(0.03)
    time.sleep(0.12)
x11.XCloseDisplay(d)
