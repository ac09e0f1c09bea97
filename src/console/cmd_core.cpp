// The interpreter's own commands: aliases, the cvar commands and echo.
#include "console/cmd_core.h"

#include "base/log.h"
#include "console/cmd_help.h"
#include "console/cvar.h"

namespace {

// Room for an escaped alias text: every character may gain a backslash.
constexpr size_t ESCAPED_SIZE = 2 * CSYS_TEXT_SIZE;

// The format must take exactly two strings, the name first and the text second. The text is
// escaped before printing so that quotes inside it cannot be mistaken for the pair the formats put
// around it.
void show_alias_text(Csys* cs, const char* format, const char* name, const char* text) {
    char escaped[ESCAPED_SIZE];
    csys_escape_quotes(escaped, text, sizeof escaped);
    cs->print(format, name, escaped);
}

// Shared by alias (define) and aliasrep: flags is 0 or ALIAS_REPEAT for a plain
// name; a "+"/"-" name selects a half of a hold alias.
void define_alias(Csys* cs, const char* given, const char* text, uint32_t flags) {
    // Two spellings are kept: the bare name for the checks, the given one for the definition and
    // the messages. For "+jump" the checks see "jump", while csys_define_alias receives "+jump"
    // and can tell which half is meant.
    const char* name = given;
    if (name[0] == '+' || name[0] == '-') name++;
    if (!csys_valid_name(name)) {
        cs->error("invalid name \"%s\"", given);
        return;
    }
    // An alias may not share a name with a command or a cvar, and since the sign is already gone,
    // "+echo" is refused just as "echo" is. Existing aliases are not looked for here, so a
    // repeated definition goes on to csys_define_alias.
    if (csys_find_command(cs, name) || csys_find_cvar(cs, name)) {
        cs->error("name already exists \"%s\"", given);
        return;
    }
    // Error codes above zero are failures. This one goes to the log instead of the console's error
    // channel, and no confirmation follows.
    if (csys_define_alias(cs, given, text, flags) > 0) {
        log_error("memory");
        return;
    }
    // Quiet mode hides only this confirmation; the errors above are reported either way.
    if (!cs->quiet) show_alias_text(cs, flags & ALIAS_REPEAT ? "%s (rep) = \"%s\"" : "%s = \"%s\"", given, text);
}

// Prints one alias in a form that depends on both its kind and the spelling asked for: a hold
// alias has two texts, and a sign picks one of them.
void show_alias(Csys* cs, const char* given) {
    const char* name = given;
    char half = 0;
    // Reads the sign and steps past it in one go, so half is '+', '-' or 0 and name is the bare
    // alias name used for the lookup.
    if (name[0] == '+' || name[0] == '-') half = *name++;
    CsysAlias* alias = csys_find_alias(cs, name);
    if (!alias) {
        cs->error("unknown alias \"%s\"", given);
        return;
    }
    bool hold = alias->flags & ALIAS_HOLD;
    // Only a hold alias has halves, so asking for "+name" of a plain or repeating one is an error
    // and not a fallback to its single text.
    if (half && !hold) {
        cs->error("can't +- for alias \"%s\"", given);
        return;
    }
    // Placed after the checks so that a quiet run still reports an unknown alias or a wrong sign.
    if (cs->quiet) return;
    // For a hold alias "jump", "alias jump" prints two lines, "+jump" and "-jump", while "alias
    // -jump" prints only the second text.
    if (hold && !half) {
        show_alias_text(cs, "+%s = \"%s\"", alias->name, alias->text);
        show_alias_text(cs, "-%s = \"%s\"", alias->name, alias->minus_text);
    } else if (half == '-') {
        show_alias_text(cs, "%s = \"%s\"", given, alias->minus_text);
    } else {
        // Reached by an alias without halves and by the '+' half of a hold alias, since both keep
        // their text in the same field.
        const char* format = alias->flags & ALIAS_REPEAT ? "%s (rep) = \"%s\"" : "%s = \"%s\"";
        show_alias_text(cs, format, given, alias->text);
    }
}

void cmd_alias(Csys* cs, int argc, const char* const* argv) {
    if (argc == 3) {
        define_alias(cs, argv[1], argv[2], 0);
    } else if (argc == 2) {
        show_alias(cs, argv[1]);
    } else {
        cs->error("usage: alias name [cmd]");
    }
}

void cmd_aliasrep(Csys* cs, int argc, const char* const* argv) {
    if (argc != 3) {
        cs->error("usage: aliasrep name cmd");
        return;
    }
    // A repeatable alias is always plain, so a prefix is simply a bad name.
    if (!csys_valid_name(argv[1])) {
        cs->error("invalid name \"%s\"", argv[1]);
        return;
    }
    // define_alias strips a leading sign before its own name check, so the full name had to be
    // checked above; otherwise "+name" would get through with the repeat flag set.
    define_alias(cs, argv[1], argv[2], ALIAS_REPEAT);
}

void cmd_unalias(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: unalias name");
        return;
    }
    const char* name = argv[1];
    // Either sign is accepted but does not pick a half: "+jump" and "-jump" both ask for the
    // removal of "jump". The error message still shows the name as typed.
    if (name[0] == '+' || name[0] == '-') name++;
    if (csys_remove_alias(cs, name) > 0) cs->error("unknown alias \"%s\"", argv[1]);
}

void cmd_unaliasall(Csys* cs, int, const char* const*) { csys_remove_all_aliases(cs); }

// The cvar named by argv[1], or null after the message.
Cvar* cvar_argument(Csys* cs, const char* name) {
    Cvar* cvar = csys_find_cvar(cs, name);
    if (!cvar) cs->error("unknown cvar \"%s\"", name);
    return cvar;
}

