// help and find: what the command and cvar tables say about themselves.
// Every row of those tables carries one line of help (commands also their
// arguments), so these commands only read the tables; nothing here repeats a
// description.
#include "console/cmd_help.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/cvar.h"

namespace {

// Help and argument texts may be null, and passing null to a %s format is undefined.
const char* or_empty(const char* text) { return text ? text : ""; }

// Case-insensitive: is needle somewhere in haystack?
bool contains(const char* haystack, const char* needle) {
    // A null text matches nothing, not even an empty needle.
    if (!haystack) return false;
    const size_t n = std::strlen(needle);
    for (const char* h = haystack; *h; ++h) {
        size_t i = 0;
        // Compares from each start in turn and also stops at the end of haystack, so a needle
        // longer than the rest cannot read past it. The casts matter because tolower is undefined
        // for negative values other than EOF.
        while (i < n && h[i] &&
               std::tolower(static_cast<unsigned char>(h[i])) == std::tolower(static_cast<unsigned char>(needle[i])))
            ++i;
        if (i == n) return true;
    }
    // Reached with an empty needle only when haystack is empty too; in a longer text the first
    // pass of the loop has already returned true.
    return n == 0;
}

// "on/off", "whole number from 0 to 100000", ... for `help NAME`.
void describe_type(const Cvar* cvar, char* out, size_t size) {
    switch (cvar->type) {
    case CVAR_BOOL: std::snprintf(out, size, "on/off (1 or 0)"); break;
    case CVAR_INT: std::snprintf(out, size, "whole number from %d to %d", cvar->min_int, cvar->max_int); break;
    case CVAR_FLOAT:
        std::snprintf(out, size, "number from %.3f to %.3f", double(cvar->min_float), double(cvar->max_float));
        break;
    case CVAR_COLOR: std::snprintf(out, size, "colour RRGGBB(AA) or RGB(A)"); break;
    // For text settings max_int holds the length limit instead of a largest value.
    case CVAR_STRING: std::snprintf(out, size, "text of up to %d characters", cvar->max_int); break;
    default: std::snprintf(out, size, "value"); break;
    }
}

// The default as cvar_format would show it.
void format_default(const Cvar* cvar, char* out, size_t size) {
    switch (cvar->type) {
    // Shares the number format with CVAR_INT, so a switch shows its default as 1 or 0.
    case CVAR_BOOL:
    case CVAR_INT: std::snprintf(out, size, "%d", cvar->default_int); break;
    case CVAR_FLOAT: std::snprintf(out, size, "%.3f", double(cvar->default_float)); break;
    case CVAR_COLOR: std::snprintf(out, size, "%08X", color_to_rgba(cvar->default_color)); break;
    case CVAR_STRING: std::snprintf(out, size, "\"%s\"", or_empty(cvar->default_text)); break;
    default: out[0] = 0; break;
    }
}

void format_current(const Cvar* cvar, char* out, size_t size) {
    char value[CSYS_TEXT_SIZE];
    cvar_format(cvar, value, sizeof value);
    // The mask replaces the value before quotes are added. An empty secret is left empty, so one
    // can still see that it is not set.
    if ((cvar->flags & CVAR_SECRET) && value[0]) std::snprintf(value, sizeof value, "%s", CVAR_MASK);
    if (cvar->type == CVAR_STRING) {
        std::snprintf(out, size, "\"%s\"", value);
    } else {
        std::snprintf(out, size, "%s", value);
    }
}

void help_command(Csys* cs, const CsysCommand* command) {
    const char* prefix = command->flags & CMD_HOLD ? "+" : "";
    const char* args = or_empty(command->args);
    // The space is printed only when arguments follow: "usage: +throttle" for a held command,
    // "usage: lev [name [hash]]" for a plain one.
    cs->print("usage: %s%s%s%s", prefix, command->name, args[0] ? " " : "", args);
    if (command->help) cs->print("  %s", command->help);
    if (command->flags & CMD_HOLD) cs->print("  held while its key is down: bind a key to +%s", command->name);
}

void help_cvar(Csys* cs, const Cvar* cvar) {
    // The 4 extra characters cover the two quotes that text values get.
    char type[96], def[CSYS_TEXT_SIZE + 4], now[CSYS_TEXT_SIZE + 4];
    describe_type(cvar, type, sizeof type);
    format_default(cvar, def, sizeof def);
    format_current(cvar, now, sizeof now);
    cs->print("%s: %s; default %s, now %s%s", cvar->name, type, def, now,
              cvar->flags & CVAR_SAVED ? "" : " (not saved)");
    if (cvar->help) cs->print("  %s", cvar->help);
}

void help_alias(Csys* cs, const CsysAlias* alias) {
    // A held alias has two texts, one for the press and one for the release, so both are shown.
    if (alias->flags & ALIAS_HOLD) {
        cs->print("%s: alias, +%s runs \"%s\", -%s runs \"%s\"", alias->name, alias->name, alias->text, alias->name,
                  alias->minus_text);
    } else {
        cs->print("%s: alias for \"%s\"", alias->name, alias->text);
    }
}

void list_commands(Csys* cs) {
    cs->print("Commands (help NAME tells more, find TEXT searches commands and settings):");
    for (const CsysCommand* c = cs->commands.begin(); c != cs->commands.end(); ++c) {
        // The sign column is a plus or a space, so the names, padded to 15 characters, stay
        // aligned.
        cs->print("  %s%-15s %s", c->flags & CMD_HOLD ? "+" : " ", c->name, or_empty(c->help));
    }
    cs->print("Settings: %u; typing a setting's name shows its value, NAME VALUE changes it.",
              unsigned(cs->cvars.size()));
}

}  // namespace

