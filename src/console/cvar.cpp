// Cvar values: parsing, formatting, defaults and stepping.
#include "console/cvar.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/strings.h"

namespace {

// Turns console text into a cvar's stored value and back, with the cvar's type deciding how its
// untyped value pointer is read. Parsing fills a local first and writes the variable only after
// its checks pass, so rejected text leaves the old value alone. Setting a value reads the whole
// text strictly, while stepping reads its arguments leniently and clamps the result to the range
// instead of refusing it. Nothing here runs the change callback; that is left to the caller.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RGB, RGBA, RRGGBB or RRGGBBAA into four channels 0..255.
bool parse_color(const char* text, int channels[4]) {
    size_t length = strlen(text);
    if (length != 3 && length != 4 && length != 6 && length != 8) return false;
    // Checks the digits before any channel is written, so a failure leaves the array untouched and
    // the -1 from hex_digit never enters the sums below.
    for (size_t i = 0; i < length; i++)
        if (hex_digit(text[i]) < 0) return false;
    channels[3] = 255;
    if (length <= 4) {
        // Times 17 repeats the digit, as in 8 * 17 = 136 = 0x88. "F80" gives 255, 136, 0 and keeps
        // the alpha of 255 set above.
        for (size_t i = 0; i < length; i++) channels[i] = hex_digit(text[i]) * 17;
    } else {
        for (size_t i = 0; i < length / 2; i++)
            channels[i] = hex_digit(text[2 * i]) * 16 + hex_digit(text[2 * i + 1]);
    }
    return true;
}

// Decimal integers saturate instead of overflowing; non-numbers read as 0.
long long parse_integer(const char* text) { return strtoll(text, nullptr, 10); }

// True when nothing but blanks follows a number that ended at end.
bool only_blanks(const char* text, const char* end) {
    // strtoll and strtod leave end at the start when they find no number, which is how empty text
    // is refused.
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0';
}

// The whole text as one decimal integer (saturating), or false: a setting
// must not take "1e9" as 1 or "2abc" as 2.
bool parse_whole_integer(const char* text, long long* out) {
    char* end = nullptr;
    *out = strtoll(text, &end, 10);
    return only_blanks(text, end);
}

int clamp_int(long long v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}

int clamp_to_int(long long v) { return clamp_int(v, INT32_MIN, INT32_MAX); }

// A decimal number as a float; values beyond the float range become
// infinities rather than an out-of-range conversion.
float float_of(double v) {
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
}

float parse_float(const char* text) { return float_of(strtod(text, nullptr)); }

// Takes what strtod takes, "inf" and "nan" included, so the caller has to test the range. out is
// written even when the result is false.
bool parse_whole_float(const char* text, float* out) {
    char* end = nullptr;
    *out = float_of(strtod(text, &end));
    return only_blanks(text, end);
}

}  // namespace

void color_from_rgba(float out[4], uint32_t rgba) {
    // Channel 0 comes from the top byte: 0xFF800040 gives 1.0, about 0.502, 0 and about 0.251.
    for (int i = 0; i < 4; i++) out[i] = static_cast<float>((rgba >> (24 - 8 * i)) & 0xFF) / 255.0f;
}

uint32_t color_to_rgba(const float color[4]) {
    uint32_t packed = 0;
    for (int i = 0; i < 4; i++) {
        float c = color[i];
        if (!(c > 0.0f)) c = 0.0f;  // also NaN
        if (c > 1.0f) c = 1.0f;
        // Each pass moves the earlier channels up a byte, so channel 0 ends highest. 0.5 becomes
        // 127.5 and is cut to 127 (0x7F).
        packed = (packed << 8) | static_cast<uint32_t>(c * 255.0f);
    }
    return packed;
}

