/*
 * Works out, in fixed point, which grass piece goes where along a polygon's upper edge.
 * grass_line_build reduces the polygon to a chain of points with slopes; grass_walk_start and
 * repeated grass_walk_next calls then step along it. The steps use effective piece sizes, so
 * grass_piece_set_size and, for each zoom, grass_pieces_scale come first. The walk's progress
 * lives in the caller's GrassWalk, and neither the line nor the pieces change during it.
 */
#include "render/grass_line.h"

#include <cctype>
#include <cstdlib>

namespace {

// The number after a prefix, from its leading digits (none: 0). Saturates
// rather than overflows on absurd names.
int32_t leading_number(const char* s) {
    int64_t n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
        n = n * 10 + (*s - '0');
        // Half the range leaves room to negate the number or add GRASS_HEIGHT_EXTRA_PX.
        if (n > INT32_MAX / 2) n = INT32_MAX / 2;
    }
    return int32_t(n);
}

// prefix must be lower case, as only name is folded. A name that is too short fails at its
// terminating zero.
bool has_prefix_nocase(const char* name, const char* prefix) {
    for (; *prefix; ++prefix, ++name) {
        if (std::tolower(static_cast<unsigned char>(*name)) != *prefix) return false;
    }
    return true;
}

// Shifting by 32 makes px a Fixed, unsigned because px may be negative. 24 px give 0.5.
Fixed pixels_to_units(int64_t px) { return fixed_div(Fixed{int64_t(uint64_t(px) << 32)}, fixed_int(GRASS_PIXELS_PER_UNIT)); }

uint64_t distance(Fixed a, Fixed b) {
    const int64_t d = (a - b).raw;
    return d < 0 ? 0 - uint64_t(d) : uint64_t(d);
}

}  // namespace

bool grass_piece_rise(const char* name, int32_t* rise_px) {
    if (has_prefix_nocase(name, "qup_")) {
        *rise_px = leading_number(name + 4);
        return true;
    }
    if (has_prefix_nocase(name, "qdown_")) {
        *rise_px = -leading_number(name + 6);
        return true;
    }
    return false;
}

// In a picture 100 px high, a rise of -30 gives height_px 30 + 52 = 82 and base_px 100 - 20 = 80;
// a rise of 30 gives 82 and 20.
void grass_piece_set_size(GrassPiece& p, int32_t width_px, int32_t picture_height, int32_t rise_px) {
    p.width_px = width_px;
    p.picture_height = picture_height;
    p.height_px = (rise_px < 0 ? -rise_px : rise_px) + GRASS_HEIGHT_EXTRA_PX;
    p.width = pixels_to_units(width_px);
    p.rise = pixels_to_units(rise_px);
    p.width_eff = p.width;
    p.rise_eff = p.rise;
    // A falling piece's line enters at its high (left) side, near the top.
    const int32_t base_px = rise_px >= 0 ? GRASS_BASE_PX : picture_height - GRASS_BASE_PX;
    p.base = pixels_to_units(base_px);
    p.base_px = float(base_px);
}

void grass_pieces_scale(GrassPiece* pieces, int count, bool zoomgrass, float zoom) {
    const Fixed inv_zoom = zoomgrass ? FIXED_ONE : fixed_from_double(1.0 / double(zoom > 0 ? zoom : 1));
    for (int i = 0; i < count; ++i) {
        // Scaled from the plain sizes, so repeated calls do not add up. At zoom 2 a width of 1
        // becomes 0.5.
        pieces[i].width_eff = zoomgrass ? pieces[i].width : fixed_mul(pieces[i].width, inv_zoom);
        pieces[i].rise_eff = zoomgrass ? pieces[i].rise : fixed_mul(pieces[i].rise, inv_zoom);
    }
}

void grass_edge_mask(const uint8_t* rgba, uint8_t* mask, uint32_t width, uint32_t height) {
    for (uint32_t x = 0; x < width; ++x) {
        bool below = false;
        for (uint32_t row = height; row-- > 0;) {
            const size_t i = (size_t(row) * width + x) * 4;
            // below stays set for the rest of the column: alphas 0, 0, 255, 0 from the top give
            // mask values 255, 255, 0, 0.
            if (!below && rgba[i + 3] != 0) below = true;
            const uint8_t v = below ? 0 : 255;
            mask[i] = mask[i + 1] = mask[i + 2] = mask[i + 3] = v;
        }
    }
}

Fixed grass_slope(FixedVec2 from, FixedVec2 to) {
    const Fixed dx = to.x - from.x;
    return fixed_div(to.y - from.y, dx.raw == 0 ? Fixed{1} : dx);
}

