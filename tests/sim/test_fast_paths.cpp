// The shortcuts of the simulation's hot paths against the plain evaluations
// they replace, over millions of inputs including the extremes. Each shortcut
// must give the same bits for every input, not just for the ones a ride
// happens to reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "level_fixtures.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/contact.h"
#include "base/fixed.h"

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Raw values from every bit length, both signs, and the extremes.
struct RawSource {
    std::mt19937_64 rng;
    explicit RawSource(uint64_t seed) : rng(seed) {}
    int64_t operator()() {
        const uint64_t r = rng();
        switch (r & 7) {
            case 0: {
                const int64_t edges[] = {0, 1, -1, kMin, kMax, kMin + 1, kMax - 1, int64_t{1} << 32, -(int64_t{1} << 32)};
                return edges[(r >> 3) % 9];
            }
            case 1: return static_cast<int64_t>(rng());
            default: {
                const int64_t v = static_cast<int64_t>(rng() >> (r >> 58));
                return (r & 8) ? v : static_cast<int64_t>(0 - static_cast<uint64_t>(v));
            }
        }
    }
};

// fixed_mul by a whole number k of ONEs is the wrapping integer multiple a * k
// (the bike step uses this for its +-ONE, gravity and head force factors).
TEST(FastPaths, MulByWholeNumberIsTheIntegerMultiple) {
    RawSource raw(1);
    std::mt19937_64 rng(2);
    const int64_t used[] = {1, -1, 10, -10, 200, 3000, 50000, 0};
    for (int i = 0; i < 2000000; ++i) {
        const int64_t a = raw();
        int64_t k = used[i % 8];
        if (i % 3 == 0) k = static_cast<int64_t>(rng() % 0xFFFFFFFFu) - 0x7FFFFFFF;  // any |k| < 2^31
        const Fixed whole{static_cast<int64_t>(static_cast<uint64_t>(k) << 32)};
        const int64_t want = static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(k));
        ASSERT_EQ(fixed_mul(fixed_raw(a), whole).raw, want) << a << " * " << k;
        ASSERT_EQ(fixed_mul(whole, fixed_raw(a)).raw, want) << k << " * " << a;
    }
}

// fixed_sincos remembers its last angle: repeats, alternations and a first
// call on a fresh thread must all give the bits of the separate functions.
TEST(FastPaths, SinCosRepeatsGiveTheSameBits) {
    auto check_sequence = [](uint64_t seed, int64_t first) {
        RawSource raw(seed);
        std::mt19937_64 rng(seed + 1);
        int64_t prev = first, before = first;
        for (int i = 0; i < 400000; ++i) {
            int64_t a = i == 0 ? first : raw();
            const uint64_t pick = rng() % 4;
            if (i > 0 && pick == 0) a = prev;
            if (i > 0 && pick == 1) a = before;
            Fixed s, c;
            fixed_sincos(fixed_raw(a), &s, &c);
            ASSERT_EQ(s.raw, fixed_sin(fixed_raw(a)).raw) << a;
            ASSERT_EQ(c.raw, fixed_cos(fixed_raw(a)).raw) << a;
            before = prev;
            prev = a;
        }
    };
    // Fresh threads start from the remembered angle 0 and from another one.
    std::thread t0([&] { check_sequence(3, 0); });
    std::thread t1([&] { check_sequence(4, 12345); });
    t0.join();
    t1.join();
    check_sequence(5, FIXED_PI.raw);
}

