// libFuzzer target: any bytes as a .lgr graphics pack, and as a lone PCX
// picture. A pack that parses must hold RGBA pictures of exactly the size
// its entries say, within the table it made.
#include <cstdint>
#include <cstring>

#include "base/reader.h"
#include "render/lgr_file.h"
#include "render/pack_rules.h"
#include "render/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LgrFile file;
    if (lgr_parse(&file, data, size) <= 0) {
        if (file.count <= 0 || file.count > file.capacity || file.capacity > LGR_PCX_MAX) __builtin_trap();
        uint64_t sum = 0;
        for (int32_t i = 0; i < file.count; ++i) {
            const PackImage& image = file.pictures[i].image;
            if (image.type != PACK_IMAGE_RGBA || image.width == 0 || image.height == 0 ||
                image.pixel_bytes != uint64_t(image.width) * image.height * 4)
                __builtin_trap();
            sum += image.pixels[0] + image.pixels[image.pixel_bytes - 1];
        }
        int apples[PACK_APPLE_SPRITES];
        pack_rule_apples(file.pictures, file.count, apples);
        if (pack_rule_ground(file.pictures, file.count) >= file.count || sum == UINT64_MAX) __builtin_trap();
    } else if (file.pictures || file.count != 0) {
        __builtin_trap();
    }
    lgr_free(&file);

    Reader r;
    reader_init_memory(&r, data, size);
    PackImage image;
    if (pcx_decode(&r, &image) <= 0) {
        if (image.pixel_bytes != uint64_t(image.width) * image.height || reader_offset(r) > size) __builtin_trap();
    }
    return 0;
}
