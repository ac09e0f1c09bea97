// Fixed-point arithmetic: every operation is pinned to exact raw results,
// because replays depend on each bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "base/fixed.h"

namespace {

struct MulCase {
    int64_t a, b, want;
};

TEST(Fixed, MulFloorsAndTruncates) {
    const MulCase cases[] = {
        {-1, 1, -1},                                   // floor of -2^-32
        {1, 1, 0},
        {FIXED_ONE.raw, 12345, 12345},
        {FIXED_ONE.raw, -98765, -98765},
        {FIXED_HALF.raw, 3, 1},
        {FIXED_HALF.raw, -3, -2},
        {3 * FIXED_ONE.raw, -5 * FIXED_ONE.raw, -15 * FIXED_ONE.raw},
        // 2^40 * 2^40 / 2^32 = 2^48
        {int64_t{1} << 40, int64_t{1} << 40, int64_t{1} << 48},
        // product beyond 64 bits after the shift: truncated to the low 64 bits
        {int64_t{1} << 62, int64_t{1} << 40, 0},
        {std::numeric_limits<int64_t>::min(), FIXED_ONE.raw, std::numeric_limits<int64_t>::min()},
    };
    for (const MulCase& c : cases) {
        EXPECT_EQ(fixed_mul(fixed_raw(c.a), fixed_raw(c.b)).raw, c.want) << c.a << " * " << c.b;
    }
    std::mt19937_64 rng(7);
    for (int i = 0; i < 1000; ++i) {
        const Fixed x = fixed_raw(static_cast<int64_t>(rng()));
        EXPECT_EQ(fixed_mul(FIXED_ONE, x), x);
        EXPECT_EQ(fixed_mul(x, FIXED_ONE), x);
    }
}

TEST(Fixed, DivTruncatesTowardZero) {
    const MulCase cases[] = {
        {-3, 2 * FIXED_ONE.raw, -1},
        {3, 2 * FIXED_ONE.raw, 1},
        {FIXED_ONE.raw, 3 * FIXED_ONE.raw, 1431655765},
        {-FIXED_ONE.raw, 3 * FIXED_ONE.raw, -1431655765},
        {7 * FIXED_ONE.raw, -2 * FIXED_ONE.raw, -(7 * FIXED_ONE.raw / 2)},
        {FIXED_ONE.raw, 1, 0},  // 2^64 truncated to 64 bits
        {FIXED_ONE.raw, 2, int64_t{1} << 63 /* wraps to INT64_MIN */},
    };
    for (const MulCase& c : cases) {
        EXPECT_EQ(fixed_div(fixed_raw(c.a), fixed_raw(c.b)).raw, c.want) << c.a << " / " << c.b;
    }
    EXPECT_EQ(fixed_recip(fixed_raw(4 * FIXED_ONE.raw)).raw, FIXED_ONE.raw / 4);
    EXPECT_EQ(fixed_recip(fixed_raw(3)).raw, static_cast<int64_t>(UINT64_MAX / 3));
}

// The defining 128-bit quotient, for checking the division shortcuts.
int64_t div_reference(int64_t a, int64_t b) {
    const __int128 q = (static_cast<__int128>(a) * (static_cast<__int128>(1) << 32)) / b;
    return static_cast<int64_t>(static_cast<unsigned __int128>(q));
}

TEST(Fixed, DivAndRecipMatchTheWideQuotient) {
    std::mt19937_64 rng(99);
    auto check = [](int64_t a, int64_t b) {
        ASSERT_EQ(fixed_div(fixed_raw(a), fixed_raw(b)).raw, div_reference(a, b)) << a << " / " << b;
        if (a == FIXED_ONE.raw) {
            ASSERT_EQ(fixed_recip(fixed_raw(b)).raw, div_reference(a, b)) << "1 / " << b;
        }
    };
    const int64_t edges[] = {1, -1, 2, -2, 3, int64_t{1} << 31, -(int64_t{1} << 31), (int64_t{1} << 32) - 1,
                             int64_t{1} << 32, int64_t{1} << 33, std::numeric_limits<int64_t>::max(),
                             std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min() + 1};
    for (int64_t a : edges) {
        for (int64_t b : edges) check(a, b);
        check(FIXED_ONE.raw, a);
    }
    for (int i = 0; i < 300000; ++i) {
        const int64_t a = static_cast<int64_t>(rng()) >> (rng() % 64);
        int64_t b = static_cast<int64_t>(rng()) >> (rng() % 64);
        if (b == 0) b = 1;
        check(a, b);
        check(FIXED_ONE.raw, b);
    }
    // Powers of two divide 2^64 exactly.
    for (int k = 0; k < 63; ++k) {
        check(FIXED_ONE.raw, int64_t{1} << k);
        check(FIXED_ONE.raw, -(int64_t{1} << k));
    }
}

TEST(Fixed, AdditionWraps) {
    const Fixed max = fixed_raw(std::numeric_limits<int64_t>::max());
    EXPECT_EQ((max + fixed_raw(1)).raw, std::numeric_limits<int64_t>::min());
    EXPECT_EQ((-fixed_raw(std::numeric_limits<int64_t>::min())).raw, std::numeric_limits<int64_t>::min());
    EXPECT_EQ((fixed_raw(std::numeric_limits<int64_t>::min()) - fixed_raw(1)), max);
}

TEST(Fixed, Constants) {
    EXPECT_EQ(FIXED_ONE.raw, 0x100000000);
    EXPECT_EQ(FIXED_HALF.raw, 0x80000000);
    EXPECT_EQ(FIXED_PI.raw, 0x3243F6A88);
    EXPECT_EQ(FIXED_TWO_PI.raw, 0x6487ED511);
    EXPECT_EQ(FIXED_HALF_PI.raw, 0x1921FB544);
    EXPECT_EQ(FIXED_TWO_OVER_PI.raw, 0xA2F9836E);
    EXPECT_EQ(fixed_int(-2).raw, -2 * FIXED_ONE.raw);
}

struct SqrtCase {
    uint64_t x;
    int64_t want;
};

TEST(Fixed, SqrtValues) {
    const SqrtCase cases[] = {
        {0, 0},
        {1, 65536},
        {2, 92681},
        {uint64_t{FIXED_ONE.raw}, FIXED_ONE.raw},
        {uint64_t{2 * FIXED_ONE.raw}, 6074000999},
        {uint64_t{4 * FIXED_ONE.raw}, 2 * FIXED_ONE.raw},
        {uint64_t{FIXED_ONE.raw} / 4, FIXED_HALF.raw},
        {(uint64_t{1} << 62) - 1, 140737488355327},  // floor(sqrt(2^94 - 2^32))
    };
    for (const SqrtCase& c : cases) {
        EXPECT_EQ(fixed_sqrt(c.x).raw, c.want) << c.x;
        EXPECT_EQ(fixed_sqrt_reference(c.x).raw, c.want) << c.x;
    }
}

// Below 2^62 the loop is the exact floor(sqrt(x * 2^32)); check that property
// of the reference itself on values around perfect squares.
TEST(Fixed, SqrtReferenceIsExactFloorBelowTwoTo62) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t x = rng() >> (2 + rng() % 62);
        const uint64_t s = static_cast<uint64_t>(fixed_sqrt_reference(x).raw);
        const unsigned __int128 n = static_cast<unsigned __int128>(x) << 32;
        ASSERT_LE(static_cast<unsigned __int128>(s) * s, n) << x;
        ASSERT_GT(static_cast<unsigned __int128>(s + 1) * (s + 1), n) << x;
    }
}

