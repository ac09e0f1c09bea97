// vurix-lgr: builds a graphics pack (.lgr) from a picture list and a folder
// of pictures (TGA, or PNG). See lgrpack.h for the list format.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/files.h"
#include "lgrpack.h"

namespace {

// Hands the list and the folder to lgrpack_build_files, which fills a pack in memory, and writes
// that buffer to the output path only once the build has succeeded, so a failed build never
// reaches the output. The exit status is 0 on success or for help, 2 for a wrong argument count,
// and otherwise the error code of the step that failed.
void usage(FILE* to) {
    std::fprintf(to,
                 "usage: vurix-lgr LIST FOLDER OUTPUT.lgr\n"
                 "  LIST    picture list: \"name kind [distance clipping] [transparency=N] [file=PATH]\"\n"
                 "          per line, kind pict, text, mask or part (see tools/lgrpack/lgrpack.h)\n"
                 "  FOLDER  where the pictures are (name.tga or name.png unless file= says)\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc != 4) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> pack;
    std::vector<std::string> warnings;
    std::string error;
    const ErrorCode err = lgrpack_build_files(argv[1], argv[2], &pack, &warnings, &error);
    // Printed before err is checked, so warnings gathered ahead of a failure are shown too.
    for (const std::string& w : warnings) std::fprintf(stderr, "vurix-lgr: warning: %s\n", w.c_str());
    if (err > 0) {
        std::fprintf(stderr, "vurix-lgr: %s\n", error.c_str());
        return err;
    }
    const ErrorCode written = write_whole_file_atomic(argv[3], pack.data(), pack.size());
    if (written > 0) {
        std::fprintf(stderr, "vurix-lgr: cannot write %s\n", argv[3]);
        return written;
    }
    return 0;
}
