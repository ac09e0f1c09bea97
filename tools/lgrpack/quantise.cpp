/*
 * Reduces a set of pictures to one palette and then to one index per pixel. The opaque colours of
 * all pictures are counted together; if they fit they become entries unchanged, otherwise they are
 * divided into boxes and each box gives its average. The boxes are ranges of one colour array that
 * is reordered in place, so they mean something only together with that array. Mapping needs the
 * finished palette and can then be done picture by picture.
 */
#include "quantise.h"

#include <algorithm>
#include <unordered_map>

namespace {

struct Colour {
    uint32_t rgb;  // 0xRRGGBB
    uint64_t count;
};

// Channel 0 is red, 1 green and 2 blue: for 0x102030, channel 1 shifts by 8 and gives 0x20.
int channel(uint32_t rgb, int c) { return int((rgb >> (16 - 8 * c)) & 0xFF); }

uint32_t pack_rgb(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// Every distinct opaque colour with its pixel count, in colour order.
std::vector<Colour> histogram(const std::vector<const RgbaPicture*>& pictures) {
    std::vector<uint32_t> all;
    for (const RgbaPicture* picture : pictures) {
        const uint8_t* p = picture->rgba.data();
        for (size_t i = 0; i < picture->rgba.size(); i += 4) {
            if (p[i + 3] >= RGBA_OPAQUE_ALPHA) all.push_back(pack_rgb(p + i));
        }
    }
    // Sorting puts equal colours side by side, so comparing with the last entry is enough to count
    // them, and the order of the pictures has no effect.
    std::sort(all.begin(), all.end());
    std::vector<Colour> colours;
    for (uint32_t rgb : all) {
        if (!colours.empty() && colours.back().rgb == rgb) {
            ++colours.back().count;
        } else {
            colours.push_back({rgb, 1});
        }
    }
    return colours;
}

// A half-open slice of the colour array; the end is not part of it.
struct Box {
    size_t begin, end;  // range of the colour array
    int widest;         // channel with the largest range
    int range;
};

Box make_box(const std::vector<Colour>& colours, size_t begin, size_t end) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (size_t i = begin; i < end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], channel(colours[i].rgb, c));
            hi[c] = std::max(hi[c], channel(colours[i].rgb, c));
        }
    }
    // Starting at -1 lets a channel with range 0 be chosen. Equal ranges keep the earlier channel,
    // so red goes before green and green before blue.
    Box box{begin, end, 0, -1};
    for (int c = 0; c < 3; ++c) {
        if (hi[c] - lo[c] > box.range) {
            box.range = hi[c] - lo[c];
            box.widest = c;
        }
    }
    return box;
}

// May return fewer boxes than wanted, when none is left that can be split.
std::vector<Box> median_cut(std::vector<Colour>& colours, int boxes_wanted) {
    std::vector<Box> boxes{make_box(colours, 0, colours.size())};
    while (int(boxes.size()) < boxes_wanted) {
        // The box spanning the widest channel range is split; ties go to the
        // earlier box, so the result never depends on sort stability.
        int pick = -1;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2) continue;
            if (pick < 0 || boxes[b].range > boxes[size_t(pick)].range) pick = int(b);
        }
        if (pick < 0 || boxes[size_t(pick)].range <= 0) break;
        const Box box = boxes[size_t(pick)];
        const int c = box.widest;
        // Sorts only this box's slice, so the ranges of the other boxes stay valid. The full
        // colour breaks ties, which leaves one possible order because the colours are distinct.
        std::sort(colours.begin() + long(box.begin), colours.begin() + long(box.end),
                  [c](const Colour& a, const Colour& b) {
                      const int ka = channel(a.rgb, c), kb = channel(b.rgb, c);
                      return ka != kb ? ka < kb : a.rgb < b.rgb;
                  });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
        uint64_t sum = 0;
        size_t split = box.begin + 1;
        // Splits where half of the pixels, not of the colours, are reached. Counts 5, 1, 1, 1
        // split after the first colour, as 5 * 2 >= 8. Counts 1, 1, 1, 5 split after the third,
        // because the loop stops before the last colour; neither half is ever empty.
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            sum += colours[i].count;
            split = i + 1;
            if (sum * 2 >= total) break;
        }
        boxes[size_t(pick)] = make_box(colours, box.begin, split);
        boxes.push_back(make_box(colours, split, box.end));
    }
    return boxes;
}

}  // namespace

void quantise_build_palette(Palette* palette, const std::vector<const RgbaPicture*>& pictures) {
    *palette = Palette{};
    std::vector<Colour> colours = histogram(pictures);
    int next = QUANTISE_TRANSPARENT_INDEX + 1;
    if (colours.size() <= size_t(QUANTISE_COLOURS)) {
        for (const Colour& colour : colours) {
            for (int c = 0; c < 3; ++c) palette->rgb[next * 3 + c] = uint8_t(channel(colour.rgb, c));
            ++next;
        }
    } else {
        for (const Box& box : median_cut(colours, QUANTISE_COLOURS)) {
            uint64_t sum[3] = {0, 0, 0}, total = 0;
            for (size_t i = box.begin; i < box.end; ++i) {
                for (int c = 0; c < 3; ++c) sum[c] += uint64_t(channel(colours[i].rgb, c)) * colours[i].count;
                total += colours[i].count;
            }
            // The mean weighted by pixel count, rounded to nearest: three pixels of 10 and one of
            // 20 give (50 + 2) / 4 = 13.
            for (int c = 0; c < 3; ++c) palette->rgb[next * 3 + c] = uint8_t((sum[c] + total / 2) / total);
            ++next;
        }
    }
    palette->used = next;
}

std::vector<uint8_t> quantise_map(const Palette& palette, const RgbaPicture& picture) {
    // Everything starts as transparent, so the loop can simply skip such pixels.
    std::vector<uint8_t> indices(size_t(picture.width) * picture.height, QUANTISE_TRANSPARENT_INDEX);
    // Remembers the answer for each colour, so the palette is searched once per distinct colour of
    // the picture.
    std::unordered_map<uint32_t, uint8_t> nearest;
    const uint8_t* p = picture.rgba.data();
    for (size_t i = 0; i < indices.size(); ++i, p += 4) {
        if (p[3] < RGBA_OPAQUE_ALPHA || palette.used < 2) continue;
        const uint32_t rgb = pack_rgb(p);
        auto found = nearest.find(rgb);
        if (found == nearest.end()) {
            // The search starts at entry 1, so an opaque pixel never becomes transparent by
            // matching entry 0.
            int best = 1;
            int best_distance = 1 << 30;
            for (int e = 1; e < palette.used; ++e) {
                int d = 0;
                for (int c = 0; c < 3; ++c) {
                    const int diff = int(p[c]) - int(palette.rgb[e * 3 + c]);
                    d += diff * diff;
                }
                // The strict comparison gives equal distances to the lowest index.
                if (d < best_distance) {
                    best_distance = d;
                    best = e;
                }
            }
            found = nearest.emplace(rgb, uint8_t(best)).first;
        }
        indices[i] = found->second;
    }
    return indices;
}
