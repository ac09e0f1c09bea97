// The interpreter: tables, line splitting, tokenising and dispatch.
#include "console/csys.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/log.h"
#include "base/stream.h"
#include "base/strings.h"
#include "console/cvar.h"

namespace {

// Until the console start-up installs the console channels, output goes to
// the diagnostic log.
void print_to_log(const char* format, ...) {
    // Text past 2047 characters is cut by vsnprintf, which still terminates the buffer.
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished text goes in as an argument, not as the format, so a percent sign from a cvar
    // value or an alias is not expanded a second time.
    log_info("%s", line);
}

// Formats just like print_to_log but ends in log_error, so messages sent through cs->error keep
// their severity in the log.
void error_to_log(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_error("%s", line);
}

// Compares plain ASCII ranges, so the C locale cannot change which names are valid.
bool name_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Only these two separate arguments. A carriage return or line feed is not blank, and tokenise
// refuses it as a control character.
bool blank(char c) { return c == ' ' || c == '\t'; }

// One tokenised command. The buffers live on the stack of each execution so
// that nested execution needs no allocation.
struct Tokens {
    // Counts finished arguments only; args and argv are uninitialised from this index on, and argv
    // has no null entry at its end.
    int argc = 0;
    char args[CSYS_MAX_ARGS][CSYS_ARG_SIZE];
    // Each entry points into args of the same object. A copied Tokens would still point at the
    // original's buffers, so it is handed on by reference.
    const char* argv[CSYS_MAX_ARGS];
};

enum TokenResult : int {
    TOKENS_OK = 0,
    TOKENS_PARSE,      // control character, stray or unterminated quote
    TOKENS_ARG_COUNT,  // a 17th argument
    TOKENS_ARG_LENGTH, // an argument over 127 characters
};

// Splits text[0, length) into arguments. A backslash makes the next character
// literal and is removed (one at the very end is dropped); the raw length of
// an argument, backslashes included, must stay within 127 characters.
TokenResult tokenise(const char* text, size_t length, Tokens* out) {
    out->argc = 0;
    size_t i = 0;
    for (;;) {
        while (i < length && blank(text[i])) i++;
        // Blanks are skipped before the argument count is checked, so trailing blanks after a 16th
        // argument are still accepted.
        if (i >= length) return TOKENS_OK;
        if (out->argc == CSYS_MAX_ARGS) return TOKENS_ARG_COUNT;
        char* arg = out->args[out->argc];
        size_t n = 0;      // characters stored
        size_t raw = 0;    // characters consumed, backslashes included
        // A quote opens a quoted argument only as its first character. Two quotes with nothing
        // between them give an empty argument that still counts.
        bool quoted = text[i] == '"';
        if (quoted) i++;
        bool closed = false;
        while (i < length) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (!quoted && blank(static_cast<char>(c))) break;
            if (quoted && c == '"') {
                closed = true;
                i++;
                break;
            }
            // A bare quote inside an unquoted argument is an error: a"b fails, while a\"b gives
            // the argument a"b.
            if (!quoted && c == '"') return TOKENS_PARSE;
            if (c == '\\') {
                i++;
                raw++;
                if (i >= length) break;  // a trailing backslash is dropped
                c = static_cast<unsigned char>(text[i]);
                // The backslash does not lift the ban on control characters. Even a tab, which is
                // allowed as it stands inside quotes, is refused after one.
                if (c < 32) return TOKENS_PARSE;
            } else if (c < 32 && !(quoted && c == '\t')) {
                return TOKENS_PARSE;
            }
            raw++;
            // Since n never exceeds raw, this bound also keeps arg within its 128 bytes,
            // terminator included. An argument of 64 escaped characters reaches raw 128 and is
            // refused, although only 64 characters would be stored.
            if (raw > CSYS_ARG_SIZE - 1) return TOKENS_ARG_LENGTH;
            arg[n++] = static_cast<char>(c);
            i++;
        }
        if (quoted) {
            if (!closed) return TOKENS_PARSE;
            // The closing quote has to end the argument: "a" b is two arguments, "a"b is an error.
            if (i < length && !blank(text[i])) return TOKENS_PARSE;
        }
        arg[n] = '\0';
        out->argv[out->argc] = arg;
        out->argc++;
    }
}

