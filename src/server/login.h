// Logging in: the account is looked up, its password checked by the
// password workers (Argon2id is slow on purpose), a first login makes the
// account when registration is open, and a second login of the same
// account replaces the first connection. The newcomer then learns who is
// online and the others learn of it.
#pragma once
#include "server/password_worker.h"
#include "server/world.h"

// clogin: c's messages after it wait until its password check is done.
void login_request(World* w, Client* c, const MsgCLogin& m);
// The rest of a login once the password check of job is done.
void login_checked(World* w, Client* c, PasswordJob& job);
