// libFuzzer target: any bytes as the built-in pack's picture list, "lgr.lst":
// split into its lines as the pack reads the resource, and every line parsed.
// A line that parses names a picture (1 to 15 characters), a kind the pack
// knows and a clipping it draws.
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/builtin_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    Array<char*> lines;
    if (lines.init(64) > 0) return 0;
    if (builtin_list_lines(text.data(), size, &lines) <= 0) {
        for (uint64_t i = 0; i < lines.size(); ++i) {
            const char* line = lines[i];
            if (line < text.data() || line > text.data() + size || !line[0] || std::strchr(line, '\r')) __builtin_trap();
            BuiltinListLine parsed;
            if (builtin_list_parse_line(line, &parsed) > 0) continue;
            const size_t n = strnlen(parsed.name, sizeof parsed.name);
            if (n == 0 || n >= sizeof parsed.name) __builtin_trap();
            if (parsed.kind < PICTURE_KIND_PICTURE || parsed.kind > PICTURE_KIND_MASK) __builtin_trap();
            if (parsed.clipping < CLIP_NONE || parsed.clipping > CLIP_SKY) __builtin_trap();
        }
    }
    lines.free();
    return 0;
}