// How the name was prefixed. dispatch works it out from the first character and the source of the
// line, and the two functions below it act on it.
enum Invocation : int { INVOKE_PLAIN, INVOKE_PLUS, INVOKE_MINUS };

// The echo of a line to the log. A line that names a secret cvar or a
// command with secret arguments (a password hash, a login) is logged only up
// to that name, so the secret never reaches a log file.
void echo_line(const Csys* cs, const char* text) {
    // Words are checked wherever they stand in the line, not just first in a command, so a secret
    // name after a ';' or as an argument of another command is found too.
    const char* p = text;
    while (*p) {
        while (*p && !(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) ++p;
        const char* word = p;
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
        const size_t n = static_cast<size_t>(p - word);
        // n is 0 when the line ends in other characters, and the outer loop then stops. A word of
        // 16 or more characters cannot be a registered name and would not fit in the buffer.
        if (n == 0 || n >= CSYS_NAME_SIZE) continue;
        char name[CSYS_NAME_SIZE];
        std::memcpy(name, word, n);
        name[n] = '\0';
        const Cvar* cvar = csys_find_cvar(cs, name);
        const CsysCommand* command = cvar ? nullptr : csys_find_command(cs, name);
        if ((cvar && (cvar->flags & CVAR_SECRET)) || (command && (command->flags & CMD_SECRET))) {
            // p stands just after the matched word, so the name itself is logged. With a secret
            // command login, the line "say hi; login bob pw" is logged as "say hi; login" followed
            // by the mask.
            log_info("[csys] %.*s %s", static_cast<int>(p - text), text, CVAR_MASK);
            return;
        }
    }
    log_info("[csys] %s", text);
}

// Runs an alias body as a nested line: always source 1, so a "+x" inside an
// alias presses whatever key event started it.
ErrorCode run_alias_text(Csys* cs, const char* text) {
    // The body runs from a copy because a command in it may redefine or remove this very alias, or
    // grow the table, while csys_execute is still reading the text.
    char copy[CSYS_TEXT_SIZE];
    copy_bounded(copy, text, sizeof copy);
    // Passes on the current quiet setting, so an alias run from a quiet line stays quiet.
    return csys_execute(cs, copy, cs->quiet, CSYS_SOURCE_NORMAL);
}

void handle_cvar(Csys* cs, Cvar* cvar, int argc, const char* const* argv) {
    // A bare name is a query and prints even when the line is quiet; only the echo after a change
    // is suppressed.
    if (argc == 1) {
        cvar_print(cs, cvar);
        return;
    }
    if (argc > 2) {
        cs->error("usage: <cvar> (<value>)");
        return;
    }
    // When cvar_parse refuses the value, there is neither an echo nor a callback.
    if (!cvar_parse(cvar, argv[1], cs->error)) return;
    // The callback may change the tables; read nothing from cvar after it.
    CvarChangeFn on_change = cvar->on_change;
    if (!cs->quiet) cvar_print(cs, cvar);
    if (on_change) on_change(cs);
}

ErrorCode dispatch_command(Csys* cs, CsysCommand* command, Invocation how, int source,
                           const Tokens& tokens) {
    // Disabled commands are skipped silently. The mask has 16 bits, so it can match CMD_UI or
    // CMD_ONLINE but never CMD_REPEAT and the flags above it.
    if (command->flags & cs->disabled_mask) return 0;
    CsysHandler handler = command->handler;
    if (!(command->flags & CMD_HOLD)) {
        // This comes before the prefix check, so a key bound to "+name" of a plain command reports
        // the error when pressed and not again when released.
        if (source == CSYS_SOURCE_RELEASE || source == CSYS_SOURCE_RESELECT) return 0;
        if (source == CSYS_SOURCE_REPEAT && !(command->flags & CMD_REPEAT)) return 0;
        if (how != INVOKE_PLAIN) {
            cs->error("can't +- for command \"%s\"", command->name);
            return 0;
        }
        cs->pressed = true;
        // Nothing reads command after the handler returns: the handler may add commands, and
        // pointers into the table do not survive that.
        handler(cs, tokens.argc, tokens.argv);
        return 0;
    }
    if (how == INVOKE_PLAIN) {
        cs->error("need +- for command \"%s\"", command->name);
        return 0;
    }
    // Auto-repeat must not touch the count: each repeat would add a press that has no release to
    // match it.
    if (source == CSYS_SOURCE_REPEAT) return 0;
    if (how == INVOKE_PLUS) {
        // hold_count lets several keys hold one command. With two keys on "+x", the first press
        // takes it from 0 to 1 and runs the handler, the second only makes it 2; the first release
        // makes it 1, and the last makes it 0 and runs the handler with pressed false.
        if (command->hold_count++ != 0) return 0;
        cs->pressed = true;
        handler(cs, tokens.argc, tokens.argv);
        return 0;
    }
    // A release without a press is ignored. The count is unsigned, so decrementing it at 0 would
    // wrap round to its largest value.
    if (command->hold_count == 0) return 0;
    if (--command->hold_count != 0) return 0;
    cs->pressed = false;
    handler(cs, tokens.argc, tokens.argv);
    return 0;
}

ErrorCode dispatch_alias(Csys* cs, CsysAlias* alias, Invocation how, int source) {
    // Follows the same press counting as a hold command, but runs one of two texts instead of a
    // handler. cs->pressed is left to the commands inside the text.
    if (alias->flags & ALIAS_HOLD) {
        if (how == INVOKE_PLAIN) {
            cs->error("need +- for alias \"%s\"", alias->name);
            return 0;
        }
        if (source == CSYS_SOURCE_REPEAT) return 0;
        if (how == INVOKE_PLUS) {
            // The count changes before the body runs, so nested lines that use this alias already
            // see it as held.
            if (alias->hold_count++ != 0) return 0;
            return run_alias_text(cs, alias->text);
        }
        if (alias->hold_count == 0) return 0;
        if (--alias->hold_count != 0) return 0;
        return run_alias_text(cs, alias->minus_text);
    }
    if (source == CSYS_SOURCE_RELEASE || source == CSYS_SOURCE_RESELECT) return 0;
    // A plain alias runs again on auto-repeat only if it was defined with ALIAS_REPEAT. Its body
    // then runs with the normal source, so commands in it do not need CMD_REPEAT themselves.
    if (source == CSYS_SOURCE_REPEAT && !(alias->flags & ALIAS_REPEAT)) return 0;
    if (how != INVOKE_PLAIN) {
        cs->error("can't +- for alias \"%s\"", alias->name);
        return 0;
    }
    return run_alias_text(cs, alias->text);
}

ErrorCode dispatch(Csys* cs, const Tokens& tokens, int source) {
    // Keeps the prefix for error messages, while name moves past it for the look-ups.
    const char* given = tokens.argv[0];
    const char* name = given;
    Invocation how = INVOKE_PLAIN;
    if (name[0] == '-') {
        how = INVOKE_MINUS;
        name++;
    } else if (name[0] == '+') {
        // One bound line "+x" serves both the press and the release of a key: on release its plus
        // turns into a minus. A line starting with "-" is a minus whatever its source.
        how = source == CSYS_SOURCE_RELEASE ? INVOKE_MINUS : INVOKE_PLUS;
        name++;
    }
    // One prefix at most is stripped, so "++x", a lone "+" and an empty quoted first argument all
    // end here.
    if (!csys_valid_name(name)) {
        cs->error("invalid name \"%s\"", given);
        return 0;
    }
    // The three tables share one set of names, so the order of these look-ups never decides
    // between two matches.
    if (CsysCommand* command = csys_find_command(cs, name))
        return dispatch_command(cs, command, how, source, tokens);
    if (CsysAlias* alias = csys_find_alias(cs, name)) return dispatch_alias(cs, alias, how, source);
    // Names that are neither only matter for ordinary lines: releasing a key
    // bound to a cvar assignment does nothing.
    if (source != CSYS_SOURCE_NORMAL) return 0;
    // A prefixed cvar name counts as unknown, since a cvar has nothing to hold.
    Cvar* cvar = how == INVOKE_PLAIN ? csys_find_cvar(cs, name) : nullptr;
    if (!cvar) {
        cs->error("unknown command or variable \"%s\"", given);
        return 0;
    }
    handle_cvar(cs, cvar, tokens.argc, tokens.argv);
    return 0;
}

// Tokenises and dispatches one ';'-separated command of a line.
ErrorCode run_command(Csys* cs, const char* text, size_t length, int source) {
    // Problems found here are reported and return 0, so csys_execute goes on with the next command
    // of the line.
    if (length >= CSYS_TEXT_SIZE) {
        cs->error("max command length exceeded (%d)", CSYS_TEXT_SIZE - 1);
        return 0;
    }
    if (length == 0) return 0;
    Tokens tokens;
    switch (tokenise(text, length, &tokens)) {
    case TOKENS_OK: break;
    case TOKENS_PARSE: cs->error("failed to parse command"); return 0;
    case TOKENS_ARG_COUNT: cs->error("max arg count exceeded (%d)", CSYS_MAX_ARGS); return 0;
    case TOKENS_ARG_LENGTH: cs->error("max arg length exceeded (%d)", CSYS_ARG_SIZE - 1); return 0;
    }
    // Only blanks between two semicolons: nothing to run and no error.
    if (tokens.argc == 0) return 0;
    return dispatch(cs, tokens, source);
}

// Every executed word is looked up here, in a few hundred names: the first
// letters are compared before the whole names, which most rows differ in.
template <class T>
T* find_named(const Array<T>& table, const char* name) {
    // The match is exact and case-sensitive. The const table still yields mutable elements, which
    // is how the find functions return writable records from a const Csys.
    for (T& it : table)
        if (it.name[0] == name[0] && strcmp(it.name, name) == 0) return &it;
    return nullptr;
}

ErrorCode add_cvar(Csys* cs, const Cvar& cvar) {
    // A null variable is refused here, because cvar_reset writes through the pointer straight
    // after the push.
    if (!cvar.value || !csys_valid_name(cvar.name) || csys_name_taken(cs, cvar.name))
        return ERR_GENERAL;
    TRY(cs->cvars.push(cvar));
    // Resets the record in the table, not the caller's copy.
    cvar_reset(&cs->cvars.back());
    return 0;
}

// Fills what all cvar types share; the caller adds the default and the range before add_cvar
// registers it. A name that is too long leaves the name field empty, which csys_valid_name then
// refuses.
Cvar make_cvar(const char* name, int type, void* variable, int flags, CvarChangeFn on_change) {
    Cvar cvar{};
    // A name too long for the record is refused by the validity check, so it
    // must not be cut short into a valid one here.
    if (strlen(name) < sizeof cvar.name) copy_bounded(cvar.name, name);
    cvar.type = type;
    cvar.value = variable;
    cvar.flags = flags;
    cvar.on_change = on_change;
    return cvar;
}

}  // namespace

