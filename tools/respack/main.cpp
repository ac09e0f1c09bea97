// vurix-respack OUT.res DIR...: packs the regular files of each DIR (not its
// subfolders), sorted by name, into one resource archive with the game's own
// writer. Files of up to SMALL_FILE bytes come first, the larger ones after
// them (each group still by name): once started, the game decodes an entry
// it opens from the start of the block to the entry's end, so the fonts,
// levels, settings and small pictures it may open late stay quick to reach. The archive is written beside OUT and renamed over it, so an
// interrupted build never leaves a half-written archive.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/archive.h"

namespace fs = std::filesystem;

namespace {

// One file held entirely in memory; the name has no folder part, so files from different folders
// can clash.
struct PackedFile {
    std::string name;
    std::vector<char> data;
};

// Appends to the list, so several folders add up in the order given. Returns false once a message
// has been printed.
bool collect(const fs::path& dir, std::vector<PackedFile>& files) {
    std::error_code ec;
    std::vector<fs::path> paths;
    // These overloads report through the error code instead of throwing; a failure to open or
    // advance ends the loop and is handled below it.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) paths.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "vurix-respack: cannot list \"%s\": %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    // Directory order is unspecified, so sorting makes the archive order repeatable.
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& p : paths) {
        std::ifstream in(p, std::ios::binary);
        PackedFile f{p.filename().string(), {}};
        f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that could not be opened has the fail bit without the end-of-file bit and is
        // caught here, after the copy produced no bytes.
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "vurix-respack: cannot read \"%s\"\n", p.c_str());
            return false;
        }
        // A name of exactly RES_NAME_SIZE bytes is refused too.
        if (f.name.size() >= RES_NAME_SIZE) {
            std::fprintf(stderr, "vurix-respack: name too long (max %d): \"%s\"\n", RES_NAME_SIZE - 1,
                         f.name.c_str());
            return false;
        }
        files.push_back(std::move(f));
    }
    return true;
}

}  // namespace

constexpr size_t SMALL_FILE = 128 * 1024;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vurix-respack OUT.res DIR...\n");
        return 1;
    }
    std::vector<PackedFile> files;
    for (int i = 2; i < argc; ++i) {
        if (!collect(argv[i], files)) return 1;
    }

    std::stable_partition(files.begin(), files.end(),
                          [](const PackedFile& f) { return f.data.size() <= SMALL_FILE; });

    ResArchive archive;
    if (resarchive_init(&archive) > 0) return ERR_MEMORY;
    ErrorCode result = ERR_OK;
    for (const PackedFile& f : files) {
        result = resarchive_add(&archive, f.name.c_str(), f.data.data(), uint32_t(f.data.size()));
        if (result > 0) {
            std::fprintf(stderr, "vurix-respack: cannot add \"%s\" (%s)\n", f.name.c_str(),
                         result == ERR_GENERAL ? "duplicate name" : "out of memory");
            break;
        }
    }
    if (result <= 0) {
        result = resarchive_write_file(&archive, argv[1], 12);
        if (result > 0) std::fprintf(stderr, "vurix-respack: cannot write \"%s\" (error %d)\n", argv[1], result);
    }
    resarchive_free(&archive);
    return result > 0 ? result : 0;
}