ErrorCode grass_line_build(GrassLine& line, const FixedVec2* v, size_t n) {
    grass_line_free(line);
    if (n == 0) return ERR_OK;
    size_t lo = 0, hi = 0, e = 0;
    uint64_t longest = 0;
    for (size_t i = 0; i < n; ++i) {
        // On equal x the first vertex is kept, so lo equals hi only when all vertices share one x.
        if (v[i].x < v[lo].x) lo = i;
        if (v[i].x > v[hi].x) hi = i;
        const uint64_t dx = distance(v[(i + 1) % n].x, v[i].x);
        if (i == 0 || dx > longest) {
            longest = dx;
            e = i;
        }
    }
    // Walk the chain from the leftmost to the rightmost vertex that does not
    // hold the long edge: that edge is the polygon's bottom.
    bool forward;
    // Edge e runs from v[e] to the next vertex, so it is on the forward chain when e is in [lo,
    // hi), wrapping around if lo > hi. For (0,0), (4,0), (4,3), (0,3), lo is 0, hi 1 and e 0, so
    // the walk goes backward over vertices 0, 3, 2, 1.
    if (lo < hi) {
        forward = !(lo <= e && e < hi);
    } else if (lo > hi) {
        forward = hi <= e && e < lo;
    } else {
        forward = false;
    }
    const size_t ahead = (hi + n - lo) % n;
    const size_t steps = forward ? ahead : n - ahead;
    const size_t count = steps + 1;
    line.points = static_cast<GrassPoint*>(std::malloc(count * sizeof(GrassPoint)));
    if (!line.points) return ERR_MEMORY;
    line.point_count = uint32_t(count);
    size_t at = lo;
    for (size_t k = 0; k < count; ++k) {
        const size_t next = forward ? (at + 1) % n : (at + n - 1) % n;
        // The last point's slope leads into the other chain, and grass_line_height does not use
        // it.
        line.points[k] = GrassPoint{v[at].x, v[at].y, grass_slope(v[at], v[next])};
        at = next;
    }

    Fixed min_y = line.points[0].y, max_y = min_y;
    for (size_t k = 1; k < count; ++k) {
        if (line.points[k].y < min_y) min_y = line.points[k].y;
        if (line.points[k].y > max_y) max_y = line.points[k].y;
    }
    line.end_x = line.points[count - 1].x + fixed_from_double(GRASS_END_MARGIN);
    line.min_x = v[lo].x;
    // The box gets half a unit below and one above: y from 2 to 3 gives min_y 1.5 and height 2.5,
    // so its top is 4.
    line.min_y = min_y - FIXED_HALF;
    line.width = v[hi].x + FIXED_HALF - v[lo].x;
    line.height = max_y - min_y + FIXED_ONE + FIXED_HALF;
    return ERR_OK;
}

void grass_line_free(GrassLine& line) {
    std::free(line.points);
    line = GrassLine{};
}

GrassWalk grass_walk_start(const GrassLine& line) {
    GrassWalk w;
    if (line.point_count == 0) {
        w.done = true;
        return w;
    }
    w.x = line.points[0].x;
    w.y = line.points[0].y;
    return w;
}

Fixed grass_line_height(const GrassLine& line, uint32_t first, Fixed x) {
    const GrassPoint* p = line.points;
    const uint32_t segments = line.point_count > 1 ? line.point_count - 1 : 1;
    uint32_t at = segments - 1;  // none found: the last segment
    for (uint32_t i = first; i + 1 < line.point_count; ++i) {
        // The range is half-open, so a shared point belongs to the segment on its right and a
        // vertical segment holds no x.
        if (p[i].x <= x && x < p[i + 1].x) {
            at = i;
            break;
        }
    }
    return p[at].y + fixed_mul(x - p[at].x, p[at].slope);
}

bool grass_walk_next(GrassWalk& w, const GrassLine& line, const GrassPiece* pieces, int piece_count,
                     GrassStep* step) {
    if (w.done || line.point_count == 0 || piece_count <= 0) {
        w.done = true;
        return false;
    }
    // Segments that end at or left of x can hold no x_k >= x, now or later
    // (x only grows), so the search for the first holding segment may start
    // after them and still find the same one.
    while (w.segment + 1 < line.point_count && line.points[w.segment + 1].x <= w.x) ++w.segment;
    int best = 0;
    uint64_t best_error = 0;
    // Each piece is judged at its own right end. w.y follows the pieces' rises, not the line, so
    // later choices correct earlier errors. On a flat line at 1, equally wide pieces rising 0.5
    // and -0.25 have errors 0.5 and 0.25, so the second is laid; from 0.75 the errors are 0.25 and
    // 0.5, and the first follows. A tie goes to the lower index.
    for (int k = 0; k < piece_count; ++k) {
        const Fixed xk = w.x + pieces[k].width_eff;
        const Fixed height = grass_line_height(line, w.segment, xk);
        const uint64_t error = distance(height, w.y + pieces[k].rise_eff);
        if (k == 0 || error < best_error) {
            best = k;
            best_error = error;
        }
    }
    const Fixed next = w.x + pieces[best].width_eff;
    // A piece without width would never get anywhere.
    if (next >= line.end_x || next <= w.x) {
        // Only the best piece is tried; a narrower one that might still fit does not replace it.
        w.done = true;
        return false;
    }
    step->piece = best;
    step->x = w.x;
    step->y = w.y;
    w.x = next;
    w.y = w.y + pieces[best].rise_eff;
    return true;
}
