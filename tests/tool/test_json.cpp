// The tool's JSON writer: separators, escapes and the Windows-1252 to UTF-8
// conversion of the program's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json.h"

namespace {

// Passing data() and size() rather than a C string lets a zero byte inside the text reach the
// writer; the three-byte "a\0b" row depends on it.
std::string escaped(const std::string& text) {
    std::string out;
    json_append_escaped(&out, text.data(), text.size());
    return out;
}

TEST(Json, NestedObjectsAndArraysGetTheirCommas) {
    JsonWriter w;
    json_begin_object(&w);
    json_field_string(&w, "name", "a.lev");
    json_key(&w, "empty");
    json_begin_array(&w);
    json_end_array(&w);
    json_key(&w, "list");
    json_begin_array(&w);
    json_int(&w, 1);
    json_begin_object(&w);
    json_field_bool(&w, "x", true);
    json_key(&w, "n");
    json_null(&w);
    json_end_object(&w);
    // A null pointer is written as the JSON literal null, not as an empty string.
    json_string(&w, nullptr);
    json_end_array(&w);
    json_key(&w, "inner");
    json_begin_object(&w);
    json_end_object(&w);
    // Follows a closed nested object, so the comma before "d" shows that the outer object's
    // separator state survived the inner one.
    json_field_double(&w, "d", 0.5);
    json_end_object(&w);
    EXPECT_EQ(w.text, R"({"name":"a.lev","empty":[],"list":[1,{"x":true,"n":null},null],"inner":{},"d":0.5})");
    // The nesting state is empty again once each begin has had its matching end.
    EXPECT_TRUE(w.first.empty());
}

TEST(Json, NumbersAtTheirLimits) {
    JsonWriter w;
    json_begin_array(&w);
    json_int(&w, std::numeric_limits<int64_t>::min());
    json_int(&w, std::numeric_limits<int64_t>::max());
    // 18446744073709551615 is beyond the int64_t range, so it has to go through the unsigned call.
    json_uint(&w, std::numeric_limits<uint64_t>::max());
    json_double(&w, 0.1);
    json_double(&w, -3.0);
    // JSON has no literal for infinity or NaN, so both come out as null.
    json_double(&w, std::numeric_limits<double>::infinity());
    json_double(&w, std::numeric_limits<double>::quiet_NaN());
    json_end_array(&w);
    EXPECT_EQ(w.text, "[-9223372036854775808,9223372036854775807,18446744073709551615,0.1,-3,null,null]");
}

TEST(Json, EscapesAndCharacterSet) {
    struct Row {
        // A std::string can hold a zero byte when built with an explicit length; the expected text
        // has zeros escaped, so a C string is enough there.
        std::string in;
        const char* out;
    };
    // From 0xA0 up the byte value is also the code point: 0xE9 is U+00E9, hence C3 A9. Bytes 0x80
    // to 0x9F have no such rule and need a mapping of their own.
    const Row rows[] = {
        {"plain", "plain"},
        {"q\"b\\s/", "q\\\"b\\\\s/"},
        {"\n\r\t\b\f", "\\n\\r\\t\\b\\f"},
        {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\\u007f"},
        {std::string("a\0b", 3), "a\\u0000b"},  // an embedded zero stays visible
        {"\x80", "\xE2\x82\xAC"},                // euro sign
        {"\x8A\x9F", "\xC5\xA0\xC5\xB8"},        // S with caron, Y with diaeresis
        {"\x99", "\xE2\x84\xA2"},                // trade mark
        {"\x81\x8D\x8F\x90\x9D", "\\u0081\\u008d\\u008f\\u0090\\u009d"},  // unassigned in the code page
        {"\xA0\xE9\xFF", "\xC2\xA0\xC3\xA9\xC3\xBF"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.out);
        EXPECT_EQ(escaped(r.in), r.out);
    }
    // Keys take the same escaping as values: the quote inside k"ey gains a backslash.
    JsonWriter w;
    json_begin_object(&w);
    json_field_string(&w, "k\"ey", "caf\xE9");
    json_end_object(&w);
    EXPECT_EQ(w.text, "{\"k\\\"ey\":\"caf\xC3\xA9\"}");
}

TEST(Json, DeepNestingStaysBalanced) {
    JsonWriter w;
    for (int i = 0; i < 100; i++) json_begin_array(&w);
    for (int i = 0; i < 100; i++) json_end_array(&w);
    EXPECT_EQ(w.text, std::string(100, '[') + std::string(100, ']'));
    EXPECT_TRUE(w.first.empty());
}

}  // namespace
