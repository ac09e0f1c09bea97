// The command interpreter: one instance owning the command, cvar and alias
// tables. It splits lines of console text into commands, tokenises them and
// dispatches each to a command handler, an alias or a cvar. Key bindings pass
// a source with every line so that press, repeat and release of a key drive
// "+"/"-" hold commands and hold aliases.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include "base/array.h"
#include "base/errors.h"
#include "console/cvar.h"

struct Csys;
struct Stream;

constexpr int CSYS_NAME_SIZE = 16;    // names: 1 to 15 characters
static_assert(CSYS_NAME_SIZE == CVAR_NAME_SIZE);
constexpr int CSYS_TEXT_SIZE = 1024;  // one command, an alias text
constexpr int CSYS_MAX_ARGS = 16;
constexpr int CSYS_ARG_SIZE = 128;    // one argument: at most 127 characters
constexpr int CSYS_MAX_DEPTH = 63;    // nested csys_execute calls
// Commands one outermost line may run, aliases and exec'd files included:
// the depth limit alone lets four calls per alias over 39 levels run 4^39.
constexpr int CSYS_LINE_BUDGET = 100000;

// Command flags.
enum : uint32_t {
    CMD_UI = 0x1,          // ignored in test mode
    CMD_ONLINE = 0x2,      // ignored in test mode and with constfps
    CMD_REPEAT = 0x10000,  // runs again on key auto-repeat
    CMD_HOLD = 0x20000,    // must be invoked as "+name" / "-name"
    CMD_SECRET = 0x40000,  // its arguments are secret: never echoed to the log
};

// Alias flags.
enum : uint32_t {
    ALIAS_REPEAT = 0x10000,  // made by aliasrep
    ALIAS_HOLD = 0x20000,    // has a "+" text and a "-" text
};

// Where a line comes from.
enum : int {
    CSYS_SOURCE_RELEASE = 0,   // a bound key was released
    CSYS_SOURCE_NORMAL = 1,    // typed, config file, alias body, menu, key pressed
    CSYS_SOURCE_RESELECT = 2,  // a held key's binding re-selected by a modifier change
    CSYS_SOURCE_REPEAT = 3,    // a bound key auto-repeats
};

// Output: printf-style; the console start-up points these at the console
// information and error channels.
using CsysPrintFn = CvarPrintFn;
// argv[0] is the command name as invoked (with its "+"/"-" prefix, if any).
using CsysHandler = void (*)(Csys* cs, int argc, const char* const* argv);

// What kind of name a command's leading arguments are, so that Tab in the
// console can complete them: the files of a folder (without the extension)
// or the names of the interpreter's own tables.
enum CsysArgKind : uint8_t {
    CSYS_ARG_NONE = 0,
    CSYS_ARG_LEVEL,   // a .lev file of extdir
    CSYS_ARG_REPLAY,  // a .rec file of recdir
    CSYS_ARG_PACK,    // a .lgr file of lgrdir
    CSYS_ARG_CONFIG,  // a .cfg file of cfgdir
    CSYS_ARG_CVAR,    // a cvar
    CSYS_ARG_NAME,    // a command, cvar or alias
    CSYS_ARG_KIND_COUNT,
};

struct CsysCommand {
    char name[CSYS_NAME_SIZE];
    CsysHandler handler;
    uint32_t flags;
    uint32_t hold_count;
    const char* args;  // the arguments as `help NAME` shows them ("" for none), or null
    const char* help;  // one line saying what the command does, or null
    uint8_t arg_kind = CSYS_ARG_NONE;  // CsysArgKind of the leading arguments
    uint8_t arg_count = 0;             // how many leading arguments are of that kind
};

struct CsysAlias {
    char name[CSYS_NAME_SIZE];
    char text[CSYS_TEXT_SIZE];        // the command text, or the "+" half
    char minus_text[CSYS_TEXT_SIZE];  // the "-" half of a hold alias
    uint32_t flags;
    uint32_t hold_count;
};
static_assert(sizeof(CsysAlias) == 2072);

struct TextLines;
// Where exec reads a file's lines: csys_read_file_lines (the disk) unless a
// reader is set; a test or a fuzz target may serve files from memory. A
// file that is not there is ERR_NOT_FOUND.
struct CsysFileReader {
    ErrorCode (*read)(void* user, const char* path, TextLines* lines) = nullptr;
    void* user = nullptr;
};
[[nodiscard]] ErrorCode csys_read_file_lines(const char* path, TextLines* lines);

struct Csys {
    CsysPrintFn print = nullptr;
    CsysPrintFn error = nullptr;
    bool echo = false;     // log every executed line as "[csys] %s"
    bool quiet = false;    // no echo of cvar changes and alias definitions
    bool pressed = false;  // for the running handler: plain or "+" true, "-" false
    int depth = 0;         // nesting of csys_execute
    int line_commands = 0; // commands run for the current outermost line
    int line_budget = CSYS_LINE_BUDGET;  // fuzzing runs with less
    int print_style = 1;   // 0 "%s = %s", 1 "%-16s = %s"
    void* user = nullptr;
    Array<Cvar> cvars;
    Array<CsysCommand> commands;
    Array<CsysAlias> aliases;
    uint16_t disabled_mask = 0;  // commands sharing a flag bit with it are ignored
    bool unwinding = false;      // the nesting limit was hit: every level stops its line
    CsysFileReader files;
};

