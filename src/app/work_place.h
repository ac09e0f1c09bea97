// Where the game works. A copy in its own writable folder that holds
// vurix.res (a build's run directory, an unpacked archive) is portable: it
// works beside its executable, as it always has. Any other copy is
// installed: it works in the player's data folder and reads the archive of
// its installation, since nothing can be saved beside the executable.
#pragma once
#include "base/errors.h"
#include "base/files.h"

enum class WorkMode : int {
    portable,   // the executable's folder
    installed,  // the player's data folder, resources from share/vurix/
    fallback,   // the executable's folder because the data folder could not be made
};

struct WorkPlace {
    WorkMode mode = WorkMode::portable;
    char directory[PATH_SIZE] = {};  // the working directory to change to
    char archive[PATH_SIZE] = {};    // the resource archive to read (empty: the default)
};

// Chooses the working place of a program in program_directory (ending in
// '/'), making the data folder and its parents when the copy is installed.
// data_directory may be null when the player has no data folder (no home);
// the copy then works beside its executable like a portable one.
WorkPlace work_place_choose(const char* program_directory, const char* data_directory);

// An installed game works in the data folder, but a player naming a level or
// replay on the command line means one in the folder the game was started
// from. When argv's last argument is the start path (not an option or an
// option's value), is relative and names a file in launch_directory, the
// launch directory's path to it is written to path and true returned; the
// caller puts it in the argument's place before changing directory. A
// portable copy keeps start paths relative to its own folder, as always.
[[nodiscard]] bool work_place_start_path(const WorkPlace& place, int argc, char* const* argv,
                                         const char* launch_directory, char (&path)[PATH_SIZE]);

// The log line that says which mode and folder are in use.
void work_place_describe(const WorkPlace& place, char* text, int size);
