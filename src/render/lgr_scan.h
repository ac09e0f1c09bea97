// The list of graphics packs the user can choose from: the built-in pack (the
// empty name) and every .lgr file of a directory, named without directory and
// extension.
#pragma once
#include "base/array.h"
#include "base/errors.h"

constexpr int LGR_LIST_ENTRY_SIZE = 32;
constexpr int LGR_FILE_NAME_LIMIT = 36;  // names this long or longer are skipped

struct LgrListEntry {
    char name[LGR_LIST_ENTRY_SIZE];
};

// Clears `list` (initialised by the caller) and
// fills it in directory order. A missing directory gives just the built-in pack.
[[nodiscard]] ErrorCode lgr_list_scan(Array<LgrListEntry>* list, const char* directory);