// The fast square root must give the loop's bits for every input. Inputs are
// drawn from every bit length, around every power of two, around the values
// where the root steps (s^2 / 2^32 for random s), and across [2^62, 2^64)
// where the loop's overflowing result is the defined one.
TEST(Fixed, SqrtMatchesReferenceEverywhere) {
    auto check = [](uint64_t x) {
        ASSERT_EQ(fixed_sqrt(x).raw, fixed_sqrt_reference(x).raw) << "x = " << x;
    };
    for (uint64_t x = 0; x < 70000; ++x) check(x);
    for (int b = 0; b < 64; ++b) {
        const uint64_t p = uint64_t{1} << b;
        for (uint64_t d = 0; d < 64; ++d) {
            check(p + d);
            check(p - d);
        }
    }
    for (uint64_t d = 0; d < 100000; ++d) {
        check((uint64_t{1} << 62) - d);
        check((uint64_t{1} << 62) + d);
        check(UINT64_MAX - d);
    }
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 2000000; ++i) {
        const uint64_t r = rng();
        check(r >> (r & 63));
        check(r);
    }
    // Where floor(sqrt(x * 2^32)) steps: x = ceil(s^2 / 2^32) and one below.
    for (int i = 0; i < 500000; ++i) {
        const uint64_t s = rng() >> (17 + rng() % 47);
        const unsigned __int128 sq = static_cast<unsigned __int128>(s) * s;
        const uint64_t x = static_cast<uint64_t>((sq + 0xFFFFFFFF) >> 32);
        check(x);
        check(x - 1);
        check(x + 1);
    }
}

