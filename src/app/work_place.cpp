/*
 * Picks the folder and resource archive the game uses, and rewrites a relative start path so that
 * it still works after the change of directory. work_place_choose comes first, because the other
 * two functions read the WorkPlace it returns. Both of them branch on its mode, and a portable
 * place makes the start path step do nothing.
 */
#include "app/work_place.h"

#include <cstdio>
#include <cstring>

#include "base/program_dirs.h"
#include "base/strings.h"

WorkPlace work_place_choose(const char* program_directory, const char* data_directory) {
    WorkPlace place;
    if (program_directory_is_portable(program_directory)) {
        place.mode = WorkMode::portable;
        copy_bounded(place.directory, program_directory);
        return place;
    }
    // A null or empty data folder is ruled out before make_directories runs. A result above 0 from
    // it is a failure and drops through to the fallback below.
    if (data_directory && data_directory[0] && make_directories(data_directory) <= 0) {
        place.mode = WorkMode::installed;
        copy_bounded(place.directory, data_directory);
        // On failure the buffer is emptied, because an empty archive is how a WorkPlace asks for
        // the default one.
        if (!installed_archive_path(place.archive, program_directory)) place.archive[0] = '\0';
        return place;
    }
    place.mode = WorkMode::fallback;
    copy_bounded(place.directory, program_directory);
    if (!installed_archive_path(place.archive, program_directory)) place.archive[0] = '\0';
    return place;
}

namespace {

// The command line's options (app/cmdline.h): three take the next argument.
bool takes_value(const char* arg) {
    return std::strcmp(arg, "-a") == 0 || std::strcmp(arg, "-r") == 0 || std::strcmp(arg, "-c") == 0;
}
constexpr const char* kFlags[] = {"-f", "-w", "-d", "-o", "-h", "--help"};
bool is_flag(const char* arg) {
    for (const char* flag : kFlags) {
        if (std::strcmp(arg, flag) == 0) return true;
    }
    return false;
}

}  // namespace

bool work_place_start_path(const WorkPlace& place, int argc, char* const* argv,
                           const char* launch_directory, char (&path)[PATH_SIZE]) {
    if (place.mode == WorkMode::portable || argc < 2 || !launch_directory || !launch_directory[0]) return false;
    // Walk the arguments the way the parser does, so an option's value is
    // never taken for the start path.
    int last = 0;
    // `last` stays 0 when there is no start path, which is unambiguous because index 0 is the
    // program itself. With "-a x" the value is skipped and nothing is found; with "-w x" index 2
    // is kept.
    for (int i = 1; i < argc; ++i) {
        if (takes_value(argv[i]) && i + 1 < argc) {
            ++i;
        } else if (i == argc - 1 && !takes_value(argv[i]) && !is_flag(argv[i])) {
            last = i;
        }
    }
    // An absolute path means the same file from any directory, so it is left as typed.
    if (!last || argv[last][0] == '\0' || argv[last][0] == '/') return false;
    int n = std::snprintf(path, sizeof path, "%s/%s", launch_directory, argv[last]);
    // snprintf returns the length it needed, so n >= PATH_SIZE means the path was cut short and
    // could name another file. `path` has been written to even when the result is false.
    return n > 0 && n < PATH_SIZE && file_exists(path);
}

void work_place_describe(const WorkPlace& place, char* text, int size) {
    switch (place.mode) {
        case WorkMode::portable:
            std::snprintf(text, size_t(size), "portable mode: working in \"%s\"", place.directory);
            break;
        case WorkMode::installed:
            std::snprintf(text, size_t(size), "installed mode: working in \"%s\", resources from \"%s\"",
                          place.directory, place.archive);
            break;
        case WorkMode::fallback:
            std::snprintf(text, size_t(size),
                          "installed mode without a data folder: working in \"%s\", resources from \"%s\"",
                          place.directory, place.archive);
            break;
    }
}
