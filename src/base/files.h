// Whole-file, directory and path helpers. Paths are at most 255 characters
// plus the terminator (PATH_SIZE bytes).
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/errors.h"

constexpr int PATH_SIZE = 256;
constexpr uint64_t WHOLE_FILE_LIMIT = 4194304;  // read_whole_file refuses larger files

bool file_exists(const char* path);
// True for a path that exists but is neither a regular file nor a directory
// (a FIFO, a socket, a device), after following symlinks.
bool file_is_special(const char* path);
// ": not a regular file" for such a path, else "": appended to the
// "Failed to open file" messages so the player sees why.
const char* file_open_note(const char* path);
// Newly allocated (heap_allocator) buffer with the file's bytes, or null after a
// message on the console error channel. The buffer has one extra zero byte.
void* read_whole_file(const char* path, uint64_t* size_out);
void free_whole_file(void* buffer);
[[nodiscard]] ErrorCode write_whole_file(const char* path, const void* data, uint64_t length);
ErrorCode remove_file(const char* path);
// ERR_OK created, ERR_EXISTS when it is there already, ERR_GENERAL otherwise.
ErrorCode make_directory(const char* path);
// Calls callback(user, bare name) for every entry matching pattern ("*" when
// null), "." and ".." included; a result above 0 stops and is returned.
using ListCallback = ErrorCode (*)(void* user, const char* name);
ErrorCode list_directory(const char* directory, const char* pattern, ListCallback callback,
                         void* user);

// A text file split into lines: one buffer with the bytes plus a terminator,
// and an array of char* to the start of each line.
struct TextLines {
    char* buffer = nullptr;
    Array<char*> lines;
};
[[nodiscard]] ErrorCode textlines_read(TextLines* lines, const char* path);
// The same split of bytes already in memory (copied).
[[nodiscard]] ErrorCode textlines_parse(TextLines* lines, const void* bytes, uint64_t size);
void textlines_free(TextLines* lines);
inline uint64_t textlines_count(const TextLines& t) { return t.lines.size(); }
inline const char* textlines_line(const TextLines& t, uint64_t i) { return t.lines[i]; }

// directory + "/" (unless empty or already ending in "/") + name + extension,
// into a PATH_SIZE buffer, truncated at 255 characters. Returns the length.
int path_join(char* destination, const char* directory, const char* name, const char* extension);
// Cuts path after its last '/' or '\\' (keeps the separator); "" when none.
void path_cut_to_directory(char* path);
// The part after the last '/' or '\\'.
const char* path_file_name(const char* path);
// Cuts a name at its last dot.
void path_cut_extension(char* name);