// The cell lookup divides by a cell size that is always CELL_SIZE, a power of
// two, and takes the shift for it; any other size still divides.
TEST(FastPaths, CellLookupMatchesTheUnsignedDivision) {
    LoadedFixture fx(Fixture::hilly);
    ASSERT_EQ(fx.result, 0);
    auto expected = [](const LevelCollision& c, FixedVec2 p) -> const CollisionCell* {
        if (!c.grid || c.cell_size.raw == 0) return nullptr;
        const uint64_t size = static_cast<uint64_t>(c.cell_size.raw);
        const uint64_t col = static_cast<uint64_t>((p.x - c.min_x).raw) / size;
        const uint64_t row = static_cast<uint64_t>((p.y - c.min_y).raw) / size;
        if (col >= c.grid->cols || row >= c.grid->rows) return nullptr;
        return &c.grid->cells[row * c.grid->cols + col];
    };
    LevelCollision odd = fx.collision;  // shares the grid; never released
    odd.cell_size = fixed_raw(3 * FIXED_ONE.raw + 7);
    LevelCollision none = fx.collision;
    none.cell_size = FIXED_ZERO;

    RawSource raw(6);
    std::mt19937_64 rng(7);
    const LevelCollision& c = fx.collision;
    int inside = 0;
    for (int i = 0; i < 2000000; ++i) {
        FixedVec2 p;
        if (i % 2 == 0) {
            // Near the grid: whole cells from the lower bound, one raw unit either side.
            const int64_t m = static_cast<int64_t>(rng() % 200) - 20, l = static_cast<int64_t>(rng() % 40) - 5;
            const int64_t jx = static_cast<int64_t>(rng() % 3) - 1, jy = static_cast<int64_t>(rng() % 3) - 1;
            p = {c.min_x + fixed_raw(m * CELL_SIZE.raw + jx), c.min_y + fixed_raw(l * CELL_SIZE.raw + jy)};
            if (i % 4 == 0) p = {c.min_x + fixed_raw(static_cast<int64_t>(rng() % (400 * CELL_SIZE.raw))) - fixed_raw(8 * CELL_SIZE.raw),
                                 c.min_y + fixed_raw(static_cast<int64_t>(rng() % (80 * CELL_SIZE.raw))) - fixed_raw(8 * CELL_SIZE.raw)};
        } else {
            p = {fixed_raw(raw()), fixed_raw(raw())};
        }
        const CollisionCell* got = collision_cell_at(c, p);
        ASSERT_EQ(got, expected(c, p)) << p.x.raw << ", " << p.y.raw;
        ASSERT_EQ(collision_cell_at(odd, p), expected(odd, p)) << p.x.raw << ", " << p.y.raw;
        ASSERT_EQ(collision_cell_at(none, p), nullptr);
        inside += got != nullptr;
    }
    EXPECT_GT(inside, 300000);
}

// ---- The wheel contact code as plainly written: every length measured anew ----

