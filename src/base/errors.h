// ErrorCode: the int every fallible operation returns. Zero or negative is
// success (a negative value carries a nuance such as a short read); a positive
// value names the failure and travels up unchanged, ending as the exit code.
#pragma once

using ErrorCode = int;

enum : ErrorCode {
    ERR_SHORT = -1,        // a stream read returned fewer bytes than asked
    ERR_WOULD_BLOCK = -2,  // network: try again later
    ERR_CLOSED = -3,       // network: the peer closed the connection
    ERR_OK = 0,
    ERR_GENERAL = 1,
    ERR_MEMORY = 2,
    ERR_IO = 3,
    ERR_LOCK = 4,
    ERR_INVALID = 5,
    ERR_CAPACITY = 7,
    ERR_SYSTEM = 8,
    ERR_DIRECTION = 10,
    ERR_UNSUPPORTED = 11,
    ERR_NAME = 12,
    ERR_RESOLVE = 13,
    ERR_NOT_FOUND = 14,
    ERR_EXISTS = 15,  // a name or key is taken already
};

// Propagate a failure: evaluates expr once and returns it when it is above 0.
#define TRY(expr)                          \
    do {                                   \
        ErrorCode try_err_ = (expr);       \
        if (try_err_ > 0) return try_err_; \
    } while (0)
