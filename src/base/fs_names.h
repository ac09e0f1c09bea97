// File names at the edge of the file system. The program's text, names and
// paths included, is Windows-1252; Linux's file names are UTF-8. Every path
// handed to the system goes through fs_native_path, every name read from a
// folder through fs_shown_name, so "my run ünï" typed in the game is the
// file `my run ünï.rec` on disk and is listed as typed.
//
// A name the code page cannot hold (日本.rec, or bytes that are not UTF-8)
// is shown with '?' for each such character. It still opens: a path whose
// last part is not there as converted is looked up in its folder among the
// entries that show as that part, and the real name is used.
//
// Paths that come from the system or from a UTF-8 file (the data folder, a
// folder set in autoexec.cfg) are UTF-8 already: each part of a path that is
// well-formed UTF-8 is taken as it is, only the others are converted. (A
// Windows-1252 name that happens to read as UTF-8, such as "Ã©", is rare
// enough to take that way.)
#pragma once
#include <cstddef>

// The program's paths and names hold at most this many bytes (files.h's
// PATH_SIZE); a native path needs up to three bytes for each of them.
constexpr size_t FS_PROGRAM_PATH_SIZE = 256;
constexpr size_t FS_NATIVE_PATH_SIZE = 3 * FS_PROGRAM_PATH_SIZE;

// The path as the system takes it; false (and "" in out) when it does not fit.
bool fs_native_path(char* out, size_t size, const char* path);
// A folder entry's name as the program shows it.
void fs_shown_name(char* out, size_t size, const char* native_name);