[[nodiscard]] ErrorCode csys_init(Csys* cs);
void csys_free(Csys* cs);

void csys_set_print(Csys* cs, CsysPrintFn print);
void csys_set_error(Csys* cs, CsysPrintFn error);
void csys_set_user(Csys* cs, void* user);
void csys_set_print_style(Csys* cs, int style);
void csys_set_disabled_mask(Csys* cs, uint16_t mask);

// 1 to 15 letters, digits or '_'.
bool csys_valid_name(const char* name);
// True when a command, cvar or alias already has the name.
bool csys_name_taken(const Csys* cs, const char* name);

// ERR_GENERAL for an invalid or taken name, ERR_MEMORY when memory runs out.
[[nodiscard]] ErrorCode csys_add_command(Csys* cs, const char* name, CsysHandler handler, uint32_t flags);

// One row of a module's command table: every command the program has is
// declared in such a row, with its help beside it.
struct CsysCommandRow {
    const char* name;
    CsysHandler handler;
    uint32_t flags;
    const char* args;  // "[name [hash]]", "" for none; shown after the name by `help NAME`
    const char* help;  // one line: what the command does
    uint8_t arg_kind = CSYS_ARG_NONE;  // CsysArgKind: what its leading arguments name, for Tab
    uint8_t arg_count = 1;             // how many leading arguments are of that kind
};
// Adds the rows in order; stops at the first that fails, with its code. A
// row without help (null or empty) is refused with ERR_INVALID, so a
// command cannot join the program undocumented.
[[nodiscard]] ErrorCode csys_add_commands(Csys* cs, std::span<const CsysCommandRow> rows);

// Executes one line. Returns ERR_GENERAL only when the nesting limit was hit
// (then the whole chain of nested executions stops); every other problem is
// reported through cs->error and the result is ERR_OK. A caller that only
// runs a line may leave the result alone.
ErrorCode csys_execute(Csys* cs, const char* text, bool quiet, int source);
// Executes each line of a text file with source 1, read through cs->files. A
// read failure returns its code (ERR_NOT_FOUND: no such file); a line that
// returns above 0 stops the file and that value is returned.
[[nodiscard]] ErrorCode csys_exec_file(Csys* cs, const char* path, bool quiet);
[[nodiscard]] ErrorCode csys_exec_lines(Csys* cs, const char* const* lines, size_t count, bool quiet);

// Exact-name look-ups; pointers are valid until the table changes.
CsysCommand* csys_find_command(const Csys* cs, const char* name);
Cvar* csys_find_cvar(const Csys* cs, const char* name);
CsysAlias* csys_find_alias(const Csys* cs, const char* name);
CsysHandler csys_command_handler(const Csys* cs, const char* name);

// Defines or changes an alias (text truncated at 1023 characters). A "+name"
// sets the "+" text and "-name" the "-" text of a hold alias (flags become
// ALIAS_HOLD); a plain name sets the text and the flags (0 or ALIAS_REPEAT).
// A new alias starts empty; an existing one keeps its other half.
// ERR_GENERAL for an invalid name or one a command or cvar has, ERR_MEMORY when memory runs out.
[[nodiscard]] ErrorCode csys_define_alias(Csys* cs, const char* name, const char* text, uint32_t flags);
// ERR_OK, or ERR_NOT_FOUND when there is no such alias.
[[nodiscard]] ErrorCode csys_remove_alias(Csys* cs, const char* name);
void csys_remove_all_aliases(Csys* cs);

// Copies text with a backslash before every double quote (the form of quoted
// values in messages and config files); always terminated. Returns the length.
size_t csys_escape_quotes(char* destination, const char* text, size_t size);
// Writes text in double quotes so that the tokeniser reads it back unchanged:
// it takes the character after a backslash literally, so quotes and
// backslashes both get one.
[[nodiscard]] ErrorCode csys_write_quoted(Stream* stream, const char* text);

// Registration: ERR_GENERAL when the name is invalid or taken or the default is out of
// range, ERR_MEMORY when memory runs out. On success the variable holds the default.
[[nodiscard]] ErrorCode csys_add_cvar_bool(Csys* cs, const char* name, int* variable, int default_value, int flags,
                             CvarChangeFn on_change);
[[nodiscard]] ErrorCode csys_add_cvar_int(Csys* cs, const char* name, int* variable, int default_value, int min,
                            int max, int flags, CvarChangeFn on_change);
[[nodiscard]] ErrorCode csys_add_cvar_float(Csys* cs, const char* name, float* variable, float default_value,
                              float min, float max, int flags, CvarChangeFn on_change);
[[nodiscard]] ErrorCode csys_add_cvar_color(Csys* cs, const char* name, float* variable,
                              const float default_value[4], int flags, CvarChangeFn on_change);
[[nodiscard]] ErrorCode csys_add_cvar_string(Csys* cs, const char* name, char* variable,
                               const char* default_value, int min_length, int max_length,
                               int flags, CvarChangeFn on_change);

// Prints "name = value" (strings quoted, quotes escaped) through cs->print,
// in the interpreter's print style. A secret cvar shows CVAR_MASK for any
// value but the empty one.
void cvar_print(const Csys* cs, const Cvar* cvar);