int cvar_format(const Cvar* cvar, char* buffer, size_t size) {
    // There is no room even for the terminator, and the size - 1 at the end needs size to be at
    // least 1.
    if (size == 0) return 0;
    int n = 0;
    switch (cvar->type) {
    case CVAR_BOOL:
    case CVAR_INT: n = snprintf(buffer, size, "%d", *static_cast<const int*>(cvar->value)); break;
    case CVAR_FLOAT:
        n = snprintf(buffer, size, "%.3f", static_cast<double>(*static_cast<const float*>(cvar->value)));
        break;
    case CVAR_COLOR:
        // The zero padding keeps the text readable by parse_color: 0x00000040 would otherwise
        // print as "40", a length it refuses.
        n = snprintf(buffer, size, "%08X", color_to_rgba(static_cast<const float*>(cvar->value)));
        break;
    case CVAR_STRING: copy_bounded(buffer, static_cast<const char*>(cvar->value), size); return static_cast<int>(strlen(buffer));
    default: buffer[0] = '\0'; return 0;
    }
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // snprintf returns the length it wanted: "12345" in a 4-byte buffer gives 5, but only 3
    // characters were stored.
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

bool cvar_parse(Cvar* cvar, const char* text, CvarPrintFn error) {
    switch (cvar->type) {
    case CVAR_BOOL: {
        long long v = 0;
        // Any whole number passes and nonzero is stored as 1, so "7" turns the setting on.
        if (!parse_whole_integer(text, &v)) {
            error("%s: not on/off (1 or 0)", cvar->name);
            return false;
        }
        *static_cast<int*>(cvar->value) = v != 0 ? 1 : 0;
        return true;
    }
    case CVAR_INT: {
        long long v = 0;
        if (!parse_whole_integer(text, &v)) {
            error("%s: not a number", cvar->name);
            return false;
        }
        // Compared while still 64 bits wide, so 4294967297 is refused instead of wrapping to 1.
        // After this test the cast to int loses nothing.
        if (v < cvar->min_int || v > cvar->max_int) {
            error("value for \"%s\" must be in range [%d,%d]", cvar->name, cvar->min_int, cvar->max_int);
            return false;
        }
        *static_cast<int*>(cvar->value) = static_cast<int>(v);
        return true;
    }
    case CVAR_FLOAT: {
        // Compared as stored, so a bound typed as written (0.001) is accepted;
        // the test is written so that NaN is refused too.
        float v = 0;
        if (!parse_whole_float(text, &v)) {
            error("%s: not a number", cvar->name);
            return false;
        }
        if (!(v >= cvar->min_float && v <= cvar->max_float)) {
            error("value for \"%s\" must be in range [%.3f,%.3f]", cvar->name,
                  static_cast<double>(cvar->min_float), static_cast<double>(cvar->max_float));
            return false;
        }
        *static_cast<float*>(cvar->value) = v;
        return true;
    }
    case CVAR_COLOR: {
        int channels[4];
        if (!parse_color(text, channels)) {
            error("%s: colour must be RRGGBB(AA) or RGB(A)", cvar->name);
            return false;
        }
        float* color = static_cast<float*>(cvar->value);
        for (int i = 0; i < 4; i++) color[i] = static_cast<float>(channels[i]) / 255.0f;
        return true;
    }
    case CVAR_STRING: {
        size_t length = strlen(text);
        // Lengths leave out the terminator. The bounds must not be negative, since a negative int
        // becomes a huge size_t here.
        if (length < static_cast<size_t>(cvar->min_int) || length > static_cast<size_t>(cvar->max_int)) {
            error("length of \"%s\" must be in range [%d,%d]", cvar->name, cvar->min_int, cvar->max_int);
            return false;
        }
        // The extra byte is the terminator, which the variable's max_int + 1 characters leave room
        // for. text must not overlap the variable.
        memcpy(cvar->value, text, length + 1);
        return true;
    }
    default: log_error("unknown cvar type"); return false;
    }
}

// Numeric defaults are stored without a look at the range, so they have to be registered inside
// it.
void cvar_reset(Cvar* cvar) {
    switch (cvar->type) {
    case CVAR_BOOL:
    case CVAR_INT: *static_cast<int*>(cvar->value) = cvar->default_int; break;
    case CVAR_FLOAT: *static_cast<float*>(cvar->value) = cvar->default_float; break;
    case CVAR_COLOR:
        for (int i = 0; i < 4; i++) static_cast<float*>(cvar->value)[i] = cvar->default_color[i];
        break;
    case CVAR_STRING:
        copy_bounded(static_cast<char*>(cvar->value), cvar->default_text,
                     static_cast<size_t>(cvar->max_int) + 1);
        break;
    default: log_error("unknown cvar type"); break;
    }
}

// The order is step, wrap by the modulus, snap to a multiple, then clamp, so the cvar's range has
// the last word even when it ends between two multiples.
bool cvar_step(Cvar* cvar, CvarStepOp op, const char* step, const char* modulus) {
    bool down = op == CVAR_DEC || op == CVAR_DECS;
    bool snap = op == CVAR_INCS || op == CVAR_DECS;
    if (cvar->type == CVAR_INT) {
        // 64-bit arithmetic on int-sized operands cannot overflow.
        long long n = step ? clamp_to_int(parse_integer(step)) : 1;
        // A modulus that is absent or not a number reads as 0, which means no wrapping.
        long long m = modulus ? clamp_to_int(parse_integer(modulus)) : 0;
        if (n == 0) return false;
        int* value = static_cast<int*>(cvar->value);
        long long v = down ? *value - n : *value + n;
        if (m != 0) {
            v %= m;
            // The remainder takes the sign of v, so a negative one is moved up into 0 to |m| - 1.
            // With modulus 3, stepping down from 0 gives -1 and then 2.
            if (v < 0) v += m < 0 ? -m : m;
        }
        if (snap) {
            // Makes the cut below round up for a positive step: 12 down by 5 is 7, then 11, then
            // 10. Without it 7 would be cut to 5 and skip 10. A negative v needs no such help,
            // because % truncates towards zero.
            if (down && v >= 0) v += n - 1;
            v -= v % n;
        }
        *value = clamp_int(v, cvar->min_int, cvar->max_int);
        return true;
    }
    if (cvar->type == CVAR_FLOAT) {
        double n = step ? parse_float(step) : 1.0;
        double m = modulus ? parse_float(modulus) : 0.0;
        // NaN is unequal to everything, so it would slip past the test for 0 and needs its own.
        if (n == 0.0 || std::isnan(n) || std::isnan(m)) return false;
        float* value = static_cast<float*>(cvar->value);
        double v = down ? *value - n : *value + n;
        if (m != 0.0) {
            v = std::fmod(v, m);
            if (v < 0.0) v += std::fabs(m);
        }
        // The slack absorbs rounding error in the quotient: 2.99999 counts as 3 on the way up and
        // 3.00001 as 3 on the way down, so a step does not stick where it started.
        if (snap) v = down ? std::ceil(v / n - 0.0001) * n : std::floor(v / n + 0.0001) * n;
        // Infinite steps can leave no number at all; keep the old value then.
        if (std::isnan(v)) return false;
        if (v < cvar->min_float) v = cvar->min_float;
        if (v > cvar->max_float) v = cvar->max_float;
        // Negative zero equals zero, so the test below replaces it with plain zero. Snapping 0.5
        // down by 1 gives ceil(-0.5001) = -0, which would print as "-0.000".
        float stored = static_cast<float>(v);
        *value = stored == 0.0f ? 0.0f : stored;
        return true;
    }
    return false;
}