ErrorCode csys_init(Csys* cs) {
    *cs = Csys{};
    cs->print = print_to_log;
    cs->error = error_to_log;
    // Codes above 0 are failures, so after the first one the remaining tables are not set up and
    // csys_free clears what there is.
    ErrorCode err = cs->cvars.init(64);
    if (err <= 0) err = cs->commands.init(64);
    if (err <= 0) err = cs->aliases.init(16);
    if (err > 0) {
        csys_free(cs);
        return err;
    }
    return 0;
}

// Releases the tables only. The variables that cvars point to belong to the code that registered
// them and keep their values.
void csys_free(Csys* cs) {
    cs->cvars.free();
    cs->commands.free();
    cs->aliases.free();
}

void csys_set_print(Csys* cs, CsysPrintFn print) { cs->print = print; }
void csys_set_error(Csys* cs, CsysPrintFn error) { cs->error = error; }
void csys_set_user(Csys* cs, void* user) { cs->user = user; }
void csys_set_print_style(Csys* cs, int style) { cs->print_style = style; }
void csys_set_disabled_mask(Csys* cs, uint16_t mask) { cs->disabled_mask = mask; }

bool csys_valid_name(const char* name) {
    size_t n = 0;
    for (; name[n]; n++) {
        // At 15 characters the loop meets the terminator with n at 15 and passes; with a 16th, n
        // is 15 on a real character and the name fails.
        if (n >= CSYS_NAME_SIZE - 1 || !name_char(static_cast<unsigned char>(name[n]))) return false;
    }
    return n > 0;
}

