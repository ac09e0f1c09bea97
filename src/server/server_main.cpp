#include "base/log.h"
#include "server/server.h"

ErrorCode server_main(const ServerOptions&, Store*) {
    log_error("serving is not built yet; only the user commands work");
    return ERR_UNSUPPORTED;
}
