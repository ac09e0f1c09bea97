/*
 * Feeds the console's Tab completion through two callbacks: one lists the names of a kind, the
 * other tells which kind a command's argument takes. Levels, replays, packs and configs are read
 * from the directory their cvar names at that moment, and other kinds come from the interpreter.
 * complete_names_start has to succeed first, since it sets the console pointer and the lists that
 * the callbacks use.
 */
#include "ui/complete_source.h"

#include <cstring>

#include "base/files.h"
#include "console/config.h"

namespace {

// A failed scan leaves out as it was, so Tab merely offers fewer names.
void add_list(FileList& list, const char* directory, std::vector<std::string>* out) {
    if (file_list_scan(list, directory) > 0) return;
    for (int i = 0; i < file_list_count(list); ++i) {
        const char* name = file_list_name(list, i);
        if (name[0]) out->push_back(name);  // not the built-in pack's empty name
    }
}

// "race.cfg" is offered as "race"; a file called just ".cfg" is skipped, as nothing would remain
// of its name.
ErrorCode add_config(void* user, const char* file_name) {
    std::string name = file_name;
    // list_directory matches the pattern ignoring the case; the extension
    // goes whatever its case.
    if (name.size() > 4) static_cast<std::vector<std::string>*>(user)->push_back(name.substr(0, name.size() - 4));
    return ERR_OK;
}

void names_of(void* user, int kind, std::vector<std::string>* out) {
    CompleteNames& names = *static_cast<CompleteNames*>(user);
    const Csys* cs = &names.console->csys;
    switch (kind) {
        case CSYS_ARG_LEVEL: add_list(names.levels, console_cvar_text(cs, "extdir"), out); break;
        case CSYS_ARG_REPLAY: add_list(names.replays, console_cvar_text(cs, "recdir"), out); break;
        case CSYS_ARG_PACK: add_list(names.packs, console_cvar_text(cs, "lgrdir"), out); break;
        case CSYS_ARG_CONFIG: (void)list_directory(console_cvar_text(cs, "cfgdir"), "*.cfg", add_config, out); break;
        default: csys_list_names(cs, kind, out); break;
    }
}

int arg_kind_of(void* user, const char* command, int index) {
    return csys_arg_kind(&static_cast<CompleteNames*>(user)->console->csys, command, index);
}

}  // namespace

ErrorCode complete_names_start(CompleteNames& names, Console* console) {
    names.console = console;
    if (file_list_init(names.levels, FILE_LIST_EXTERNAL) > 0 || file_list_init(names.replays, FILE_LIST_REPLAYS) > 0 ||
        file_list_init(names.packs, FILE_LIST_PACKS) > 0) {
        // The || chain stops at the first failure, so file_list_free must also accept a list that
        // was never initialised.
        file_list_free(names.levels);
        file_list_free(names.replays);
        file_list_free(names.packs);
        return ERR_MEMORY;
    }
    // The callbacks get this address back, so names must stay where it is until
    // complete_names_stop.
    names.source.user = &names;
    names.source.names = names_of;
    names.source.arg_kind = arg_kind_of;
    names.started = true;
    return ERR_OK;
}

void complete_names_stop(CompleteNames& names) {
    if (!names.started) return;
    file_list_free(names.levels);
    file_list_free(names.replays);
    file_list_free(names.packs);
    names = CompleteNames{};
}
