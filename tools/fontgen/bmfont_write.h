// Writing a BMFont binary file (version 3) for a rasterised face and its page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "atlas.h"
#include "raster.h"

std::vector<uint8_t> bmfont_encode(const RasterFace& face, const Atlas& atlas, const std::string& page_file);
