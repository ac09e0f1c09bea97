#include "render/gl_check.h"

#include "base/log.h"

#ifdef NDEBUG
bool gl_checks_enabled = false;
#else
bool gl_checks_enabled = true;
#endif
uint64_t gl_error_count = 0;

const char* gl_error_name(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "unknown GL error";
    }
}

bool gl_check_errors(const char* call) {
    bool clean = true;
    // GL_CONTEXT_LOST and friends can keep the flag set for ever; a bounded
    // drain keeps a broken context from hanging the frame.
    for (int i = 0; i < 16; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        ++gl_error_count;
        clean = false;
        log_error("GL error 0x%04X (%s) after %s", unsigned(error), gl_error_name(error), call);
    }
    return clean;
}
