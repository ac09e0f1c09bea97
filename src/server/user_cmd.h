// The account commands of vurix-server: user add NAME [--team T] [--admin],
// user passwd NAME, user del NAME, user list. Passwords are read from the
// terminal without echo, or as one line from standard input.
#pragma once
#include <cstdio>

#include "base/errors.h"
#include "server/store.h"

// args[0] is the subcommand. Messages go to out (results) and err (failures).
// Returns the process exit code: 0, 1 for a failure, 2 for a usage error.
int user_command(Store* store, int argc, char** argv, FILE* in, FILE* out, FILE* err);
