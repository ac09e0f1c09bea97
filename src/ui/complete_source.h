// Where Tab in the console finds its names: the interpreter's commands,
// cvars and aliases, and the files the menus' lists show (levels of extdir,
// replays of recdir, packs of lgrdir), read again at every Tab, and the
// config files of cfgdir. The lists keep their own record so that a file
// the program cannot use is reported once, as in the menus.
#pragma once
#include "console/complete.h"
#include "ui/file_list.h"

struct Console;

struct CompleteNames {
    Console* console = nullptr;
    FileList levels, replays, packs;
    CompleteSource source;  // user: this record
    bool started = false;
};

[[nodiscard]] ErrorCode complete_names_start(CompleteNames& names, Console* console);
void complete_names_stop(CompleteNames& names);
