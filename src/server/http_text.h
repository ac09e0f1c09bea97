// Text for the web pages: names (the game's Windows-1252 text) as escaped
// UTF-8 for HTML and JSON, path segments for links, and times and dates in
// the forms the game shows.
#pragma once
#include <cstdint>
#include <string>

#include "sim/level_file.h"

// Appends text as UTF-8 with & < > " ' escaped.
void html_append(std::string* out, const std::string& text);
std::string html(const std::string& text);
// A path segment: the text's UTF-8 form with everything but unreserved
// characters percent-encoded.
std::string url_segment(const std::string& text);
// The game's text of a name taken from an address: UTF-8 (as url_segment
// writes it) converted back; a character the code page lacks becomes '?'.
std::string name_from_url(const std::string& decoded);
// Appends a JSON string literal (UTF-8, with its escapes).
void json_append_string(std::string* out, const std::string& text);

// "MM:SS:hh", the game's table form of a run time in steps.
std::string race_time(int32_t steps);
// "YYYY-MM-DD HH:MM" in UTC, of seconds since 2010-01-01.
std::string date_text(int32_t date);
// ISO 8601 for the API: "YYYY-MM-DDTHH:MM:SSZ".
std::string date_iso(int32_t date);

// A level's name in links and files: "NAME_IDENTITY" with the identity in 8
// hexadecimal digits, as the server's level folder names its files.
std::string level_key(const LevelRef& level);
// Parses a level key; false unless the name passes the level-name rules.
[[nodiscard]] bool level_key_parse(const std::string& key, LevelRef* out);