struct TrigCase {
    int64_t angle;
    int64_t sin, cos;
};

TEST(Fixed, SinCosPinned) {
    EXPECT_EQ(fixed_cos(FIXED_ZERO), FIXED_ONE);
    EXPECT_EQ(fixed_sin(FIXED_ZERO), FIXED_ZERO);
    // Within a few units of 2^-32 of the true values over a few turns (far
    // out, the rounding of HALF_PI times the quarter-turn count adds up).
    for (int64_t i = -4000; i <= 4000; ++i) {
        const Fixed a = fixed_raw(i * 8600000);
        const double ad = fixed_to_double(a);
        EXPECT_NEAR(fixed_to_double(fixed_sin(a)), std::sin(ad), 2e-9) << ad;
        EXPECT_NEAR(fixed_to_double(fixed_cos(a)), std::cos(ad), 2e-9) << ad;
    }
}

TEST(Fixed, SinCosQuadrantsExact) {
    // Raw results pinned once; any change to the reduction or the series shows.
    const TrigCase cases[] = {
        {0, 0, 4294967296},
        {FIXED_HALF_PI.raw, 4294967296, 0},
        {FIXED_PI.raw, 0, -4294967296},
        {-FIXED_PI.raw, 0, -4294967296},
        {FIXED_TWO_PI.raw, 1, 4294967296},
        {-FIXED_HALF_PI.raw, -4294967296, 0},
        {FIXED_ONE.raw, 3614090361, 2320580733},
        {-3 * FIXED_ONE.raw, -606105820, -4251985397},
        {FIXED_HALF.raw, 2059117010, 3769188403},
        {5 * FIXED_ONE.raw, -4118548400, 1218319811},
        {1000 * FIXED_ONE.raw, 3551420678, 2415399603},
        {-(int64_t{1} << 62), 2508787829, 3486076261},  // the reduction wraps
    };
    for (const TrigCase& c : cases) {
        EXPECT_EQ(fixed_sin(fixed_raw(c.angle)).raw, c.sin) << c.angle;
        EXPECT_EQ(fixed_cos(fixed_raw(c.angle)).raw, c.cos) << c.angle;
    }
}

TEST(Fixed, SinCosTogetherMatchSeparately) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 100000; ++i) {
        const Fixed a = fixed_raw(static_cast<int64_t>(rng()) >> (rng() % 64));
        Fixed s, c;
        fixed_sincos(a, &s, &c);
        ASSERT_EQ(s, fixed_sin(a)) << a.raw;
        ASSERT_EQ(c, fixed_cos(a)) << a.raw;
    }
}

