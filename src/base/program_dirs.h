// Where a program of vurix finds itself, its installed resources and the
// player's data folder. A copy that runs from its own writable folder (a
// build's run directory, an unpacked archive) works there, as it always has;
// an installed one (bin/ beside share/vurix/) cannot write beside itself, so
// it works in the player's data folder and reads the archive installed in
// share/vurix/.
#pragma once
#include "base/errors.h"
#include "base/files.h"

// The installed archive's folder, relative to the prefix that holds bin/.
constexpr const char* INSTALLED_SHARE_DIRECTORY = "share/vurix";

// The directory of the running executable, ending in '/': the kernel's link
// to the binary first (argv[0] is often a bare name found through PATH, or
// relative to a directory left long ago), else argv0 cut after its last
// separator. False when neither names a directory that fits PATH_SIZE.
bool program_directory(char (&directory)[PATH_SIZE], const char* argv0);

// A portable copy: the program's directory holds vurix.res and this user
// may create files in it.
bool program_directory_is_portable(const char* directory);

// The archive an installed program in `directory` reads: the prefix's
// share/vurix/vurix.res (or `share`/vurix.res), the prefix being the parent
// of the program's directory ("/usr/bin/" gives
// "/usr/share/vurix/vurix.res"). False when the path does not fit.
bool installed_archive_path(char (&path)[PATH_SIZE], const char* directory,
                            const char* share = INSTALLED_SHARE_DIRECTORY);

// The archive for a program in `directory` that has none in its working
// directory: vurix.res beside the program, else the installed one in
// `share`. False when neither file exists.
bool program_archive_path(char (&path)[PATH_SIZE], const char* directory,
                          const char* share = INSTALLED_SHARE_DIRECTORY);

// For a program that works in its caller's directory (the tools, the
// server): when that directory holds no vurix.res, resources are read from
// the program's own archive (program_archive_path of the running
// executable's directory and `share`). Loose files in res/ of the working
// directory still win. Call before resources_start.
void resources_use_program_archive(const char* share = INSTALLED_SHARE_DIRECTORY);

// The per-user data folder of `name` by the XDG base directory rules:
// xdg_data_home + "/" + name when xdg_data_home is an absolute path (a
// relative or empty one is ignored), else home + "/.local/share/" + name.
// False when neither applies or the path does not fit.
bool user_data_directory(char (&path)[PATH_SIZE], const char* name, const char* xdg_data_home,
                         const char* home);

// The same, from the environment; the password database gives the home
// folder when HOME is unset or empty.
bool user_data_directory_from_environment(char (&path)[PATH_SIZE], const char* name);

// Creates a directory and every missing parent (mode 0777 less the umask).
// ERR_OK when it exists afterwards, ERR_GENERAL otherwise.
ErrorCode make_directories(const char* path);