bool csys_name_taken(const Csys* cs, const char* name) {
    return csys_find_command(cs, name) || csys_find_cvar(cs, name) || csys_find_alias(cs, name);
}

ErrorCode csys_add_command(Csys* cs, const char* name, CsysHandler handler, uint32_t flags) {
    // Names are unique across commands, cvars and aliases together, so an existing alias also
    // blocks a command of that name.
    if (!handler || !csys_valid_name(name) || csys_name_taken(cs, name)) return ERR_GENERAL;
    CsysCommand command{};
    copy_bounded(command.name, name);
    command.handler = handler;
    command.flags = flags;
    return cs->commands.push(command);
}

ErrorCode csys_add_commands(Csys* cs, std::span<const CsysCommandRow> rows) {
    for (const CsysCommandRow& row : rows) {
        // Rows before the refused one stay registered; nothing is rolled back.
        if (!row.help || !row.help[0] || !row.args) return ERR_INVALID;
        TRY(csys_add_command(cs, row.name, row.handler, row.flags));
        // csys_add_command stores a copy in the table, so the record is looked up again to fill in
        // the rest.
        CsysCommand* added = csys_find_command(cs, row.name);
        // The args and help pointers are kept, not the text, so a row's strings must live as long
        // as the command table.
        added->args = row.args;
        added->help = row.help;
        added->arg_kind = row.arg_kind;
        // A row's arg_count defaults to 1 even when it names no kind, so it is set to 0 here for
        // commands with nothing to complete.
        added->arg_count = row.arg_kind == CSYS_ARG_NONE ? 0 : row.arg_count;
    }
    return ERR_OK;
}

