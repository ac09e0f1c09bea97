// A small JSON writer for the tool's output: objects, arrays, strings,
// integers, doubles, booleans and null, written into one growing buffer.
// Strings are the program's single-byte Windows-1252 text and come out as
// UTF-8 with the JSON escapes; control bytes become \u00XX.
//
//   JsonWriter w;
//   json_begin_object(&w);
//   json_key(&w, "name"); json_string(&w, "qwquu001.lev");
//   json_key(&w, "apples"); json_int(&w, 3);
//   json_end_object(&w);
//   json_print(w);  // the text and a newline on standard output
//
// Commas are placed automatically; the caller keeps keys and values paired.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JsonWriter {
    std::string text;
    // One entry per open object or array: true until its first element.
    std::vector<bool> first;
    bool after_key = false;
};

void json_begin_object(JsonWriter* w);
void json_end_object(JsonWriter* w);
void json_begin_array(JsonWriter* w);
void json_end_array(JsonWriter* w);
void json_key(JsonWriter* w, const char* key);

void json_string(JsonWriter* w, const char* text);  // null writes null
void json_string_n(JsonWriter* w, const char* text, size_t length);
void json_int(JsonWriter* w, int64_t value);
void json_uint(JsonWriter* w, uint64_t value);
void json_double(JsonWriter* w, double value);  // shortest round-trip form; NaN/inf write null
void json_bool(JsonWriter* w, bool value);
void json_null(JsonWriter* w);

// key + value in one call, for the common flat fields.
void json_field_string(JsonWriter* w, const char* key, const char* value);
void json_field_int(JsonWriter* w, const char* key, int64_t value);
void json_field_uint(JsonWriter* w, const char* key, uint64_t value);
void json_field_double(JsonWriter* w, const char* key, double value);
void json_field_bool(JsonWriter* w, const char* key, bool value);

// Appends the Windows-1252 bytes as escaped UTF-8, without quotes.
void json_append_escaped(std::string* out, const char* text, size_t length);
// Writes the text and a newline to standard output and flushes; false when
// the write failed (a closed pipe, a full disk).
bool json_print(const JsonWriter& w);