void cmd_default(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: default cvar");
        return;
    }
    Cvar* cvar = cvar_argument(cs, argv[1]);
    if (!cvar) return;
    cvar_reset(cvar);
    // The callback may change the cvar tables, so its address is taken and the value printed
    // first; cvar is not touched once it has run.
    CvarChangeFn on_change = cvar->on_change;
    if (!cs->quiet) cvar_print(cs, cvar);
    if (on_change) on_change(cs);
}

void cmd_toggle(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: toggle cvar");
        return;
    }
    Cvar* cvar = cvar_argument(cs, argv[1]);
    if (!cvar) return;
    // The value is accessed as an int below, so any other type has to be turned away before the
    // cast.
    if (cvar->type != CVAR_BOOL) {
        cs->error("%s is not on/off", cvar->name);
        return;
    }
    int* value = static_cast<int*>(cvar->value);
    *value = *value ? 0 : 1;
    // The callback may change the tables: look the cvar up again to print it.
    if (cvar->on_change) cvar->on_change(cs);
    if (!cs->quiet) {
        // Looked up by the typed name, because cvar may no longer be valid after the callback. If
        // the callback removed the setting, nothing is printed.
        if (Cvar* again = csys_find_cvar(cs, argv[1])) cvar_print(cs, again);
    }
}

// The common body of inc, dec, incs and decs, which differ only in the step operation and the
// usage text. With the command name counted, argc runs from 2 (cvar alone) to 4 (cvar, n and mod).
void step_command(Csys* cs, int argc, const char* const* argv, CvarStepOp op, const char* usage) {
    if (argc < 2 || argc > 4) {
        cs->error("%s", usage);
        return;
    }
    Cvar* cvar = cvar_argument(cs, argv[1]);
    if (!cvar) return;
    if (cvar->type != CVAR_INT && cvar->type != CVAR_FLOAT) {
        cs->error("%s is not a number setting", cvar->name);
        return;
    }
    // Arguments left out are passed as null: "inc x 2" hands over "2" and null. When cvar_step
    // returns false, neither the callback nor the print happens.
    if (!cvar_step(cvar, op, argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr)) return;
    if (cvar->on_change) cvar->on_change(cs);
    if (!cs->quiet) {
        if (Cvar* again = csys_find_cvar(cs, argv[1])) cvar_print(cs, again);
    }
}

void cmd_inc(Csys* cs, int argc, const char* const* argv) {
    step_command(cs, argc, argv, CVAR_INC, "usage: inc cvar [n] [mod]");
}
void cmd_dec(Csys* cs, int argc, const char* const* argv) {
    step_command(cs, argc, argv, CVAR_DEC, "usage: dec cvar [n] [mod]");
}
void cmd_incs(Csys* cs, int argc, const char* const* argv) {
    step_command(cs, argc, argv, CVAR_INCS, "usage: incs cvar [n] [mod]");
}
void cmd_decs(Csys* cs, int argc, const char* const* argv) {
    step_command(cs, argc, argv, CVAR_DECS, "usage: decs cvar [n] [mod]");
}

// Has no row for echo, whose handler is therefore defined outside the unnamed namespace, where
// another table can name it.
constexpr CsysCommandRow core_commands[] = {
    {"alias", cmd_alias, 0, "name [cmd]", "defines a name for a command text, or shows it; +name/-name for a held key", CSYS_ARG_NAME},
    {"aliasrep", cmd_aliasrep, 0, "name cmd", "like alias, and the alias runs again on key auto-repeat"},
    {"unalias", cmd_unalias, 0, "name", "removes an alias", CSYS_ARG_NAME},
    {"unaliasall", cmd_unaliasall, 0, "", "removes every alias"},
    {"default", cmd_default, 0, "cvar", "sets a setting back to its default", CSYS_ARG_CVAR},
    {"toggle", cmd_toggle, 0, "cvar", "switches an on/off setting", CSYS_ARG_CVAR},
    {"inc", cmd_inc, 0, "cvar [n] [mod]", "adds n (1) to a number setting, wrapping at mod", CSYS_ARG_CVAR},
    {"dec", cmd_dec, 0, "cvar [n] [mod]", "subtracts n (1) from a number setting, wrapping at mod", CSYS_ARG_CVAR},
    {"incs", cmd_incs, 0, "cvar [n] [mod]", "moves a number setting up to the next multiple of n", CSYS_ARG_CVAR},
    {"decs", cmd_decs, 0, "cvar [n] [mod]", "moves a number setting down to the next multiple of n", CSYS_ARG_CVAR},
    {"help", cmd_help, 0, "[name]", "lists the commands, or tells what a command or setting does", CSYS_ARG_NAME},
    {"find", cmd_find, 0, "text", "lists the commands and settings whose name or description holds the text"},
};

}  // namespace

ErrorCode cmd_core_register(Csys* cs) { return csys_add_commands(cs, core_commands); }

// The text must arrive as a single argument. Split into "echo", "hello" and "world", argc is 3 and
// the usage line is shown.
void cmd_echo(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: echo string");
        return;
    }
    // Printed as text, never used as a format.
    cs->print("%s", argv[1]);
}

ErrorCode csys_init_with_core(Csys* cs) {
    TRY(csys_init(cs));
    ErrorCode err = cmd_core_register(cs);
    // Registration can fail after the interpreter is set up, so it is torn down here and the
    // caller must not free it again. The code was saved beforehand and is still returned.
    if (err > 0) csys_free(cs);
    return err;
}
