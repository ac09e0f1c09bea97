// The page images and markers: uncompressed TGA, stored top row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Coverage as premultiplied white: every channel carries the coverage, so
// the game's tint colours it and premultiplied blending composes it.
std::vector<uint8_t> tga_encode_coverage(int width, int height, const std::vector<uint8_t>& coverage);

// Coverage as an 8-bit grey image, a quarter of the 32-bit one: the font
// pages, which the game samples with every channel equal to the coverage,
// the same premultiplied white as above.
std::vector<uint8_t> tga_encode_coverage8(int width, int height, const std::vector<uint8_t>& coverage);

// Reads back an uncompressed true-colour TGA (24 or 32 bits) or grey TGA (8
// bits) as one alpha value per pixel (the alpha channel, the green channel
// without one, or the grey value), rows in stored order.
bool tga_decode_alpha(const std::vector<uint8_t>& file, int* width, int* height, std::vector<uint8_t>* alpha,
                      std::string* error);

// An opaque grey picture (24 bits), for previews.
std::vector<uint8_t> tga_encode_grey(int width, int height, const std::vector<uint8_t>& grey);
