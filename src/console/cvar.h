// Cvars: typed, named settings bound to variables that their modules own.
// The console reads and writes a variable through its cvar, checks new
// values against the type and range, and calls the change callback so the
// owner can react. Cvars live in the interpreter's cvar table, which adds
// and prints them (console/csys.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/errors.h"

struct Csys;

constexpr int CVAR_NAME_SIZE = 16;  // as the interpreter's names: 1 to 15 characters
// Messages: printf-style, as the interpreter's channels.
using CvarPrintFn = void (*)(const char* format, ...);

enum CvarType : int {
    CVAR_BOOL = 0,
    CVAR_INT = 1,
    CVAR_FLOAT = 2,
    CVAR_COLOR = 3,
    CVAR_STRING = 4,
};

enum : int {
    CVAR_SAVED = 0x10000,  // written to autosave.cfg
    CVAR_SECRET = 0x20000,  // a password equivalent: printed masked, never echoed
};

using CvarChangeFn = void (*)(Csys* cs);

constexpr const char* CVAR_MASK = "********";

struct Cvar {
    char name[CVAR_NAME_SIZE];
    int type;
    // int* (bool, int), float* (float), float[4] (colour: r, g, b, a in 0..1),
    // or char[max + 1] (string).
    void* value;
    int flags;
    CvarChangeFn on_change;
    int default_int;             // bool, int
    float default_float;         // float
    float default_color[4];      // colour
    const char* default_text;    // string; must outlive the cvar
    int min_int, max_int;        // int range; string length bounds
    float min_float, max_float;  // float range
    const char* help;            // one line for `help` and `find`, or null; must outlive the cvar
};

// Colour helpers: RRGGBBAA <-> four floats (channel / 255; packing clamps
// each channel to [0, 1] and truncates channel * 255).
void color_from_rgba(float out[4], uint32_t rgba);
uint32_t color_to_rgba(const float color[4]);

// The value as text: bool and int "%d", float "%.3f", colour "%08X", string
// as is (truncated to the buffer). Returns the length written.
int cvar_format(const Cvar* cvar, char* buffer, size_t size);
// Parses and stores text. False, after a message through error, when the text
// is rejected; true whenever the value was stored (even if unchanged).
bool cvar_parse(Cvar* cvar, const char* text, CvarPrintFn error);
// Stores the default.
void cvar_reset(Cvar* cvar);

// inc / dec / incs / decs on an int or float cvar. step and modulus are the
// optional arguments (null when absent). Returns false, storing nothing, for
// a step of 0, an unusable step, or a cvar of another type.
enum CvarStepOp : int { CVAR_INC = 0, CVAR_DEC = 1, CVAR_INCS = 2, CVAR_DECS = 3 };
bool cvar_step(Cvar* cvar, CvarStepOp op, const char* step, const char* modulus);
