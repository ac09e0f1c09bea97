// Fixed: signed 64-bit fixed point, value raw / 2^32. Every operation here is
// defined bit for bit, because a replay reproduces a run only when every
// machine computes the same bits. Products and quotients are exact 128-bit.
#pragma once
#include <compare>
#include <cstdint>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct Fixed {
    int64_t raw;
    friend constexpr bool operator==(Fixed, Fixed) = default;
    friend constexpr auto operator<=>(Fixed a, Fixed b) { return a.raw <=> b.raw; }
};

struct FixedVec2 {
    Fixed x;
    Fixed y;
    friend constexpr bool operator==(FixedVec2, FixedVec2) = default;
};

constexpr Fixed fixed_raw(int64_t raw) { return Fixed{raw}; }
constexpr Fixed fixed_int(int32_t value) { return Fixed{static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(value)) << 32)}; }

constexpr Fixed FIXED_ZERO{0};
constexpr Fixed FIXED_ONE{4294967296};  // 1
constexpr Fixed FIXED_HALF{2147483648};  // 0.5
constexpr Fixed FIXED_PI{13493037704};  // 3.141593
constexpr Fixed FIXED_TWO_PI{26986075409};  // 6.283185
constexpr Fixed FIXED_HALF_PI{6746518852};  // 1.570796
constexpr Fixed FIXED_TWO_OVER_PI{2734261102};  // 0.63662

// Plain wrapping two's-complement arithmetic (through unsigned: no overflow UB).
constexpr Fixed operator+(Fixed a, Fixed b) { return Fixed{static_cast<int64_t>(static_cast<uint64_t>(a.raw) + static_cast<uint64_t>(b.raw))}; }
constexpr Fixed operator-(Fixed a, Fixed b) { return Fixed{static_cast<int64_t>(static_cast<uint64_t>(a.raw) - static_cast<uint64_t>(b.raw))}; }
constexpr Fixed operator-(Fixed a) { return Fixed{static_cast<int64_t>(0 - static_cast<uint64_t>(a.raw))}; }
constexpr Fixed& operator+=(Fixed& a, Fixed b) { return a = a + b; }
constexpr Fixed& operator-=(Fixed& a, Fixed b) { return a = a - b; }

// floor(a*b / 2^32), truncated to 64 bits.
constexpr Fixed fixed_mul(Fixed a, Fixed b) {
    __int128 p = static_cast<__int128>(a.raw) * b.raw;
    return Fixed{static_cast<int64_t>(static_cast<unsigned __int128>(p >> 32))};
}

namespace fixed_detail {
// |v| as an unsigned value (INT64_MIN gives 2^63).
constexpr uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }
constexpr int64_t with_sign(uint64_t q, bool negative) { return static_cast<int64_t>(negative ? 0 - q : q); }

// floor(hi:lo / d) for hi < d, where the quotient fits in 64 bits.
inline uint64_t div_128_by_64(uint64_t hi, uint64_t lo, uint64_t d) {
#if defined(__x86_64__)
    uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    return q;
#else
    return static_cast<uint64_t>(((static_cast<unsigned __int128>(hi) << 64) | lo) / d);
#endif
}
// sqrt(v) for v >= 0, without the errno path of std::sqrt.
inline double sqrt_estimate(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
#else
    return __builtin_sqrt(v);
#endif
}
}  // namespace fixed_detail

// (a * 2^32) / b truncated toward zero, truncated to 64 bits. b must not be 0.
// The exact quotient is taken from magnitudes with one 64-bit division where
// it fits in 64 bits (always, in the physics), else from a 128-bit division.
constexpr Fixed fixed_div(Fixed a, Fixed b) {
    const bool negative = (a.raw < 0) != (b.raw < 0);
    const uint64_t na = fixed_detail::magnitude(a.raw);
    const uint64_t nb = fixed_detail::magnitude(b.raw);
    const uint64_t hi = na >> 32;
    const uint64_t lo = na << 32;
    if (hi < nb && !std::is_constant_evaluated()) {
        return Fixed{fixed_detail::with_sign(fixed_detail::div_128_by_64(hi, lo, nb), negative)};
    }
    __int128 n = static_cast<__int128>(a.raw) * (static_cast<__int128>(1) << 32);
    __int128 q = n / b.raw;
    return Fixed{static_cast<int64_t>(static_cast<unsigned __int128>(q))};
}