struct DoubleCase {
    double x;
    int64_t want;
};

TEST(Fixed, FromDouble) {
    const DoubleCase cases[] = {
        {-0.5, -FIXED_HALF.raw},
        {1.0, FIXED_ONE.raw},
        {std::nan(""), 0},
        {1e30, 0},
        {std::ldexp(1.0, -40), 0},
        {std::ldexp(1.0, -32), 1},
        {-std::ldexp(1.0, -32), -1},
        {0.0, 0},
        {-0.0, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::denorm_min(), 0},
        {1.5e-10, 0},                      // below 2^-32: truncated to 0
        {3.0000001, 12884901888 + 429},  // truncated toward zero
        {-3.0000001, -(12884901888 + 429)},
        {2147483647.0, 2147483647LL << 32},
        // beyond the range: the shift is taken modulo 64 and bits are lost
        {std::ldexp(1.0, 31), std::numeric_limits<int64_t>::min()},
        {std::ldexp(1.0, 32), 0},
        // e = 1106, the largest converted exponent: only the fraction's lowest bit survives
        {std::ldexp(1.0, 83) + std::ldexp(1.0, 31), std::numeric_limits<int64_t>::min()},
        {std::ldexp(1.0, 84) + std::ldexp(1.0, 32), 0},  // e = 1107: out of the converted range
    };
    for (const DoubleCase& c : cases) {
        EXPECT_EQ(fixed_from_double(c.x).raw, c.want) << c.x;
    }
    EXPECT_EQ(vec2_from_doubles(1.0, -0.5), (FixedVec2{FIXED_ONE, -FIXED_HALF}));
}

TEST(Fixed, InRange) {
    EXPECT_TRUE(fixed_in_range(2147483647.0));
    EXPECT_FALSE(fixed_in_range(2147483648.0));
    EXPECT_TRUE(fixed_in_range(-2147483647.5));
    EXPECT_FALSE(fixed_in_range(-2147483648.0));
    EXPECT_TRUE(fixed_in_range(0.0));
    EXPECT_TRUE(fixed_in_range(std::numeric_limits<double>::denorm_min()));
    EXPECT_FALSE(fixed_in_range(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(fixed_in_range(std::nan("")));
}

TEST(Fixed, Vec2) {
    EXPECT_EQ(vec2_length({fixed_int(3), fixed_int(4)}), fixed_int(5));
    // Zero length (also when the squares floor to 0) gives the zero vector.
    EXPECT_EQ(vec2_normalize({FIXED_ZERO, FIXED_ZERO}), (FixedVec2{FIXED_ZERO, FIXED_ZERO}));
    EXPECT_EQ(vec2_normalize({fixed_raw(3), fixed_raw(-5)}), (FixedVec2{FIXED_ZERO, FIXED_ZERO}));
    const FixedVec2 n = vec2_normalize({fixed_int(3), fixed_int(4)});
    EXPECT_EQ(n.x.raw, fixed_mul(fixed_int(3), fixed_recip(fixed_int(5))).raw);
    EXPECT_EQ(n.y.raw, fixed_mul(fixed_int(4), fixed_recip(fixed_int(5))).raw);
    const FixedVec2 r = vec2_rotate({FIXED_ONE, FIXED_ZERO}, FIXED_HALF_PI);
    EXPECT_EQ(r, (FixedVec2{FIXED_ZERO, FIXED_ONE}));
    const FixedVec2 a{fixed_int(2), fixed_int(3)}, b{fixed_int(5), fixed_int(-7)};
    EXPECT_EQ(vec2_dot(a, b), fixed_int(-11));
    EXPECT_EQ(vec2_cross(a, b), fixed_int(-29));
}

}  // namespace
