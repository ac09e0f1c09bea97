// CRC-32 through zlib, whose crc32 is this checksum computed several bytes
// at a time (a byte-at-a-time table costs about 8 instructions a byte).
#include "base/crc32.h"

#include <zlib.h>

uint32_t crc32_update(uint32_t crc, const void* data, size_t length) {
    if (length == 0) return crc;
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), length));
}
