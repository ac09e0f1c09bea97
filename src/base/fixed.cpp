// Square root, sine, cosine and the double conversion of the fixed-point type.
// The bit patterns these produce are part of every replay, so each one follows
// its defined evaluation exactly; fixed_sqrt (inline in fixed.h) is a faster
// route to the very same bits as the 48-round reference loop.
#include "base/fixed.h"

#include <bit>
#include <initializer_list>

Fixed fixed_sqrt_reference(uint64_t x) {
    uint64_t rem = x;
    uint64_t res = 0;
    uint64_t bit = uint64_t{1} << 62;
    for (int i = 0; i < 48; ++i) {
        if (rem >= res + bit) {
            rem -= res + bit;
            res += 2 * bit;
        }
        rem *= 2;  // modulo 2^64: for x >= 2^62 the lost bits are part of the result
        bit /= 2;
    }
    return Fixed{static_cast<int64_t>(res >> 16)};
}

// Below 2^62 the loop never loses a bit of rem: after round i it holds
// (N - s^2) / c for N = x * 2^62, the partial root s and the round's bit c, and
// that stays below 2(2s + c) <= 2^64. So the loop is the digit-by-digit
// floor(sqrt(x * 2^32)), which fixed_sqrt (fixed.h) computes directly.

namespace {

constexpr Fixed K132{32537631};  // 0.007576
constexpr Fixed K90{47721858};  // 0.011111
constexpr Fixed K56{76695844};  // 0.017857
constexpr Fixed K30{143165576};  // 0.033333
constexpr Fixed K12{357913941};  // 0.083333
constexpr Fixed K156{27531841};  // 0.00641
constexpr Fixed K110{39045157};  // 0.009091
constexpr Fixed K72{59652323};  // 0.013889
constexpr Fixed K42{102261126};  // 0.02381
constexpr Fixed K20{214748364};  // 0.05
constexpr Fixed K6{715827882};  // 0.166667

struct Reduced {
    Fixed r;       // the angle less a whole number of quarter turns
    unsigned quadrant;
};

Reduced reduce(Fixed a) {
    const Fixed q = fixed_mul(a, FIXED_TWO_OVER_PI) + FIXED_HALF;
    const Fixed k{static_cast<int64_t>(static_cast<uint64_t>(q.raw) & ~uint64_t{0xFFFFFFFF})};
    return {a - fixed_mul(k, FIXED_HALF_PI), static_cast<unsigned>((static_cast<uint64_t>(q.raw) >> 32) & 3)};
}

// 1 - cos r.
Fixed cos_part(Fixed r) {
    const Fixed r2 = fixed_mul(r, r);
    Fixed t = FIXED_ONE - fixed_mul(r2, K132);
    t = FIXED_ONE - fixed_mul(fixed_mul(r2, t), K90);
    t = FIXED_ONE - fixed_mul(fixed_mul(r2, t), K56);
    t = FIXED_ONE - fixed_mul(fixed_mul(r2, t), K30);
    t = FIXED_ONE - fixed_mul(fixed_mul(r2, t), K12);
    const __int128 p = static_cast<__int128>(r2.raw) * t.raw;
    const uint64_t v = static_cast<uint64_t>(static_cast<unsigned __int128>(p >> 33));
    return Fixed{static_cast<int64_t>(v & 0x7FFFFFFFFFFFFFFF)};
}

// r - sin r. The innermost term is r2 * K156 without a factor r: that is how
// the series has always been evaluated here, and the runs depend on it.
Fixed sin_part(Fixed r) {
    const Fixed r2 = fixed_mul(r, r);
    Fixed t = r - fixed_mul(r2, K156);
    t = r - fixed_mul(fixed_mul(r2, t), K110);
    t = r - fixed_mul(fixed_mul(r2, t), K72);
    t = r - fixed_mul(fixed_mul(r2, t), K42);
    t = r - fixed_mul(fixed_mul(r2, t), K20);
    return fixed_mul(fixed_mul(r2, t), K6);
}

}  // namespace

namespace {
// The last angle fixed_sincos was asked for, with its results. A bike step
// asks for the body angle at its start and for the new angle at its end,
// which is the next step's start angle unless it was wrapped. The functions
// are pure, so answering a repeated angle from here gives the same bits.
// Starts on angle 0, whose sine is 0 and cosine ONE exactly.
struct SinCosMemo {
    Fixed angle{0};
    Fixed sin{0};
    Fixed cos = FIXED_ONE;
};
thread_local SinCosMemo sincos_memo;
}  // namespace

void fixed_sincos(Fixed angle, Fixed* sin_out, Fixed* cos_out) {
    SinCosMemo& memo = sincos_memo;
    if (angle != memo.angle) {
        const Reduced red = reduce(angle);
        const Fixed u = sin_part(red.r);
        const Fixed v = cos_part(red.r);
        Fixed s, c;
        switch (red.quadrant) {
            case 0: c = FIXED_ONE - v; s = red.r - u; break;
            case 1: c = u - red.r; s = FIXED_ONE - v; break;
            case 2: c = v - FIXED_ONE; s = u - red.r; break;
            default: c = red.r - u; s = v - FIXED_ONE; break;
        }
        memo = {angle, s, c};
    }
    *cos_out = memo.cos;
    *sin_out = memo.sin;
}

Fixed fixed_cos(Fixed angle) {
    const Reduced red = reduce(angle);
    switch (red.quadrant) {
        case 0: return FIXED_ONE - cos_part(red.r);
        case 1: return sin_part(red.r) - red.r;
        case 2: return cos_part(red.r) - FIXED_ONE;
        default: return red.r - sin_part(red.r);
    }
}

Fixed fixed_sin(Fixed angle) {
    const Reduced red = reduce(angle);
    switch (red.quadrant) {
        case 0: return red.r - sin_part(red.r);
        case 1: return FIXED_ONE - cos_part(red.r);
        case 2: return sin_part(red.r) - red.r;
        default: return cos_part(red.r) - FIXED_ONE;
    }
}

Fixed fixed_from_double(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int e = static_cast<int>((bits >> 52) & 0x7FF);
    if (e == 0 || e == 2047 || e < 980 || e > 1106) return FIXED_ZERO;
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const uint64_t magnitude = e > 1042 ? m << ((e - 1043) & 63) : m >> (1043 - e);
    const bool negative = (bits >> 63) != 0;
    return Fixed{static_cast<int64_t>(negative ? 0 - magnitude : magnitude)};
}

bool fixed_in_range(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    return ((bits >> 52) & 0x7FF) < 1054;
}

Fixed vec2_length(FixedVec2 v) {
    const Fixed sum = fixed_mul(v.x, v.x) + fixed_mul(v.y, v.y);
    return fixed_sqrt(static_cast<uint64_t>(sum.raw));
}

FixedVec2 vec2_normalize(FixedVec2 v) {
    Fixed len = vec2_length(v);
    if (len.raw == 0) len = fixed_raw(1);
    const Fixed inv = fixed_recip(len);
    return {fixed_mul(v.x, inv), fixed_mul(v.y, inv)};
}

FixedVec2 vec2_rotate(FixedVec2 v, Fixed angle) {
    const Fixed s = fixed_sin(angle);
    const Fixed c = fixed_cos(angle);
    return {fixed_mul(v.x, c) - fixed_mul(v.y, s), fixed_mul(v.y, c) + fixed_mul(v.x, s)};
}

FixedVec2 vec2_from_doubles(double x, double y) {
    return {fixed_from_double(x), fixed_from_double(y)};
}
