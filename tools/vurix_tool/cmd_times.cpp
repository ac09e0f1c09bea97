// vurix-tool times [LEVEL] [--store FILE] [--add FILE.rec [--rider NAME]]:
// the game's local store of finished runs as JSON, every level or only the
// one named. The store is times.db of the working directory when there is
// one or the directory holds vurix.res (a portable copy), else the one in the
// player's data folder;
// --store names another file. --add first puts a finished replay's time in
// as the game does at the end of a run (under the rider, "Player" by
// default), keeping it as rec/pb/LEVEL.rec of the working directory when it
// is the rider's new best.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/format.h"
#include "base/program_dirs.h"
#include "json.h"
#include "base/console_out.h"
#include "sim/rec_file.h"
#include "times/level_progress.h"
#include "times/personal_best.h"
#include "times/time_store.h"
#include "tool_commands.h"

namespace {

// A portable copy (its archive here) keeps its store here too.
bool default_store_path(char (&path)[PATH_SIZE], bool adding) {
    if (file_exists(TIME_STORE_FILE) || file_exists("vurix.res")) {
        std::snprintf(path, sizeof path, "%s", TIME_STORE_FILE);
        return true;
    }
    char data[PATH_SIZE];
    if (!user_data_directory_from_environment(data, "vurix")) return false;
    if (adding && make_directories(data) > 0) return false;
    return path_join(path, data, TIME_STORE_FILE, "") < PATH_SIZE - 1;
}

void print_level(JsonWriter* w, TimeStore* store, const char* level) {
    const std::vector<StoredTime> rows = time_store_level_rows(store, level);
    json_begin_object(w);
    json_field_string(w, "level", level);
    json_key(w, "versions");
    json_begin_array(w);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].identity != rows[i - 1].identity) {
            if (i) {
                json_end_array(w);
                json_end_object(w);
            }
            json_begin_object(w);
            json_field_uint(w, "identity", rows[i].identity);
            json_key(w, "times");
            json_begin_array(w);
        }
        char text[32];
        format_race_time(text, sizeof text, rows[i].time, false);
        json_begin_object(w);
        json_field_string(w, "name", rows[i].name);
        json_field_int(w, "time", rows[i].time);
        json_field_string(w, "shown", text);
        json_field_uint(w, "date", rows[i].date);
        json_end_object(w);
    }
    if (!rows.empty()) {
        json_end_array(w);
        json_end_object(w);
    }
    json_end_array(w);
    json_end_object(w);
}

int add_replay(TimeStore* store, const char* rec, const char* rider) {
    Replay run;
    if (replay_init(&run) > 0) return tool_fail("times", "out of memory");
    int result = TOOL_OK;
    if (replay_load_file(&run, rec) > 0) {
        result = TOOL_FAILED;
    } else if (run.end_state != RUN_FINISHED || run.result < 0) {
        result = tool_fail("times", "\"%s\" is not a finished run", rec);
    } else if (pb_record_run(store, run, rider, "rec", timestamp_now(), nullptr) > 0) {
        result = tool_fail("times", "cannot add to the times store \"%s\"", store->path);
    }
    replay_destroy(&run);
    return result;
}

}  // namespace

int tool_times(int argc, char** argv) {
    const char* level = nullptr;
    const char* store_arg = nullptr;
    const char* add = nullptr;
    const char* rider = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc && !store_arg) {
            store_arg = argv[++i];
        } else if (std::strcmp(argv[i], "--add") == 0 && i + 1 < argc && !add) {
            add = argv[++i];
        } else if (std::strcmp(argv[i], "--rider") == 0 && i + 1 < argc && !rider) {
            rider = argv[++i];
        } else if (argv[i][0] != '-' && !level) {
            level = argv[i];
        } else {
            return tool_usage_error("times");
        }
    }
    if (level && std::strlen(level) >= LEVEL_NAME_SIZE) return tool_fail("times", "level name too long: \"%s\"", level);
    char path[PATH_SIZE];
    if (store_arg) {
        if (std::snprintf(path, sizeof path, "%s", store_arg) >= PATH_SIZE) return tool_fail("times", "path too long");
    } else if (!default_store_path(path, add != nullptr)) {
        return tool_fail("times", "no data folder: neither XDG_DATA_HOME nor a home folder is known");
    }
    if (rider && !add) return tool_usage_error("times");
    if (rider && std::strlen(rider) >= TIME_STORE_NAME_SIZE) return tool_fail("times", "rider name too long");
    TimeStore store;
    // A missing store is an empty one; it is not created by looking.
    if ((add || file_exists(path)) && time_store_open(&store, path) > 0)
        return tool_fail("times", "cannot open the times store \"%s\"", path);
    if (add) {
        const int added = add_replay(&store, add, times_rider(rider));
        if (added != TOOL_OK) {
            time_store_close(&store);
            return added;
        }
    }
    JsonWriter w;
    json_begin_object(&w);
    json_field_string(&w, "store", path);
    json_key(&w, "levels");
    json_begin_array(&w);
    if (level) {
        print_level(&w, &store, level);
    } else {
        for (const LevelBest& b : time_store_levels(&store)) print_level(&w, &store, b.level);
    }
    json_end_array(&w);
    json_end_object(&w);
    time_store_close(&store);
    return json_print(w) ? TOOL_OK : TOOL_FAILED;
}
