// Level names: the 55 internal levels and how a reference is recognised as
// one, display names and title lines, and the rules for the names that enter
// the level and replay lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include "base/array.h"
#include "base/errors.h"
#include "sim/level_file.h"

constexpr int INTERNAL_LEVEL_COUNT = 55;
constexpr int LEVEL_LIST_ENTRY_SIZE = 16;
constexpr int REPLAY_LIST_ENTRY_SIZE = 32;
constexpr int LEVEL_TITLE_LINE_SIZE = 80;  // at most 79 characters

// The 79 characters a listed level name may contain.
inline constexpr char LEVEL_NAME_CHARACTERS[] =
    "!#$%&()+-0123456789=@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz{}~";

// A level name that may become a file name: 1 to 15 characters, all from
// the set above, so it names one file inside its folder and no other.
bool level_name_allowed(const char* name);

// The number n (0..54) that an internal level's name spells ("QWQUU0" then
// two characters), or -1. The name alone does not make a level internal.
int level_internal_index(const char* name);
// A reference is internal when its name spells n and its identity is entry n
// of the table of internal identities.
bool level_is_internal_in(const LevelRef& ref, std::span<const uint32_t> identities);
bool level_is_internal(const LevelRef& ref);
// 0..54 for an internal level, -1 otherwise.
int level_internal_number(const LevelRef& ref);
const char* level_internal_title(int number);  // null outside 0..54

// "Internal 07" for an internal level, else the name itself.
void level_display_name(char (&out)[LEVEL_NAME_SIZE], const LevelRef& ref);
void level_display_name_in(char (&out)[LEVEL_NAME_SIZE], const LevelRef& ref,
                           std::span<const uint32_t> identities);
// Display name, " - ", then the internal title or the file's title.
void level_title_line(char (&out)[LEVEL_TITLE_LINE_SIZE], const LevelRef& ref, const LevelFile& level);

// One entry of a name list, zero-padded.
struct ListName {
    char text[REPLAY_LIST_ENTRY_SIZE];
};
// A list of names, each cut to name_size bytes with its terminator: 16 in a
// level list, 32 in a replay list.
struct NameList {
    Array<ListName> entries;
    uint32_t name_size = LEVEL_LIST_ENTRY_SIZE;
};
// Both start with room for 128 entries.
[[nodiscard]] ErrorCode level_list_init(NameList* list);
[[nodiscard]] ErrorCode replay_list_init(NameList* list);
void name_list_free(NameList* list);
inline uint64_t name_list_count(const NameList& list) { return list.entries.size(); }
inline const char* name_list_at(const NameList& list, uint64_t i) { return list.entries[i].text; }
// A new entry at the end, cut to the list's name size; ERR_MEMORY when the
// list cannot grow.
[[nodiscard]] ErrorCode name_list_append(NameList* list, const char* name);
// Directory-scan callbacks (user is the list): each accepts or reports one
// file name and always lets the scan go on.
[[nodiscard]] ErrorCode level_list_add(void* list, const char* file_name);
[[nodiscard]] ErrorCode replay_list_add(void* list, const char* file_name);
// The internal list: "QWQUU001" to "QWQUU055".
[[nodiscard]] ErrorCode level_internal_list_fill(NameList* list);
// "%02zu - " and the title, for internal level number n (0-based).
void level_internal_list_label(char* out, size_t size, int number);
