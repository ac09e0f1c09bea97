/*
 * Builds JSON text by appending to one string. Each value or key first passes through begin_value,
 * which decides on the comma from two pieces of state in the writer: a stack with one flag per
 * open container, and a mark that a key was just written. Opening a container pushes a flag and
 * closing it pops one, so begin and end calls must pair up. Nothing reaches standard output until
 * json_print.
 */
#include "json.h"

#include "base/charset.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void append_utf8(std::string* out, uint32_t cp) {
    char sequence[UTF8_MAX_PER_CP1252];
    out->append(sequence, utf8_from_codepoint(cp, sequence));
}

// The callers pass code points below 0xA0, so the escape is six characters and fits the buffer
// with its terminator.
void append_control(std::string* out, uint32_t cp) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(cp));
    out->append(buffer);
}

// Comma and bookkeeping before any value (or key) at the current level.
void begin_value(JsonWriter* w) {
    // A value right after its key takes no comma, because the key has already placed it.
    if (w->after_key) {
        w->after_key = false;
        return;
    }
    // At top level the stack is empty and no comma is written. In [1,2] the flag is true before 1,
    // which clears it, so 2 gets the comma.
    if (!w->first.empty()) {
        if (!w->first.back()) w->text.push_back(',');
        w->first.back() = false;
    }
}

void open(JsonWriter* w, char bracket) {
    // This must precede the push: the comma belongs to the enclosing container, not the new one.
    begin_value(w);
    w->text.push_back(bracket);
    w->first.push_back(true);
}

void close(JsonWriter* w, char bracket) {
    w->after_key = false;
    if (!w->first.empty()) w->first.pop_back();
    w->text.push_back(bracket);
}

}  // namespace

void json_append_escaped(std::string* out, const char* text, size_t length) {
    for (size_t i = 0; i < length; i++) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        uint8_t c = uint8_t(text[i]);
        switch (c) {
            case '"': out->append("\\\""); break;
            case '\\': out->append("\\\\"); break;
            case '\n': out->append("\\n"); break;
            case '\r': out->append("\\r"); break;
            case '\t': out->append("\\t"); break;
            case '\b': out->append("\\b"); break;
            case '\f': out->append("\\f"); break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    append_control(out, c);
                } else if (c < 0x80) {
                    out->push_back(char(c));
                } else {
                    // The code page's five undefined bytes keep their C1
                    // control code point, which JSON wants escaped.
                    uint32_t cp = cp1252_to_codepoint(c);
                    if (cp < 0xA0) {
                        append_control(out, cp);
                    } else {
                        append_utf8(out, cp);
                    }
                }
        }
    }
}

void json_begin_object(JsonWriter* w) { open(w, '{'); }
void json_end_object(JsonWriter* w) { close(w, '}'); }
void json_begin_array(JsonWriter* w) { open(w, '['); }
void json_end_array(JsonWriter* w) { close(w, ']'); }

void json_key(JsonWriter* w, const char* key) {
    begin_value(w);
    w->text.push_back('"');
    json_append_escaped(&w->text, key, std::strlen(key));
    w->text.append("\":");
    w->after_key = true;
}

void json_string(JsonWriter* w, const char* text) {
    if (!text) {
        json_null(w);
        return;
    }
    json_string_n(w, text, std::strlen(text));
}

void json_string_n(JsonWriter* w, const char* text, size_t length) {
    begin_value(w);
    w->text.push_back('"');
    json_append_escaped(&w->text, text, length);
    w->text.push_back('"');
}

void json_int(JsonWriter* w, int64_t value) {
    begin_value(w);
    // The longest 64-bit value takes 20 characters, sign included, plus the terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    w->text.append(buffer);
}

void json_uint(JsonWriter* w, uint64_t value) {
    begin_value(w);
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, value);
    w->text.append(buffer);
}

void json_double(JsonWriter* w, double value) {
    if (!std::isfinite(value)) {
        json_null(w);
        return;
    }
    begin_value(w);
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the end pointer it returns bounds the append.
    w->text.append(buffer, result.ptr);
}

void json_bool(JsonWriter* w, bool value) {
    begin_value(w);
    w->text.append(value ? "true" : "false");
}

void json_null(JsonWriter* w) {
    begin_value(w);
    w->text.append("null");
}

void json_field_string(JsonWriter* w, const char* key, const char* value) {
    json_key(w, key);
    json_string(w, value);
}
void json_field_int(JsonWriter* w, const char* key, int64_t value) {
    json_key(w, key);
    json_int(w, value);
}
void json_field_uint(JsonWriter* w, const char* key, uint64_t value) {
    json_key(w, key);
    json_uint(w, value);
}
void json_field_double(JsonWriter* w, const char* key, double value) {
    json_key(w, key);
    json_double(w, value);
}
void json_field_bool(JsonWriter* w, const char* key, bool value) {
    json_key(w, key);
    json_bool(w, value);
}

bool json_print(const JsonWriter& w) {
    bool ok = std::fwrite(w.text.data(), 1, w.text.size(), stdout) == w.text.size();
    // The call stands before ok so that the newline is attempted even after a short write; the
    // flush below is ordered the same way, and reports errors that buffering had held back.
    ok = std::fputc('\n', stdout) != EOF && ok;
    return std::fflush(stdout) == 0 && ok;
}
