// Shelf packing is plenty for a couple of hundred small glyphs and, fed a
// fixed order, always gives the same page.
#include "atlas.h"

#include <algorithm>
#include <cstring>

namespace {

// Places every glyph on shelves `width` wide; returns the height used, or -1
// when a glyph is wider than the page.
int shelve(const RasterFace& face, const std::vector<size_t>& order, int width, std::vector<PlacedGlyph>* placed) {
    int x = ATLAS_SPACING, y = ATLAS_SPACING, shelf = 0;
    for (size_t i : order) {
        const GlyphImage& g = face.glyphs[i];
        PlacedGlyph& p = (*placed)[i];
        p.image = &g;
        if (g.width == 0 || g.height == 0) continue;  // nothing to store (the space)
        if (g.width + 2 * ATLAS_SPACING > width) return -1;
        if (x + g.width + ATLAS_SPACING > width) {
            x = ATLAS_SPACING;
            y += shelf + ATLAS_SPACING;
            shelf = 0;
        }
        p.x = x;
        p.y = y;
        x += g.width + ATLAS_SPACING;
        shelf = std::max(shelf, g.height);
    }
    return y + shelf + ATLAS_SPACING;
}

int pow2_at_least(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

bool atlas_pack(const RasterFace& face, Atlas* atlas, std::string* error) {
    std::vector<size_t> order(face.glyphs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return face.glyphs[a].height > face.glyphs[b].height;
    });

    for (int width = 64; width <= ATLAS_MAX_SIZE; width <<= 1) {
        std::vector<PlacedGlyph> placed(face.glyphs.size());
        const int used = shelve(face, order, width, &placed);
        if (used < 0 || used > width) continue;  // keep pages no taller than wide
        atlas->width = width;
        atlas->height = pow2_at_least(used);
        atlas->placed = std::move(placed);
        atlas->coverage.assign(static_cast<size_t>(atlas->width) * atlas->height, 0);
        for (const PlacedGlyph& p : atlas->placed) {
            const GlyphImage& g = *p.image;
            for (int row = 0; row < g.height; ++row) {
                std::memcpy(&atlas->coverage[static_cast<size_t>(p.y + row) * atlas->width + p.x],
                            &g.coverage[static_cast<size_t>(row) * g.width], static_cast<size_t>(g.width));
            }
        }
        return true;
    }
    *error = "the glyphs do not fit on one page";
    return false;
}
