// libFuzzer target: any bytes as vurix-fontgen's list of fonts to make. A list
// that parses holds only names fit for resource files, sizes in range and no
// name twice; a refused one says which line.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "face_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<FaceEntry> entries;
    std::string error;
    if (!face_list_parse(text, &entries, &error)) {
        if (error.rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    std::set<std::string> names;
    for (const FaceEntry& e : entries) {
        if (e.name.empty() || e.name.size() > 27 || e.face.empty() || e.size < 4 || e.size > 128) __builtin_trap();
        if (!names.insert(e.name).second) __builtin_trap();
    }
    return 0;
}
