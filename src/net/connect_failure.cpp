/*
 * Turns a failed stage and its code into one line of text for the player. The stage decides how
 * the code is read, since getaddrinfo statuses and errno values are separate sets of numbers: a
 * lookup failure is worded in the first switch, a timeout ignores the code, and a connect failure
 * goes on to the errno switch. The text is written with snprintf, which cuts it to fit the
 * caller's buffer.
 */
#include "net/connect_failure.h"

#include <netdb.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void connect_failure_text(char* out, size_t size, const char* host, int port, ConnectStage stage, int code) {
    switch (stage) {
        case CONNECT_STAGE_LOOKUP:
            if (!host[0]) {
                std::snprintf(out, size, "Connection failed: no server named (the host setting is empty)");
            } else if (code == 0) {
                // A code of 0 with a name present means there is no getaddrinfo status to explain,
                // as with an over-long name.
                std::snprintf(out, size, "Connection failed: %s: not a host name", host);
            } else if (code == EAI_NONAME || code == EAI_FAIL
#ifdef EAI_NODATA
                       || code == EAI_NODATA
#endif
            ) {
                std::snprintf(out, size, "Connection failed: %s: name not known", host);
            } else if (code == EAI_AGAIN) {
                std::snprintf(out, size, "Connection failed: %s: the name server did not answer", host);
            } else {
                std::snprintf(out, size, "Connection failed: %s: %s", host, gai_strerror(code));
            }
            return;
        case CONNECT_STAGE_TIMEOUT: std::snprintf(out, size, "Connection failed: %s:%d timed out", host, port); return;
        case CONNECT_STAGE_CONNECT: break;
    }
    switch (code) {
        case ECONNREFUSED: std::snprintf(out, size, "Connection failed: no server at %s:%d", host, port); return;
        case ETIMEDOUT: std::snprintf(out, size, "Connection failed: %s:%d timed out", host, port); return;
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EADDRNOTAVAIL:
            std::snprintf(out, size, "Connection failed: %s:%d cannot be reached (%s)", host, port, std::strerror(code));
            return;
        default:
            // strerror(0) would read like a success, so a missing code gets its own words.
            std::snprintf(out, size, "Connection failed: %s:%d: %s", host, port,
                          code ? std::strerror(code) : "unknown error");
            return;
    }
}
