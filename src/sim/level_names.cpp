/*
 * Decides which names may be level names, recognises the internal levels, and builds display names
 * and name lists. A reference is first matched by name, which gives a 0-based index, and counts as
 * internal only if its identity equals the one stored at that index; titles and display names rest
 * on that answer. The two add functions take file names one at a time, skip unsuitable ones and
 * append the rest to the NameList passed as user. A list must go through one of the init functions
 * first, because they set the name size that bounds each append.
 */
#include "sim/level_names.h"

#include <cstdio>
#include <cstring>

#include "base/console_out.h"
#include "base/log.h"
#include "base/strings.h"
#include "sim/internal_levels.h"

namespace {

// Indexed from 0, so the first title belongs to "QWQUU001". The order must stay in step with the
// level numbers; a list shorter than the count would leave null pointers at its end.
constexpr const char* INTERNAL_TITLES[INTERNAL_LEVEL_COUNT] = {
    "Warm Up",        "Flat Track",    "Twin Peaks",       "Over and Under", "Uphill Battle",
    "Long Haul",      "Hi Flyer",      "Tag",              "Tunnel Terror",  "The Steppes",
    "Gravity Ride",   "Islands in the Sky", "Hill Legend", "Loop-de-Loop",   "Serpents Tale",
    "New Wave",       "Labyrinth",     "Spiral",           "Turnaround",     "Upside Down",
    "Hangman",        "Slalom",        "Quick Round",      "Ramp Frenzy",    "Precarious",
    "Circuitous",     "Shelf Life",    "Bounce Back",      "Headbanger",     "Pipe",
    "Animal Farm",    "Steep Corner",  "Zig-Zag",          "Bumpy Journey",  "Labyrinth Pro",
    "Fruit in the Den", "Jaws",        "Curvaceous",       "Haircut",        "Double Trouble",
    "Framework",      "Enduro",        "He He",            "Freefall",       "Sink",
    "Bowling",        "Enigma",        "Downhill",         "What the Heck",  "Expert System",
    "Tricks Abound",  "Hang Tight",    "Hooked",           "Apple Harvest",  "More Levels",
};

struct NameTable {
    uint8_t allowed[256] = {};
    constexpr NameTable() {
        // The cast keeps characters above 127 from becoming negative indices where char is signed.
        for (const char* c = LEVEL_NAME_CHARACTERS; *c; ++c) allowed[static_cast<uint8_t>(*c)] = 1;
    }
};
constexpr NameTable NAME_TABLE;

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Only the last dot counts: "a.b.lev" becomes "a.b", and a name without a dot is unchanged.
void cut_at_last_dot(char* name) {
    char* dot = std::strrchr(name, '.');
    if (dot) *dot = 0;
}

ErrorCode push_name(NameList* list, const char* name) {
    if (name_list_append(list, name) > 0) log_error("memory");  // dropped; the scan goes on
    return ERR_OK;
}

}  // namespace

bool level_name_allowed(const char* name) {
    // A result of 16 means no terminator within the array, so such a name is refused before its
    // characters are looked at.
    const size_t n = strnlen(name, LEVEL_NAME_SIZE);
    return n >= 1 && n < LEVEL_NAME_SIZE && all_allowed(name, NAME_TABLE.allowed);
}

// Returns a 0-based index, or -1. The length test comes first so that both number characters are
// known to exist.
int level_internal_index(const char* name) {
    if (strnlen(name, LEVEL_NAME_SIZE) != 8 || std::strncmp(name, "QWQUU0", 6) != 0) return -1;
    // The two characters are taken as signed bytes and not checked to be
    // digits one by one: only the number they make must be in range.
    int n = 10 * (static_cast<signed char>(name[6]) - '0') + (static_cast<signed char>(name[7]) - '0') - 1;
    // "QWQUU007" gives 0 + 7 - 1 = 6, while "QWQUU000" gives -1 and is refused. "QWQUU00:" gives 0
    // + 10 - 1 = 9, the same as "QWQUU010".
    return n >= 0 && n < INTERNAL_LEVEL_COUNT ? n : -1;
}

bool level_is_internal_in(const LevelRef& ref, std::span<const uint32_t> identities) {
    int n = level_internal_index(ref.name);
    // The table may be shorter than the level count, so its size is tested before it is indexed.
    // Identity 0 never counts as internal.
    return n >= 0 && static_cast<size_t>(n) < identities.size() && ref.identity != 0 &&
           identities[static_cast<size_t>(n)] == ref.identity;
}

bool level_is_internal(const LevelRef& ref) { return level_is_internal_in(ref, internal_level_identities()); }

