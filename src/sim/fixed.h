// Fixed: signed 64-bit fixed point, value raw / 2^32. Every operation here is
// defined bit for bit, because a replay reproduces a run only when every
// machine computes the same bits. Products and quotients are exact 128-bit.
#pragma once
#include <compare>
#include <cstdint>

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
constexpr Fixed FIXED_ONE{4294967296};
constexpr Fixed FIXED_HALF{2147483648};
constexpr Fixed FIXED_PI{13493037704};
constexpr Fixed FIXED_TWO_PI{26986075409};
constexpr Fixed FIXED_HALF_PI{6746518852};
constexpr Fixed FIXED_TWO_OVER_PI{2734261102};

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

// (a * 2^32) / b truncated toward zero, truncated to 64 bits. b must not be 0.
constexpr Fixed fixed_div(Fixed a, Fixed b) {
    __int128 n = static_cast<__int128>(a.raw) * (static_cast<__int128>(1) << 32);
    __int128 q = n / b.raw;
    return Fixed{static_cast<int64_t>(static_cast<unsigned __int128>(q))};
}

constexpr Fixed fixed_recip(Fixed d) { return fixed_div(FIXED_ONE, d); }

// Bitwise square root of an unsigned raw sum of squares (48 rounds, then >> 16).
// Below 2^62 this is floor(sqrt(x * 2^32)); above, the loop's own overflowing
// result is the defined one.
Fixed fixed_sqrt(uint64_t x);
// The reference loop, kept for tests of any faster form of fixed_sqrt.
Fixed fixed_sqrt_reference(uint64_t x);

Fixed fixed_sin(Fixed angle);
Fixed fixed_cos(Fixed angle);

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