ErrorCode csys_execute(Csys* cs, const char* text, bool quiet, int source) {
    // A handler that runs more lines while the chain unwinds gets nothing run.
    if (cs->unwinding) return ERR_GENERAL;
    // Depths 0 to 62 may run, which makes 63 nested calls; the next one is refused. It returns
    // before depth is raised, so there is nothing to undo.
    if (cs->depth >= CSYS_MAX_DEPTH) {
        cs->error("max execution depth reached");
        // Every level above stops its line, so a self-invoking alias with
        // several calls ends here instead of branching at every level.
        cs->unwinding = true;
        return ERR_GENERAL;
    }
    // '#' makes a comment only as the first character of the whole line, not after a ';' or a
    // blank.
    if (text[0] == '\0' || text[0] == '#') return ERR_OK;
    // Only an outermost line resets the count; aliases and files run from it draw on the same
    // budget.
    if (cs->depth == 0) cs->line_commands = 0;
    cs->depth++;
    bool outer_quiet = cs->quiet;
    cs->quiet = quiet;
    if (cs->echo) echo_line(cs, text);

    ErrorCode result = 0;
    const char* start = text;
    bool in_quotes = false;
    const char* p = text;
    for (;; p++) {
        char c = *p;
        // Skips the escaped character so that \; does not split and \" does not toggle quoting.
        // The backslash stays in the text for tokenise to remove: say a\;b is one command with the
        // argument a;b.
        if (c == '\\') {
            if (p[1] == '\0') continue;  // the terminator ends the loop next
            p++;
            continue;
        }
        if (c == '"') in_quotes = !in_quotes;
        // Only the last piece is dropped; commands before it on the line have already run.
        if (c == '\0' && in_quotes) {
            cs->error("string not terminated");
            break;
        }
        if (c == '\0' || (c == ';' && !in_quotes)) {
            // Empty pieces count as well: "a;;b" uses three. With a budget of 100000, that many
            // run and the next one stops the chain.
            if (++cs->line_commands > cs->line_budget) {
                cs->error("too many commands from one line (more than %d): stopped", cs->line_budget);
                cs->unwinding = true;
                result = ERR_GENERAL;
                break;
            }
            result = run_command(cs, start, static_cast<size_t>(p - start), source);
            // Handlers return nothing, so a limit hit by a line that a handler ran shows only in
            // cs->unwinding; a nested alias also reports it through result.
            if (result > 0 || cs->unwinding) {
                result = ERR_GENERAL;
                break;
            }
            start = p + 1;
        }
        if (c == '\0') break;
    }

    cs->quiet = outer_quiet;
    cs->depth--;
    // Cleared only once the outermost line is done. Clearing it earlier would let the levels still
    // unwinding carry on with their remaining commands.
    if (cs->depth == 0) cs->unwinding = false;
    return result;
}