// fixed_div(ONE, d): 2^64 / d truncated toward zero, truncated to 64 bits, for
// d != 0. 2^64 / |d| is (2^64 - 1) / |d|, plus one when |d| divides 2^64
// (then the remainder of 2^64 - 1 is |d| - 1); |d| = 1 wraps to 0.
constexpr Fixed fixed_recip(Fixed d) {
    const uint64_t nd = fixed_detail::magnitude(d.raw);
    uint64_t q = UINT64_MAX / nd;
    if (UINT64_MAX % nd == nd - 1) q += 1;
    return Fixed{fixed_detail::with_sign(q, d.raw < 0)};
}

// The reference loop of fixed_sqrt below, also its route for x >= 2^62.
Fixed fixed_sqrt_reference(uint64_t x);

// Bitwise square root of an unsigned raw sum of squares (48 rounds, then >> 16).
// Below 2^62 this is floor(sqrt(x * 2^32)); above, the loop's own overflowing
// result is the defined one.
//
// Below 2^62 the loop never loses a bit (see fixed.cpp), so the result is the
// integer square root s of n = x * 2^32 < 2^94. A double square root gives an
// estimate within one unit of s (two roundings of 2^-53 each on a value below
// 2^47), and the integer correction on the exact remainder n - s^2 then fixes
// every bit: the estimate only decides how many correction rounds run, never
// the result, so no rounding of the double can reach the simulation.
inline Fixed fixed_sqrt(uint64_t x) {
    if (x >= (uint64_t{1} << 62)) [[unlikely]] return fixed_sqrt_reference(x);
    // The estimate is below 2^47, so the conversion goes through int64_t.
    uint64_t s = static_cast<uint64_t>(
        static_cast<int64_t>(fixed_detail::sqrt_estimate(static_cast<double>(static_cast<int64_t>(x))) * 65536.0));
    // |n - s^2| < 2^49 for an estimate a few units off, so the low 64 bits
    // taken as signed are the remainder itself.
    int64_t rem = static_cast<int64_t>((x << 32) - s * s);
    while (rem < 0) {
        rem += static_cast<int64_t>(2 * s - 1);  // (s-1)^2 = s^2 - 2s + 1
        --s;
    }
    while (rem > static_cast<int64_t>(2 * s)) {  // (s+1)^2 <= n
        rem -= static_cast<int64_t>(2 * s + 1);
        ++s;
    }
    return Fixed{static_cast<int64_t>(s)};
}

Fixed fixed_sin(Fixed angle);
Fixed fixed_cos(Fixed angle);
// Both at once from one quadrant reduction; the same bits as the two calls.
void fixed_sincos(Fixed angle, Fixed* sin_out, Fixed* cos_out);

// Bit-level conversion: x * 2^32 truncated toward zero for |x| < 2^31.
Fixed fixed_from_double(double x);
bool fixed_in_range(double x);  // |x| < 2^31 (biased exponent below 1054)
constexpr double fixed_to_double(Fixed f) { return static_cast<double>(f.raw) * (1.0 / 4294967296.0); }

// Dot and cross products as sums of separately floored products.
constexpr Fixed vec2_dot(FixedVec2 a, FixedVec2 b) { return fixed_mul(a.x, b.x) + fixed_mul(a.y, b.y); }
constexpr Fixed vec2_cross(FixedVec2 a, FixedVec2 b) { return fixed_mul(a.x, b.y) - fixed_mul(a.y, b.x); }
constexpr FixedVec2 operator+(FixedVec2 a, FixedVec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr FixedVec2 operator-(FixedVec2 a, FixedVec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr FixedVec2 operator-(FixedVec2 a) { return {-a.x, -a.y}; }
constexpr FixedVec2 vec2_scale(FixedVec2 v, Fixed s) { return {fixed_mul(v.x, s), fixed_mul(v.y, s)}; }

Fixed vec2_length(FixedVec2 v);
FixedVec2 vec2_normalize(FixedVec2 v);
FixedVec2 vec2_rotate(FixedVec2 v, Fixed angle);
FixedVec2 vec2_from_doubles(double x, double y);
