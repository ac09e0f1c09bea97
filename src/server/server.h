// The server process: listens, serves the online world until SIGTERM or an
// admin's shutdown, then tells the clients, finishes its writes and returns.
#pragma once
#include "base/errors.h"
#include "server/options.h"
#include "server/store.h"

ErrorCode server_main(const ServerOptions& options, Store* store);
