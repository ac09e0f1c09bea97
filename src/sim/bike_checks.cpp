// End-of-step checks: head against the ground, then killers, apples and
// flowers against the wheels and the head circle.
#include "sim/bike_checks.h"

#include "sim/collision.h"

namespace {

constexpr Fixed mul(Fixed a, Fixed b) { return fixed_mul(a, b); }

// -box < d < box for the wrapped 64-bit difference d, as one unsigned
// comparison: d + (box - 1) lands in [0, 2 box - 2] exactly then.
inline bool within_box(Fixed d, Fixed box) {
    return static_cast<uint64_t>(d.raw) + static_cast<uint64_t>(box.raw - 1) <=
           static_cast<uint64_t>(2 * box.raw - 2);
}
// |a - k| < box on both axes.
inline bool in_box(FixedVec2 a, FixedVec2 k, Fixed box) {
    return within_box(a.x - k.x, box) && within_box(a.y - k.y, box);
}

inline bool within(FixedVec2 a, FixedVec2 k, Fixed dist_sq) {
    const Fixed dx = k.x - a.x;
    const Fixed dy = k.y - a.y;
    return mul(dy, dy) + mul(dx, dx) <= dist_sq;
}

inline bool touches(FixedVec2 k, FixedVec2 a, FixedVec2 b, FixedVec2 p) {
    // The box test is a gate of its own: on its edge an object is not
    // touched even where the floored squared distance would pass.
    if (!in_box(a, k, OBJ_BOX_WHEEL) && !in_box(b, k, OBJ_BOX_WHEEL) && !in_box(p, k, OBJ_BOX_HEAD)) return false;
    return within(a, k, OBJ_DIST_SQ_WHEEL) || within(b, k, OBJ_DIST_SQ_WHEEL) || within(p, k, OBJ_DIST_SQ_HEAD);
}

}  // namespace

FixedVec2 bike_head_circle(const BikeState& s) {
    Fixed sin_b, cos_b;
    fixed_sincos(s.body.angle, &sin_b, &cos_b);
    const Fixed z = (s.flags & FLAG_TURNED) ? HEAD_OFFSET_FWD : -HEAD_OFFSET_FWD;
    return {mul(-sin_b, HEAD_OFFSET_UP) + s.head.x + mul(z, cos_b),
            mul(cos_b, HEAD_OFFSET_UP) + s.head.y + mul(z, sin_b)};
}

bool bike_touches(FixedVec2 k, FixedVec2 a, FixedVec2 b, FixedVec2 p) { return touches(k, a, b, p); }

void bike_checks(BikeState* state, const LevelCollision& collision, uint32_t options) {
    BikeState& s = *state;
    const FixedVec2 p = bike_head_circle(s);
    if (collision_query_circle(collision, p, HEAD_RADIUS, HEAD_RADIUS_SQ).count > 0) {
        bike_set_run_state(&s, RUN_DEAD);
    }

    const FixedVec2 a{s.wheel_a.x, s.wheel_a.y};
    const FixedVec2 b{s.wheel_b.x, s.wheel_b.y};
    for (uint64_t i = 0; i < collision.killer_count; ++i) {
        if (touches(collision.killers[i], a, b, p)) {
            bike_set_run_state(&s, RUN_DEAD);
            return;
        }
    }

    if (s.apples_taken < collision.apple_count) {
        // apple_count is at most 256, the size of apple_bits.
        const uint64_t apples = collision.apple_count < 256 ? collision.apple_count : 256;
        for (uint64_t i = 0; i < apples; ++i) {
            uint8_t& byte = s.apple_bits[i / 8];
            const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
            if ((byte & bit) || !touches(collision.apples[i], a, b, p)) continue;
            byte = static_cast<uint8_t>(byte | bit);
            s.apples_taken += 1;
            s.last_apple_frame = static_cast<int64_t>(static_cast<uint64_t>(s.frame) + 1);
            const uint8_t g = collision.apple_gravity[i];
            if (g != 0) {
                s.flags = (s.flags & ~uint32_t{FLAG_GRAVITY_MASK}) |
                          ((static_cast<uint32_t>(g - 1) & 3) << FLAG_GRAVITY_SHIFT);
            }
        }
    }

    if (collision.flower_count > 0 && !(options & BIKE_OPTION_NO_FLOWER) &&
        s.apples_taken >= collision.apple_count) {
        for (uint64_t i = 0; i < collision.flower_count; ++i) {
            if (touches(collision.flowers[i], a, b, p)) {
                bike_set_run_state(&s, RUN_FINISHED);
                break;
            }
        }
    }
}
