/*
 * Turns the game's single-byte names, its run times and its dates into text for pages, JSON and
 * links, and reads names and level keys back. HTML, JSON and path segments all send bytes from
 * 0x80 up through the same Windows-1252 conversion, so their input must be code-page text: UTF-8
 * passed in would be encoded twice. Nothing here keeps state between calls.
 */
#include "server/http_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/charset.h"
#include "base/format.h"
#include "sim/level_names.h"

namespace {

void append_utf8(std::string* out, unsigned char c) {
    char seq[UTF8_MAX_PER_CP1252];
    out->append(seq, utf8_from_codepoint(cp1252_to_codepoint(c), seq));
}

}  // namespace

void html_append(std::string* out, const std::string& text) {
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '"': *out += "&quot;"; break;
        case '\'': *out += "&#39;"; break;
        default:
            // Tab and newline fall under this rule as well.
            if (c < 0x20 || c == 0x7F) *out += "\xEF\xBF\xBD";  // a control byte: the replacement character
            else if (c < 0x80) *out += ch;
            else append_utf8(out, c);
        }
    }
}

std::string html(const std::string& text) {
    std::string out;
    html_append(&out, text);
    return out;
}

// Works in two passes because escaping applies to the UTF-8 bytes: the single byte 0xE9 (é) first
// becomes C3 A9, then "%C3%A9". A slash becomes "%2F", so a name stays one segment.
std::string url_segment(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    // The UTF-8 form, as browsers write and show addresses.
    std::string utf8;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) utf8 += ch;
        else append_utf8(&utf8, c);
    }
    std::string out;
    for (char ch : utf8) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string name_from_url(const std::string& decoded) {
    bool ascii = true;
    for (char c : decoded) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return decoded;
    // A code-page character is one byte and takes at least one byte in UTF-8, so the input's
    // length plus a terminator is always room enough. The resize then cuts the buffer to what was
    // written.
    std::string out(decoded.size() + 1, '\0');
    out.resize(cp1252_from_utf8(out.data(), out.size(), decoded.c_str()));
    return out;
}

void json_append_string(std::string* out, const std::string& text) {
    *out += '"';
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            *out += esc;
        } else if (c == '<' || c == '>' || c == '&') {
            // Escaped too, so the JSON is safe wherever a tool pastes it.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            *out += esc;
        } else if (c < 0x80) {
            *out += ch;
        } else {
            append_utf8(out, c);
        }
    }
    *out += '"';
}

std::string race_time(int32_t steps) {
    char text[32];
    format_race_time(text, sizeof text, steps, false);
    return text;
}

namespace {

std::string utc(int32_t date, const char* format) {
    const time_t t = timestamp_to_time(static_cast<uint32_t>(date));
    struct tm tm {};
    char text[64] = "";
    // gmtime_r fills a local record, not the shared one of gmtime, because pages are built on
    // several threads. A date it cannot convert gives an empty string.
    if (gmtime_r(&t, &tm)) std::strftime(text, sizeof text, format, &tm);
    return text;
}

}  // namespace

std::string date_text(int32_t date) { return utc(date, "%Y-%m-%d %H:%M"); }
std::string date_iso(int32_t date) { return utc(date, "%Y-%m-%dT%H:%M:%SZ"); }

std::string level_key(const LevelRef& level) {
    // The name "ABC" with identity 0x1F gives "ABC_0000001F".
    char text[LEVEL_NAME_SIZE + 16];
    std::snprintf(text, sizeof text, "%.*s_%08X", LEVEL_NAME_SIZE - 1, level.name, level.identity);
    return text;
}

bool level_key_parse(const std::string& key, LevelRef* out) {
    // The split is counted from the end, 8 digits and the underscore before them, so underscores
    // within the name do no harm. Ten characters is the shortest key, with a name of one. `out` is
    // written only on success.
    if (key.size() < 10 || key[key.size() - 9] != '_') return false;
    const std::string name = key.substr(0, key.size() - 9);
    const std::string hex = key.substr(key.size() - 8);
    if (name.size() >= LEVEL_NAME_SIZE || !level_name_allowed(name.c_str())) return false;
    uint32_t identity = 0;
    for (char c : hex) {
        // Either case of digit is accepted. Eight digits of four bits fill the identity exactly,
        // so the shift below loses nothing.
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) return false;
        identity = identity << 4 | static_cast<uint32_t>(v);
    }
    *out = level_ref_make(name.c_str(), identity);
    return true;
}
