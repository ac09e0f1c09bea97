// GL error checks. GL reports errors only when asked, long after the call
// that caused them; GL_CALL asks right after each call and logs the call's
// own text, so a log line names the faulty call instead of a later one.
// The checks cost a round trip into the driver each, so release builds
// start with them off; tests turn them on, and VURIX_GL_CHECKS=1 in the
// environment does for any build (read when the renderer starts).
#pragma once
#include <cstdint>

#include <epoxy/gl.h>

extern bool gl_checks_enabled;
// Errors seen by gl_check_errors since start (tests assert it stays 0).
extern uint64_t gl_error_count;

// Drains GL's error flags, logging each with the call text. True when there
// was none.
[[nodiscard]] bool gl_check_errors(const char* call);
// The name of a GL error code ("GL_INVALID_ENUM", ...).
const char* gl_error_name(GLenum error);

// A failed call is logged and counted in gl_error_count; drawing goes on
// (the macros drop the check's answer).
#define GL_CALL(expr)                                         \
    do {                                                      \
        expr;                                                 \
        if (gl_checks_enabled) (void)gl_check_errors(#expr);  \
    } while (0)

// For calls whose result is used: check after the statement that made it.
#define GL_CHECK(what)                                        \
    do {                                                      \
        if (gl_checks_enabled) (void)gl_check_errors(what);   \
    } while (0)
