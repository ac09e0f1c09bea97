// Standard CRC-32 (reflected IEEE 802.3 polynomial). The running
// value is complemented on entry and exit: a buffer's checksum is
// crc32_update(0, data, n), and data may be fed in pieces.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t crc32_update(uint32_t crc, const void* data, size_t length);
