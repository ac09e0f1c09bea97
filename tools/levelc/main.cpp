// vurix-levelc: compiles a level source (docs/levels.md) into a .lev file.
//
//   vurix-levelc [-v] [--strict] SOURCE.txt OUT.lev
//                                          compile; -v prints a summary line,
//                                          --strict fails on warnings
//   vurix-levelc --identity FILE.lev...    print each level's identity
//   vurix-levelc --table OUT.cpp FILE.lev...
//                                          write the internal identity table
//
// Every compiled file is read back with the game's own reader before the
// command succeeds, so what the compiler accepts the game plays. The table
// mode reads the identities from the compiled files, never from a table of
// its own: the table is generated from what ships.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/files.h"
#include "level_read.h"
#include "level_source.h"
#include "sim/polygon_check.h"
#include "sim/level_file.h"
#include "sim/level_write.h"

namespace {

constexpr const char* USAGE =
    "usage: vurix-levelc [-v] [--strict] SOURCE.txt OUT.lev\n"
    "       vurix-levelc --identity FILE.lev...\n"
    "       vurix-levelc --table OUT.cpp FILE.lev...\n";

// Crossing edges are reported as warnings: the level still loads, but part of
// it is probably inside out. True when there were none.
bool warn_crossings(const char* source_path, const LevelFile& level, const std::vector<int>& polygon_lines) {
    constexpr size_t LIMIT = 10;
    const std::vector<PolygonCrossing> crossings = find_polygon_crossings(level, LIMIT);
    for (const PolygonCrossing& c : crossings) {
        const int line = c.polygon_b < polygon_lines.size() ? polygon_lines[c.polygon_b] : 0;
        if (c.polygon_a == c.polygon_b)
            std::fprintf(stderr, "%s:%d: warning: the polygon crosses itself at (%g, %g)\n", source_path, line, c.x, c.y);
        else
            std::fprintf(stderr, "%s:%d: warning: the polygon crosses the one on line %d at (%g, %g)\n", source_path,
                         line, c.polygon_a < polygon_lines.size() ? polygon_lines[c.polygon_a] : 0, c.x, c.y);
    }
    if (crossings.size() == LIMIT) std::fprintf(stderr, "%s: warning: more crossings not shown\n", source_path);
    return crossings.empty();
}

// Objects buried in the ground can never be reached (or, for the start,
// leave the bike stuck): warned about like crossings.
bool warn_buried_objects(const char* source_path, const LevelFile& level, const std::vector<int>& object_lines) {
    static const char* const NAMES[] = {"object", "flower", "apple", "killer", "start"};
    bool clean = true;
    for (uint64_t i = 0; i < level_object_count(level); ++i) {
        const LevelObject& o = *level_object(level, i);
        if (level_point_in_air(level, o.pos)) continue;
        std::fprintf(stderr, "%s:%d: warning: the %s at (%g, %g) lies inside the ground\n", source_path,
                     i < object_lines.size() ? object_lines[i] : 0, NAMES[o.type < 5 ? o.type : 0],
                     fixed_to_double(o.pos.x), fixed_to_double(o.pos.y));
        clean = false;
    }
    return clean;
}

int compile(const char* source_path, const char* out_path, bool verbose, bool strict) {
    uint64_t size = 0;
    void* text = read_whole_file(source_path, &size);
    if (!text) {
        std::fprintf(stderr, "vurix-levelc: cannot read \"%s\"\n", source_path);
        return 1;
    }
    LevelFile level;
    LevelSourceError error;
    LevelSourceLines lines;
    const ErrorCode e = level_source_compile(static_cast<const char*>(text), size, &level, &error, &lines);
    free_whole_file(text);
    if (e > 0) {
        if (error.line > 0) std::fprintf(stderr, "%s:%d: %s\n", source_path, error.line, error.message.c_str());
        else std::fprintf(stderr, "%s: %s\n", source_path, error.message.empty() ? "out of memory" : error.message.c_str());
        level_free(&level);
        return 1;
    }
    const bool clean = warn_crossings(source_path, level, lines.polygons);
    if (!(warn_buried_objects(source_path, level, lines.objects) && clean) && strict) {
        level_free(&level);
        return 1;
    }
    const char* reason = "";
    const ErrorCode w = level_write_file(out_path, level, 14, &reason);
    level_free(&level);
    if (w > 0) {
        std::fprintf(stderr, "vurix-levelc: cannot write \"%s\": %s\n", out_path, reason);
        return 1;
    }
    LevelFile back;
    if (!levelkit_read("vurix-levelc", out_path, &back)) {
        remove_file(out_path);
        return 1;
    }
    if (verbose) {
        std::printf("%s: identity %08X, %llu polygons, %llu vertices, %llu objects (%llu apples), %llu pictures\n",
                    out_path, back.identity, (unsigned long long)level_polygon_count(back),
                    (unsigned long long)level_vertex_count(back), (unsigned long long)level_object_count(back),
                    (unsigned long long)back.apple_count, (unsigned long long)level_picture_count(back));
    }
    level_free(&back);
    return 0;
}

int identities(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        LevelFile level;
        if (!levelkit_read("vurix-levelc", paths[i], &level)) return 1;
        std::printf("%08X %s\n", level.identity, paths[i]);
        level_free(&level);
    }
    return 0;
}

int table(const char* out_path, int count, char** paths) {
    std::string text =
        "// Generated by vurix-levelc --table from the compiled internal level files.\n"
        "// Entry n is the identity of \"QWQUU0%02d\" with n + 1.\n"
        "#include \"sim/internal_levels.h\"\n\n"
        "namespace {\n"
        "constexpr uint32_t TABLE[] = {\n";
    for (int i = 0; i < count; ++i) {
        LevelFile level;
        if (!levelkit_read("vurix-levelc", paths[i], &level)) return 1;
        char line[96];
        std::snprintf(line, sizeof line, "    0x%08Xu,  // %s\n", level.identity, path_file_name(paths[i]));
        text += line;
        level_free(&level);
    }
    text +=
        "};\n"
        "}  // namespace\n\n"
        "std::span<const uint32_t> internal_level_table_builtin() { return TABLE; }\n";
    // Rewrite only when the content changes, so an unchanged table does not
    // relink everything that uses it.
    uint64_t old_size = 0;
    void* old = read_whole_file(out_path, &old_size);
    const bool same = old && old_size == text.size() && std::memcmp(old, text.data(), text.size()) == 0;
    if (old) free_whole_file(old);
    if (same) return 0;
    if (write_whole_file_atomic(out_path, text.data(), text.size()) > 0) {
        std::fprintf(stderr, "vurix-levelc: cannot write \"%s\"\n", out_path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--identity") == 0) return identities(argc - 2, argv + 2);
    if (argc >= 4 && std::strcmp(argv[1], "--table") == 0) return table(argv[2], argc - 3, argv + 3);
    bool verbose = false, strict = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "-v") == 0) verbose = true;
        else if (std::strcmp(argv[first], "--strict") == 0) strict = true;
        else break;
    }
    if (argc - first == 2 && argv[first][0] != '-') return compile(argv[first], argv[first + 1], verbose, strict);
    std::fputs(USAGE, stderr);
    return 2;
}