// Unlike level_internal_index, this needs the identity to match as well as the name.
int level_internal_number(const LevelRef& ref) { return level_is_internal(ref) ? level_internal_index(ref.name) : -1; }

const char* level_internal_title(int number) {
    return number >= 0 && number < INTERNAL_LEVEL_COUNT ? INTERNAL_TITLES[number] : nullptr;
}

void level_display_name(char (&out)[LEVEL_NAME_SIZE], const LevelRef& ref) {
    level_display_name_in(out, ref, internal_level_identities());
}

void level_display_name_in(char (&out)[LEVEL_NAME_SIZE], const LevelRef& ref,
                           std::span<const uint32_t> identities) {
    if (level_is_internal_in(ref, identities)) {
        // The two number characters are copied as they stand, so "QWQUU007" shows as "Internal
        // 07".
        std::snprintf(out, sizeof out, "Internal %c%c", ref.name[6], ref.name[7]);
        return;
    }
    // Clears the whole array so that no bytes of an earlier, longer name remain behind the new
    // one.
    std::memset(out, 0, sizeof out);
    copy_bounded(out, ref.name);
}

void level_title_line(char (&out)[LEVEL_TITLE_LINE_SIZE], const LevelRef& ref, const LevelFile& level) {
    char display[LEVEL_NAME_SIZE];
    level_display_name(display, ref);
    int number = level_internal_number(ref);
    char title[LEVEL_TITLE_SIZE];
    // An internal level takes its title from the table, so the line reads "Internal 07 - Hi
    // Flyer"; others use the title in the level record.
    copy_bounded(title, number >= 0 ? level_internal_title(number) : level.title);
    copy_bounded(out, display);
    append_bounded(out, " - ");
    append_bounded(out, title);
}

ErrorCode level_list_init(NameList* list) {
    list->name_size = LEVEL_LIST_ENTRY_SIZE;
    return list->entries.init(128);
}

ErrorCode replay_list_init(NameList* list) {
    list->name_size = REPLAY_LIST_ENTRY_SIZE;
    return list->entries.init(128);
}

void name_list_free(NameList* list) { list->entries.free(); }

ErrorCode name_list_append(NameList* list, const char* name) {
    ListName entry{};
    // Bounded by the list's own name size, because level and replay lists share one entry type.
    copy_bounded(entry.text, name, list->name_size);
    return list->entries.push(entry);
}

ErrorCode level_list_add(void* user, const char* file_name) {
    if (is_dot_entry(file_name)) return ERR_OK;
    // The limit includes the extension: 15 characters plus ".lev" make 19 and pass.
    if (std::strlen(file_name) >= 20) {
        console_error("Too long level name: \"%s\"", file_name);
        return ERR_OK;
    }
    char name[LEVEL_LIST_ENTRY_SIZE];
    copy_bounded(name, file_name);
    cut_at_last_dot(name);
    // Checked after the cut, so the extension is not held to the permitted characters.
    if (!all_allowed(name, NAME_TABLE.allowed)) {
        console_error("Invalid level name: \"%s\"", file_name);
        return ERR_OK;
    }
    return push_name(static_cast<NameList*>(user), name);
}

ErrorCode replay_list_add(void* user, const char* file_name) {
    if (is_dot_entry(file_name)) return ERR_OK;
    // Also counted with the extension: 31 characters plus a four-character extension make 35 and
    // pass. Replay names are not checked against the character table.
    if (std::strlen(file_name) >= 36) {
        console_error("Too long replay name: \"%s\"", file_name);
        return ERR_OK;
    }
    char name[REPLAY_LIST_ENTRY_SIZE];
    copy_bounded(name, file_name);
    cut_at_last_dot(name);
    return push_name(static_cast<NameList*>(user), name);
}

// Appends without emptying the list first. Unlike the add functions it stops at the first failed
// append, keeping the names already added.
ErrorCode level_internal_list_fill(NameList* list) {
    // Counts from 1 because the names do; level_internal_index takes the 1 off again.
    for (int i = 1; i <= INTERNAL_LEVEL_COUNT; ++i) {
        char name[LEVEL_LIST_ENTRY_SIZE];
        std::snprintf(name, sizeof name, "QWQUU0%02d", i);
        TRY(name_list_append(list, name));
    }
    return ERR_OK;
}

// number is 0-based and shown plus one, so 6 gives "07 - Hi Flyer". Without a title the text after
// the dash is empty, since a null must not reach %s.
void level_internal_list_label(char* out, size_t size, int number) {
    const char* title = level_internal_title(number);
    std::snprintf(out, size, "%02zu - %s", static_cast<size_t>(number + 1), title ? title : "");
}
