// The system clipboard as the program's Windows-1252 text: what is fetched is
// converted from UTF-8 (characters the code page lacks become '?'), what is
// stored is converted to UTF-8. Needs the window system (window_open).
#pragma once

// The clipboard text, or null when it holds none. Release it with
// clipboard_release. A clipboard that has text which cannot be fetched is
// reported on the console error channel.
char* clipboard_get();
void clipboard_release(char* text);
// Stores the text; failures are reported on the console error channel.
void clipboard_set(const char* text);
