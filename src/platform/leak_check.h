// Support for the leak checker of sanitised builds around the window
// system's libraries; does nothing in other builds.
#pragma once

// The window system's libraries keep a few blocks for the life of the process
// (the D-Bus connection, the GL driver's tables), which the leak checker
// reports at exit. The GL driver is unloaded when the window closes, and a
// block from an unloaded library cannot be told apart from the program's own.
// So, once the window system is up, every library loaded by then is kept
// loaded until the process ends, and the checker passes over the blocks of
// those libraries (the list is in leak_check.cpp, beside this call, so that
// linking the window links it too).
void leak_check_pin_libraries();