void cmd_help(Csys* cs, int argc, const char* const* argv) {
    if (argc > 2) {
        cs->error("usage: help [name]");
        return;
    }
    if (argc == 1) {
        list_commands(cs);
        return;
    }
    const char* name = argv[1];
    // Lets help +left explain left, since the tables hold the names without a sign.
    if (name[0] == '+' || name[0] == '-') ++name;
    // The first match wins: a command hides a setting of the same name, and both hide an alias.
    if (const CsysCommand* command = csys_find_command(cs, name)) {
        help_command(cs, command);
    } else if (const Cvar* cvar = csys_find_cvar(cs, name)) {
        help_cvar(cs, cvar);
    } else if (const CsysAlias* alias = csys_find_alias(cs, name)) {
        help_alias(cs, alias);
    } else {
        cs->error("help: nothing is named \"%s\"; find %s searches the descriptions", argv[1], argv[1]);
    }
}

void cmd_find(Csys* cs, int argc, const char* const* argv) {
    // Empty text is refused because contains would find it in every name.
    if (argc != 2 || !argv[1][0]) {
        cs->error("usage: find text");
        return;
    }
    const char* text = argv[1];
    int found = 0;
    for (const CsysCommand* c = cs->commands.begin(); c != cs->commands.end(); ++c) {
        if (!contains(c->name, text) && !contains(c->help, text)) continue;
        cs->print("  %s%-15s %s", c->flags & CMD_HOLD ? "+" : " ", c->name, or_empty(c->help));
        ++found;
    }
    for (const Cvar* v = cs->cvars.begin(); v != cs->cvars.end(); ++v) {
        // Only the name and the help are searched, not the value, although the value is printed
        // for each match.
        if (!contains(v->name, text) && !contains(v->help, text)) continue;
        char now[CSYS_TEXT_SIZE + 4];
        format_current(v, now, sizeof now);
        cs->print("   %-15s %s (now %s)", v->name, or_empty(v->help), now);
        ++found;
    }
    for (const CsysAlias* a = cs->aliases.begin(); a != cs->aliases.end(); ++a) {
        // Aliases carry no help line, so the command text they run is searched in its place.
        if (!contains(a->name, text) && !contains(a->text, text)) continue;
        cs->print("   %-15s alias for \"%s\"", a->name, a->text);
        ++found;
    }
    if (!found) cs->error("find: nothing matches \"%s\"", text);
}