ErrorCode csys_exec_lines(Csys* cs, const char* const* lines, size_t count, bool quiet) {
    for (size_t i = 0; i < count; i++) {
        ErrorCode err = csys_execute(cs, lines[i], quiet, CSYS_SOURCE_NORMAL);
        if (err > 0) return err;
    }
    return 0;
}

ErrorCode csys_read_file_lines(const char* path, TextLines* lines) {
    if (!file_exists(path)) return ERR_NOT_FOUND;
    return textlines_read(lines, path);
}

ErrorCode csys_exec_file(Csys* cs, const char* path, bool quiet) {
    TextLines lines;
    // A reader set in cs->files replaces the disk entirely; there is no fallback when it fails.
    ErrorCode err = cs->files.read ? cs->files.read(cs->files.user, path, &lines) : csys_read_file_lines(path, &lines);
    if (err > 0) return err;
    for (uint64_t i = 0; i < textlines_count(lines); i++) {
        // At depth 0 each line of the file starts with a fresh command budget. When a handler runs
        // the file, all its lines share the budget of the line that called it.
        err = csys_execute(cs, textlines_line(lines, i), quiet, CSYS_SOURCE_NORMAL);
        // Leaves the loop rather than the function, so the lines are still freed below.
        if (err > 0) break;
    }
    textlines_free(&lines);
    return err > 0 ? err : 0;
}

CsysCommand* csys_find_command(const Csys* cs, const char* name) {
    return find_named<CsysCommand>(cs->commands, name);
}

Cvar* csys_find_cvar(const Csys* cs, const char* name) { return find_named<Cvar>(cs->cvars, name); }

CsysAlias* csys_find_alias(const Csys* cs, const char* name) {
    return find_named<CsysAlias>(cs->aliases, name);
}

CsysHandler csys_command_handler(const Csys* cs, const char* name) {
    CsysCommand* command = csys_find_command(cs, name);
    return command ? command->handler : nullptr;
}

ErrorCode csys_define_alias(Csys* cs, const char* name, const char* text, uint32_t flags) {
    char half = 0;
    // The prefix is taken off before the look-ups, so "+name" and "-name" reach the same record.
    if (name[0] == '+' || name[0] == '-') half = *name++;
    if (!csys_valid_name(name) || csys_find_command(cs, name) || csys_find_cvar(cs, name))
        return ERR_GENERAL;
    CsysAlias* alias = csys_find_alias(cs, name);
    if (!alias) {
        // Pushed empty and filled in place: the record is 2 KiB.
        TRY(cs->aliases.push_empty());
        alias = &cs->aliases.back();
        // Gives a new alias empty texts and a zero hold_count, so the half not yet defined runs as
        // an empty line, which does nothing.
        memset(alias, 0, sizeof *alias);
        copy_bounded(alias->name, name);
    }
    if (half == '-') {
        copy_bounded(alias->minus_text, text);
        alias->flags = ALIAS_HOLD;
    } else if (half == '+') {
        copy_bounded(alias->text, text);
        alias->flags = ALIAS_HOLD;
    } else {
        copy_bounded(alias->text, text);
        // Masking keeps a caller from making a hold alias through flags; only a prefixed name does
        // that.
        alias->flags = flags & ALIAS_REPEAT;
    }
    return 0;
}

ErrorCode csys_remove_alias(Csys* cs, const char* name) {
    // Expects the stored name, without "+" or "-", and removes both halves at once.
    CsysAlias* alias = csys_find_alias(cs, name);
    if (!alias) return ERR_NOT_FOUND;
    return cs->aliases.remove(static_cast<uint64_t>(alias - cs->aliases.begin()));
}

void csys_remove_all_aliases(Csys* cs) { cs->aliases.clear(); }

size_t csys_escape_quotes(char* destination, const char* text, size_t size) {
    if (size == 0) return 0;
    size_t n = 0;
    for (; *text; text++) {
        size_t need = *text == '"' ? 2 : 1;
        // Stops before a character that would leave no room for the terminator, and never writes a
        // backslash without its quote. With size 4, a"b becomes a\" and the length is 3.
        if (n + need >= size) break;
        if (*text == '"') destination[n++] = '\\';
        destination[n++] = *text;
    }
    destination[n] = '\0';
    return n;
}