namespace plain {

Fixed mul(Fixed a, Fixed b) { return fixed_mul(a, b); }
Fixed length_of(FixedVec2 d) { return fixed_sqrt(static_cast<uint64_t>((mul(d.x, d.x) + mul(d.y, d.y)).raw)); }
Fixed recip_or_one(Fixed len) { return fixed_recip(len.raw == 0 ? fixed_raw(1) : len); }
constexpr Fixed kPushOutRadius = WHEEL_RADIUS - SKIN;

void push_out(RigidBody* w, FixedVec2 q) {
    const FixedVec2 d{w->x - q.x, w->y - q.y};
    const Fixed len = length_of(d);
    if (len < kPushOutRadius) {
        const Fixed inv = recip_or_one(len);
        const FixedVec2 n{mul(d.x, inv), mul(d.y, inv)};
        const Fixed p = kPushOutRadius - len;
        w->x += mul(n.x, p);
        w->y += mul(n.y, p);
    }
}

bool pivot(const RigidBody& w, FixedVec2 p, FixedVec2 q, const BodyForces* f) {
    const FixedVec2 d{w.x - p.x, w.y - p.y};
    const Fixed inv = recip_or_one(length_of(d));
    const FixedVec2 t{-mul(inv, d.y), mul(d.x, inv)};
    const FixedVec2 e{q.x - p.x, q.y - p.y};
    const Fixed k = mul(t.x, e.x) + mul(t.y, e.y);
    const Fixed turning = f ? mul(-d.y, f->fx) + f->torque + mul(d.x, f->fy) : mul(-d.y, w.vx) + w.omega + mul(d.x, w.vy);
    return mul(k, turning) < FIXED_ZERO;
}

bool normal_holds(RigidBody* w, FixedVec2 q, const BodyForces& f) {
    const FixedVec2 d{w->x - q.x, w->y - q.y};
    const Fixed inv = recip_or_one(length_of(d));
    const FixedVec2 n{mul(d.x, inv), mul(d.y, inv)};
    const Fixed vn = mul(n.y, w->vy) + mul(n.x, w->vx);
    const Fixed fn = mul(n.y, f.fy) + mul(n.x, f.fx);
    if (vn < SEPARATION_SPEED || fn <= FIXED_ZERO) {
        w->vx -= mul(n.x, vn);
        w->vy -= mul(n.y, vn);
        return true;
    }
    return false;
}

bool both_hold(RigidBody* w, WheelContact* c, const BodyForces& f) {
    if (mul(w->vy, w->vy) + mul(w->vx, w->vx) <= SLOW_SPEED_SQ) {
        if (pivot(*w, c->c2, c->c1, &f)) {
            c->c1 = c->c2;
            return false;
        }
        if (pivot(*w, c->c1, c->c2, &f)) return false;
        return normal_holds(w, c->c2, f);
    }
    bool single = false;
    if (pivot(*w, c->c2, c->c1, nullptr)) {
        c->c1 = c->c2;
        single = true;
    }
    if (pivot(*w, c->c1, c->c2, nullptr)) return false;
    if (single) return false;
    return normal_holds(w, c->c2, f);
}

void wheel_contact(RigidBody* w, WheelContact* c, const BodyForces& f, const LevelCollision& collision) {
    const CircleHits hits = collision_query_circle(collision, {w->x, w->y}, WHEEL_RADIUS, WHEEL_RADIUS_SQ);
    c->count = hits.count;
    c->c1 = hits.p1;
    c->c2 = hits.p2;
    if (c->count == 0) return;
    push_out(w, c->c1);
    if (c->count == 2) {
        push_out(w, c->c2);
        if (!both_hold(w, c, f)) c->count = 1;
    }
    if (!normal_holds(w, c->c1, f)) {
        if (c->count == 2) {
            c->c1 = c->c2;
            c->count = 1;
        } else {
            c->count = 0;
        }
    }
}

void integrate_wheel(RigidBody* wheel, const WheelContact& c, const BodyForces& forces, Fixed f) {
    RigidBody& w = *wheel;
    if (c.count == 2) {
        w.vx = w.vy = w.omega = FIXED_ZERO;
        return;
    }
    if (c.count == 0) {
        integrate_body(wheel, forces, f, WHEEL_INV_MASS, WHEEL_INV_INERTIA);
        return;
    }
    const FixedVec2 d{w.x - c.c1.x, w.y - c.c1.y};
    const Fixed d2 = mul(d.y, d.y) + mul(d.x, d.x);
    const Fixed inv = recip_or_one(fixed_sqrt(static_cast<uint64_t>(d2.raw)));
    const FixedVec2 t{-mul(inv, d.y), mul(d.x, inv)};
    const Fixed vt = mul(t.x, w.vx) + mul(t.y, w.vy);
    const Fixed ft = mul(t.x, forces.fx) + mul(t.y, forces.fy);
    const Fixed tau = mul(ft, WHEEL_RADIUS) + forces.torque;
    Fixed j = mul(mul(f, WHEEL_MASS), d2) + mul(f, WHEEL_INERTIA);
    if (j.raw == 0) j = fixed_raw(1);
    const Fixed alpha = fixed_div(tau, j);
    const Fixed omega = mul(vt, WHEEL_INV_RADIUS) + mul(alpha, DT);
    const Fixed v = mul(WHEEL_RADIUS, omega);
    w.vx = mul(v, t.x);
    w.vy = mul(v, t.y);
    w.omega = omega;
    w.x += mul(w.vx, DT);
    w.y += mul(w.vy, DT);
    w.angle += mul(omega, DT);
}

}  // namespace plain

