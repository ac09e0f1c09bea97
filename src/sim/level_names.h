// Level names: the 55 internal levels and how a reference is recognised as
// one, display names and title lines, and the rules for the names that enter
// the level and replay lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include "base/dynarray.h"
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

// Level lists hold 16-byte names, replay lists 32-byte names; both start with
// room for 128 entries.
[[nodiscard]] ErrorCode level_list_init(DynArray* list);
[[nodiscard]] ErrorCode replay_list_init(DynArray* list);
inline const char* name_list_at(const DynArray& list, uint64_t i) {
    return static_cast<const char*>(list.data) + i * list.element_size;
}
// Directory-scan callbacks (user is the list): each accepts or reports one
// file name and always lets the scan go on.
[[nodiscard]] ErrorCode level_list_add(void* list, const char* file_name);
[[nodiscard]] ErrorCode replay_list_add(void* list, const char* file_name);
// The internal list: "QWQUU001" to "QWQUU055".
[[nodiscard]] ErrorCode level_internal_list_fill(DynArray* list);
// "%02zu - " and the title, for internal level number n (0-based).
void level_internal_list_label(char* out, size_t size, int number);
