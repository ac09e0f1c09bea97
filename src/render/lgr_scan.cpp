/*
 * Builds the list with the built-in pack's empty name first, then lets list_directory append one
 * entry per file through add_file.
 */
#include "render/lgr_scan.h"

#include <cstring>

#include "base/files.h"
#include "base/log.h"
#include "base/strings.h"

namespace {

ErrorCode add_name(Array<LgrListEntry>* list, const char* name) {
    LgrListEntry entry;
    std::memset(&entry, 0, sizeof entry);
    copy_bounded(entry.name, name);
    return list->push(entry);
}

ErrorCode add_file(void* user, const char* file_name) {
    // The limit counts the extension: 35 characters pass, and without ".lgr" the remaining 31 and
    // a terminator just fill the 32-byte entry.
    if (std::strlen(file_name) >= size_t(LGR_FILE_NAME_LIMIT)) {
        log_error("Too long lgr name: \"%s\"", file_name);
        return ERR_OK;
    }
    char name[LGR_LIST_ENTRY_SIZE];
    copy_bounded(name, file_name);
    path_cut_extension(name);
    return add_name(static_cast<Array<LgrListEntry>*>(user), name);
}

}  // namespace

ErrorCode lgr_list_scan(Array<LgrListEntry>* list, const char* directory) {
    list->clear();
    TRY(add_name(list, ""));
    return list_directory(directory, "*.lgr", add_file, list);
}