ErrorCode csys_write_quoted(Stream* stream, const char* text) {
    TRY(stream_write(stream, "\"", 1));
    for (const char* p = text; *p; ++p) {
        // For example, a"b\c is written as "a\"b\\c".
        if (*p == '"' || *p == '\\') TRY(stream_write(stream, "\\", 1));
        TRY(stream_write(stream, p, 1));
    }
    return stream_write(stream, "\"", 1);
}

// ---- cvars in the table

ErrorCode csys_add_cvar_bool(Csys* cs, const char* name, int* variable, int default_value, int flags,
                             CvarChangeFn on_change) {
    // Unlike the int form, 0 and 1 are the only defaults accepted, matching the fixed range set
    // below.
    if (default_value != 0 && default_value != 1) return ERR_GENERAL;
    Cvar cvar = make_cvar(name, CVAR_BOOL, variable, flags, on_change);
    cvar.default_int = default_value;
    cvar.min_int = 0;
    cvar.max_int = 1;
    return add_cvar(cs, cvar);
}

ErrorCode csys_add_cvar_int(Csys* cs, const char* name, int* variable, int default_value, int min,
                            int max, int flags, CvarChangeFn on_change) {
    if (default_value < min || default_value > max) return ERR_GENERAL;
    Cvar cvar = make_cvar(name, CVAR_INT, variable, flags, on_change);
    cvar.default_int = default_value;
    cvar.min_int = min;
    cvar.max_int = max;
    return add_cvar(cs, cvar);
}

ErrorCode csys_add_cvar_float(Csys* cs, const char* name, float* variable, float default_value,
                              float min, float max, int flags, CvarChangeFn on_change) {
    // Written so that a NaN anywhere fails.
    if (!(min <= default_value && default_value <= max)) return ERR_GENERAL;
    Cvar cvar = make_cvar(name, CVAR_FLOAT, variable, flags, on_change);
    cvar.default_float = default_value;
    cvar.min_float = min;
    cvar.max_float = max;
    return add_cvar(cs, cvar);
}

ErrorCode csys_add_cvar_color(Csys* cs, const char* name, float* variable,
                              const float default_value[4], int flags, CvarChangeFn on_change) {
    Cvar cvar = make_cvar(name, CVAR_COLOR, variable, flags, on_change);
    for (int i = 0; i < 4; i++) cvar.default_color[i] = default_value[i];
    return add_cvar(cs, cvar);
}

ErrorCode csys_add_cvar_string(Csys* cs, const char* name, char* variable,
                               const char* default_value, int min_length, int max_length,
                               int flags, CvarChangeFn on_change) {
    // Negative lengths are ruled out before the casts to size_t below, where -1 would become a
    // huge limit.
    if (!default_value || min_length < 0 || min_length > max_length) return ERR_GENERAL;
    size_t length = strlen(default_value);
    if (length < static_cast<size_t>(min_length) || length > static_cast<size_t>(max_length))
        return ERR_GENERAL;
    Cvar cvar = make_cvar(name, CVAR_STRING, variable, flags, on_change);
    // The pointer is stored, so the default text must outlive the cvar; a string literal does.
    cvar.default_text = default_value;
    // For string cvars the integer range holds the length limits, terminator not counted.
    cvar.min_int = min_length;
    cvar.max_int = max_length;
    return add_cvar(cs, cvar);
}

void cvar_print(const Csys* cs, const Cvar* cvar) {
    // Strings may be up to 255 characters and double when escaped.
    char value[2 * 256 + 8];
    // The wide style pads the name to 16 columns, so the equals signs line up for names of up to
    // 15 characters.
    bool wide = cs->print_style == 1;
    if (cvar->type == CVAR_STRING) {
        const char* text = static_cast<const char*>(cvar->value);
        if ((cvar->flags & CVAR_SECRET) && text[0]) text = CVAR_MASK;
        csys_escape_quotes(value, text, sizeof value);
        cs->print(wide ? "%-16s = \"%s\"" : "%s = \"%s\"", cvar->name, value);
    } else {
        cvar_format(cvar, value, sizeof value);
        cs->print(wide ? "%-16s = %s" : "%s = %s", cvar->name, value);
    }
}
