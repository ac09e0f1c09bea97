// Reading a display resolution such as "800x600", shared by the command
// line (-r) and the console's reso command.
#pragma once
#include <span>

// One "%d" conversion at *cursor: blanks, optional sign, at least one digit.
// Values beyond the int range saturate; the cursor moves past the number.
// False (cursor unchanged) when no number starts there.
bool scan_decimal_int(const char** cursor, int* out);

// "%dx%d": two decimal numbers (optional blanks and sign before each)
// joined by 'x'; anything after the second number is ignored. Values beyond
// the int range saturate. False unless both numbers were read.
bool parse_resolution(const char* text, int* width, int* height);

struct DisplaySize {
    int width = 0;
    int height = 0;
    bool operator==(const DisplaySize&) const = default;
};

// The size an exclusive fullscreen window takes: the asked one when the
// display has a mode of exactly that size, else the display's current mode
// (0 in either dimension asks for it outright). A size the display lacks
// would leave the window bigger or smaller than the screen: the picture cut
// off, or drawn in a corner.
DisplaySize fullscreen_size(DisplaySize asked, std::span<const DisplaySize> modes, DisplaySize current);