bool same(const RigidBody& a, const RigidBody& b) {
    return a.x == b.x && a.y == b.y && a.angle == b.angle && a.vx == b.vx && a.vy == b.vy && a.omega == b.omega;
}

// Wheels thrown at the ground of every fixture from all sides, at all speeds,
// around corners (two contacts) and exactly on points: the contact code with
// its length memo gives the plain evaluation's bits, including when a contact
// record is reused with a memo left over from another wheel.
TEST(FastPaths, WheelContactMatchesThePlainEvaluation) {
    std::mt19937_64 rng(8);
    int counts[3] = {};
    WheelContact reused;
    for (Fixture which : {Fixture::hilly, Fixture::tiny, Fixture::flat}) {
        LoadedFixture fx(which);
        ASSERT_EQ(fx.result, 0);
        const LevelCollision& c = fx.collision;
        auto offset = [&](int bits) { return fixed_raw(static_cast<int64_t>(rng() % (uint64_t{1} << bits)) - (int64_t{1} << (bits - 1))); };
        for (int i = 0; i < 120000; ++i) {
            const Segment& s = c.segments[rng() % c.segment_count];
            // A point on the segment or at one of its ends, then a wheel near it.
            FixedVec2 q = (rng() & 1) ? s.p1 : FixedVec2{s.p1.x + fixed_mul(s.dir.x, fixed_mul(s.length, fixed_raw(static_cast<int64_t>(rng() >> 32)))),
                                                             s.p1.y + fixed_mul(s.dir.y, fixed_mul(s.length, fixed_raw(static_cast<int64_t>(rng() >> 32))))};
            RigidBody w{};
            w.x = q.x + offset(32);
            w.y = q.y + offset(32);
            if (i % 17 == 0) w.x = q.x;  // straight above or below a point
            const int vbits = 20 + static_cast<int>(rng() % 20);
            w.vx = offset(vbits);
            w.vy = offset(vbits);
            w.omega = offset(vbits + 3);
            w.angle = offset(36);
            const int fbits = 28 + static_cast<int>(rng() % 14);
            const BodyForces f{offset(fbits), offset(fbits), offset(fbits)};
            const Fixed factor = FIXED_ONE + offset(21);

            RigidBody want = w, got = w;
            WheelContact want_c;
            plain::wheel_contact(&want, &want_c, f, c);
            WheelContact fresh;
            WheelContact& got_c = (i & 1) ? reused : fresh;
            wheel_contact(&got, &got_c, f, c);
            ASSERT_TRUE(same(want, got)) << i;
            ASSERT_EQ(want_c.count, got_c.count) << i;
            if (want_c.count > 0) {
                ASSERT_EQ(want_c.c1, got_c.c1) << i;
            }
            if (want_c.count > 1) {
                ASSERT_EQ(want_c.c2, got_c.c2) << i;
            }
            ++counts[want_c.count];

            plain::integrate_wheel(&want, want_c, f, factor);
            integrate_wheel(&got, got_c, f, factor);
            ASSERT_TRUE(same(want, got)) << i;
            // The integration also runs on a wheel moved after the contact tests.
            got.x += fixed_raw(static_cast<int64_t>(rng() % 5) - 2);
            want = got;
            plain::integrate_wheel(&want, want_c, f, factor);
            integrate_wheel(&got, got_c, f, factor);
            ASSERT_TRUE(same(want, got)) << i;
        }
    }
    EXPECT_GT(counts[0], 10000);
    EXPECT_GT(counts[1], 60000);
    EXPECT_GT(counts[2], 1000);
}

}  // namespace
