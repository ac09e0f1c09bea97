#include "platform/leak_check.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VURIX_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VURIX_LEAK_CHECKS 1
#endif

#ifdef VURIX_LEAK_CHECKS
#include <dlfcn.h>
#include <link.h>

namespace {

int pin_library(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

void leak_check_pin_libraries() { dl_iterate_phdr(pin_library, nullptr); }

// Read by the leak checker at start-up: blocks allocated inside these
// libraries (matched by module name) are not the program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n";
}

#else

void leak_check_pin_libraries() {}

#endif
