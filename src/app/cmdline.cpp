/*
 * Turns the argument list into start settings in one pass from left to right, and maps the outcome
 * to a process exit code. Each argument is compared with the known options in turn; one that takes
 * a value also consumes the next argument. What matches no option is accepted as a start path in
 * last place alone. The first fatal problem is reported and returned at once, so the settings may
 * then be partly filled and later arguments go unread.
 */
#include "app/cmdline.h"

#include <cstring>

#include "base/console_out.h"
#include "base/resolution.h"
#include "base/strings.h"

const char CMDLINE_USAGE[] =
    "usage: vurix [options] [lev/rec path]\n"
    "\n"
    "options\n"
    "  -a path   override config file path to execute on startup\n"
    "  -r reso   set resolution\n"
    "  -f        force fullscreen\n"
    "  -w        force windowed\n"
    "  -d        dump frames to stdout\n"
    "  -c fps    constfps (online mode disabled)\n"
    "  -o        exit once rec has finished playing (if running in test mode)\n"
    "  -h        help\n"
    "  --edit lev  open the level editor on a .lev file (a new level when it is missing)\n"
    "\n"
    "if lev/rec is specified, ui and online stuff is disabled\n";

namespace {

// The -c value: a decimal number as atoi reads it; text that is not a
// number gives 0, which leaves the constant rate off.
int parse_rate(const char* text) {
    // The scan moves its own pointer, and where it stopped is dropped, so text after the number
    // isn't examined here.
    const char* s = text;
    int value = 0;
    return scan_decimal_int(&s, &value) ? value : 0;
}

// The whole argument has to match, case included: "-c60" is not "-c" with a value and ends up as
// an unrecognized option.
bool is_option(const char* arg, const char* option) { return std::strcmp(arg, option) == 0; }

CmdlineResult usage_error(FILE* out) {
    std::fputs(CMDLINE_USAGE, out);
    std::fflush(out);
    return CMDLINE_BAD_USAGE;
}

}  // namespace

// Continuing and the -h exit share the default of 0, so a new failing result needs a case of its
// own here.
int cmdline_exit_code(CmdlineResult result) {
    switch (result) {
    case CMDLINE_BAD_USAGE: return 2;
    case CMDLINE_FAILED: return 1;
    default: return 0;
    }
}

CmdlineResult cmdline_parse(int argc, char* const* argv, StartSettings* settings,
                            FileExistsFn file_exists, FILE* usage_out, FILE* usage_err) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // Whatever follows counts as a value, even another option: "-a -f" takes "-f" as the
        // config path. The same flag later tells whether this argument is the last one.
        bool has_value = i + 1 < argc;
        if (is_option(arg, "-a")) {
            if (!has_value) {
                console_error_stderr("missing config file path after -a");
                return usage_error(usage_err);
            }
            // Advancing i here keeps the loop from parsing the value as an argument. With "-c 60
            // x.lev", i goes from 1 to 2 for the 60, and the loop goes on at 3.
            settings->startup_config = argv[++i];
        } else if (is_option(arg, "-r")) {
            if (!has_value) {
                console_error_stderr("missing resolution after -r");
                return usage_error(usage_err);
            }
            const char* reso = argv[++i];
            if (!parse_resolution(reso, &settings->resolution_width,
                                          &settings->resolution_height)) {
                console_error_stderr("failed to parse resolution \"%s\"", reso);
                // Both sides are reset together, so no half-parsed size remains. A good -r given
                // earlier is lost as well.
                settings->resolution_width = -1;
                settings->resolution_height = -1;
            }
        } else if (is_option(arg, "-f")) {
            settings->fullscreen_override = FULLSCREEN_ON;
        } else if (is_option(arg, "-w")) {
            // Shares one field with -f, so the later of the two wins.
            settings->fullscreen_override = FULLSCREEN_OFF;
        } else if (is_option(arg, "-d")) {
            settings->dump_frames = true;
        } else if (is_option(arg, "-c")) {
            if (!has_value) {
                console_error_stderr("missing framerate after -c");
                return usage_error(usage_err);
            }
            settings->constfps = parse_rate(argv[++i]);
        } else if (is_option(arg, "-o")) {
            settings->exit_after_replay = true;
        } else if (is_option(arg, "--edit")) {
            if (!has_value) {
                console_error_stderr("missing level file after --edit");
                return usage_error(usage_err);
            }
            const char* level = argv[++i];
            // Just the name is checked, since the editor may be asked to create a level that
            // doesn't exist yet.
            if (!has_suffix_nocase(level, ".lev")) {
                console_error_stderr("not a level file: \"%s\" (the editor opens a .lev file)", level);
                return CMDLINE_FAILED;
            }
            settings->edit_path = level;
        } else if (is_option(arg, "-h") || is_option(arg, "--help")) {
            // Help takes effect where it is met: an unknown option before it ends parsing first,
            // with the usage error instead.
            std::fputs(CMDLINE_USAGE, usage_out);
            std::fflush(usage_out);
            return CMDLINE_EXIT;
        } else if (arg[0] == '-' && arg[1]) {
            // A lone "-" doesn't come here, because a second character is required; it is treated
            // as a path.
            console_error_stderr("unrecognized option: \"%s\"", arg);
            return usage_error(usage_err);
        } else if (has_value) {
            // Only the last argument may be the level or replay to play.
            console_error_stderr("unrecognized argument: \"%s\"", arg);
            return usage_error(usage_err);
        } else {
            // The last argument names the level or replay to play.
            if (!file_exists(arg)) {
                // Existence is tested before the type, so a missing file with a foreign suffix is
                // reported as missing.
                console_error_stderr("file doesn't exist: \"%s\"", arg);
                return CMDLINE_FAILED;
            }
            if (has_suffix_nocase(arg, ".lev")) {
                settings->start_mode = START_MODE_LEV;
            } else if (has_suffix_nocase(arg, ".rec")) {
                settings->start_mode = START_MODE_REC;
            } else {
                console_error_stderr("unknown file type: \"%s\" (a .lev or .rec file is played)", arg);
                return CMDLINE_FAILED;
            }
            // Set after both checks have passed, so a rejected path is not left in the settings.
            settings->start_path = arg;
        }
    }
    // Also reached with no arguments at all, which leaves the caller's defaults untouched.
    return CMDLINE_CONTINUE;
}
