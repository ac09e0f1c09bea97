// A scripted pad, for walking through the game with a game controller in
// the test suite: when the environment variable VURIX_TEST_PAD names a file,
// an SDL virtual game controller is plugged in at start and the file's lines
// move it, one after the other, while the game runs. Its events then take
// the same way as a real pad's: SDL's game controller events, the pad keys,
// the key maps.
//
//   wait TEXT       until a line containing TEXT is logged
//   sleep SECONDS
//   press BUTTON    release BUTTON    tap BUTTON (press, 0.1 s, release)
//   axis AXIS VALUE as the controller reports it (sticks -32768..32767,
//                   triggers 0..32767)
//   unplug          plug
//
// Buttons and axes have SDL's names (a, b, start, dpdown, triggerright...).
// Every step is followed by 0.1 s so that the game sees it in a frame of
// its own. A line that cannot be read is logged and skipped.
#pragma once

// Reads the script and plugs the pad in; nothing without the variable.
void gamepad_script_start();
// Runs the steps that are due; `seconds` is the time since start.
void gamepad_script_step(double seconds);
void gamepad_script_stop();
