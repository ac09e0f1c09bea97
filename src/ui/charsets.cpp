// The four sets, built at compile time from their byte ranges.
#include "ui/charsets.h"

#include <cstring>

#include "sim/level_names.h"

namespace {

// Both ends belong to the range.
struct Range {
    uint8_t first, last;
};

constexpr void add(Charset& set, Range r) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end a range whose
    // last byte is 0xFF.
    for (int b = r.first; b <= r.last; ++b) set.accepted[b] = 1;
}

// The high bytes user names and passwords may hold: accented letters, the
// quotation marks and dashes of the code page, and a few symbols.
constexpr Range HIGH_BYTES[] = {
    {0x82, 0x82}, {0x84, 0x87}, {0x89, 0x89}, {0x91, 0x92}, {0x96, 0x96}, {0x9C, 0x9C},
    {0xA0, 0xAF}, {0xB1, 0xB4}, {0xB6, 0xB6}, {0xB9, 0xBC}, {0xBF, 0xBF}, {0xC2, 0xC3},
    {0xC6, 0xC6}, {0xE2, 0xE2},
};

constexpr Charset make_names() {
    Charset set;
    // char may be signed, so without the cast a high byte would become a negative index.
    for (const char* c = LEVEL_NAME_CHARACTERS; *c; ++c) set.accepted[static_cast<uint8_t>(*c)] = 1;
    return set;
}

constexpr Charset make_text() {
    Charset set;
    for (Range r : {Range{0x20, 0x21}, Range{0x23, 0x29}, Range{0x2B, 0x2E}, Range{0x30, 0x39}, Range{0x3B, 0x3B},
                    Range{0x3D, 0x3D}, Range{0x40, 0x5B}, Range{0x5D, 0x7B}, Range{0x7D, 0x7E}})
        add(set, r);
    return set;
}

// Starting at 0x21 leaves the space out and gives 94 + 40 = 134 bytes; starting at 0x20 gives 135.
constexpr Charset make_account(uint8_t first_printable) {
    Charset set;
    add(set, {first_printable, 0x7E});
    for (Range r : HIGH_BYTES) add(set, r);
    return set;
}

constexpr Charset NAMES = make_names();
constexpr Charset TEXT = make_text();
constexpr Charset USER = make_account(0x21);
constexpr Charset PASSWORD = make_account(0x20);

}  // namespace

// The tables are constants, so these references stay valid for the whole program.
const Charset& charset_names() { return NAMES; }
const Charset& charset_text() { return TEXT; }
const Charset& charset_user() { return USER; }
const Charset& charset_password() { return PASSWORD; }

int charset_count(const Charset& set) {
    int n = 0;
    for (uint8_t a : set.accepted) n += a != 0;
    return n;
}

// Earlier flags are wiped, and an empty list gives a set that refuses every byte.
void charset_from_list(Charset& set, const char* accepted) {
    set = Charset{};
    for (const char* c = accepted; *c; ++c) set.accepted[static_cast<uint8_t>(*c)] = 1;
}

// A refused byte is skipped and does not end the copy: with charset_text and limit 5, adding
// "d*ef" to "abc" gives "abcde" and returns 2.
int charset_append(char* text, size_t limit, const Charset* set, const char* in) {
    size_t n = std::strlen(text);
    int taken = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p && n < limit; ++p) {
        if (!charset_accepts(set, *p)) continue;
        text[n++] = static_cast<char>(*p);
        ++taken;
    }
    text[n] = '\0';
    return taken;
}
