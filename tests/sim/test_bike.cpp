// The bike step, wheel contacts, end-of-step checks and the dstate record.
// Raw results are pinned: a reordered product or a moved step shows here
// before it breaks a replay.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "level_fixtures.h"
#include "sim/bike.h"
#include "sim/bike_checks.h"
#include "sim/collision.h"
#include "sim/contact.h"
#include "sim/dstate.h"
#include "sim/level_file.h"

namespace {

FixedVec2 at(double x, double y) { return vec2_from_doubles(x, y); }

uint64_t fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}
constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

uint64_t state_hash(const BikeState& s) {
    uint8_t record[DSTATE_SIZE];
    dstate_write(s, record);
    return fnv1a(kFnvBasis, record, sizeof record);
}

// A level built in memory from polygons and objects (y up).
struct CustomLevel {
    LevelFile level;
    LevelCollision collision{};
    ErrorCode result = ERR_OK;
    CustomLevel(std::initializer_list<std::vector<FixedVec2>> polygons,
                std::initializer_list<LevelObject> objects) {
        result = level_init(&level);
        for (const auto& p : polygons) {
            if (result <= 0) result = level_add_polygon(&level, 0, p.data(), p.size());
        }
        for (const LevelObject& o : objects) {
            if (result <= 0) result = level_add_object(&level, o.pos, o.type, o.gravity);
        }
        if (result <= 0) result = level_validate(&level);
        if (result <= 0) result = collision_build(&collision, level, std::numeric_limits<int64_t>::max());
    }
    ~CustomLevel() {
        collision_release(&collision);
        level_free(&level);
    }
};

LevelObject object(FixedVec2 pos, uint8_t type, uint8_t gravity = 0) {
    LevelObject o;
    o.pos = pos;
    o.type = type;
    o.gravity = gravity;
    return o;
}

void run(BikeState* s, const LevelCollision& c, int steps, uint8_t keys, uint8_t seed = 0) {
    for (int i = 0; i < steps; ++i) bike_step(s, c, InputFrame{keys, seed}, 0);
}

// ---- Whole steps in the air (no geometry at all) ----

TEST(Bike, InitPlacesTheBikeOnTheStart) {
    LevelCollision empty{};  // no grid: nothing ever touches
    empty.start = at(3, -2);
    BikeState s;
    bike_init(&s, empty);
    EXPECT_EQ(s.flags, 0x64000004u);
    EXPECT_EQ(s.body.x.raw, at(3, 0).x.raw + 3650722202);
    EXPECT_EQ(s.body.y.raw, at(0, -2).y.raw + 2576980377);
    EXPECT_EQ(s.wheel_a.x, at(3, 0).x);
    EXPECT_EQ(s.wheel_b.x.raw, at(3, 0).x.raw + 7301444403);
    EXPECT_EQ(s.head.x, s.body.x);
    EXPECT_EQ(s.head.y.raw, at(0, -2).y.raw + 4466765987);
    EXPECT_EQ(s.last_volt_frame, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(s.last_turn_frame, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(s.last_apple_frame, -1);
    EXPECT_EQ(s.frame, 0);
}

TEST(Bike, FreeFallAcceleratesAllBodiesAlike) {
    LevelCollision empty{};
    BikeState s;
    bike_init(&s, empty);
    run(&s, empty, 200, 0);
    EXPECT_EQ(s.frame, 200);
    EXPECT_EQ(bike_run_state(s), RUN_RUNNING);
    // About 10 * DT of speed per step for each body.
    const double expected = -10 * fixed_to_double(DT) * 200;
    EXPECT_NEAR(fixed_to_double(s.body.vy), expected, 1e-3);
    EXPECT_NEAR(fixed_to_double(s.wheel_a.vy), expected, 1e-3);
    EXPECT_NEAR(fixed_to_double(s.wheel_b.vy), expected, 1e-3);
    EXPECT_EQ(s.body.vy.raw, -7504153764);
    EXPECT_EQ(s.wheel_a.vy.raw, -7504153774);
    EXPECT_EQ(s.wheel_b.vy.raw, -7504153793);
    EXPECT_EQ(s.body.y.raw, 1918142542);
    EXPECT_EQ(s.head.y.raw, 3807928916);
    EXPECT_EQ(s.rng, 3165781384u);
}

TEST(Bike, StepFactorFollowsTheSeed) {
    LevelCollision empty{};
    BikeState a, b, c;
    bike_init(&a, empty);
    b = a;
    c = a;
    bike_step(&a, empty, InputFrame{0, 5}, 0);
    EXPECT_EQ(a.rng, 5u * 0x01010101u * 214013u + 2531011u);
    run(&a, empty, 600, 0, 5);
    run(&b, empty, 601, 0, 5);
    run(&c, empty, 601, 0, 6);
    EXPECT_EQ(state_hash(a), state_hash(b));
    EXPECT_NE(state_hash(a), state_hash(c));
    // The seed is only read when frame is a multiple of 256.
    BikeState d, e;
    bike_init(&d, empty);
    e = d;
    bike_step(&d, empty, InputFrame{0, 9}, 0);
    bike_step(&e, empty, InputFrame{0, 9}, 0);
    bike_step(&d, empty, InputFrame{0, 1}, 0);
    bike_step(&e, empty, InputFrame{0, 100}, 0);
    EXPECT_EQ(state_hash(d), state_hash(e));
}

TEST(Bike, TurnTogglesOncePerPress) {
    LevelCollision empty{};
    BikeState s;
    bike_init(&s, empty);
    run(&s, empty, 3, 0);
    run(&s, empty, 10, KEY_TURN);  // held: one toggle, at frame 3
    EXPECT_TRUE(s.flags & FLAG_TURNED);
    EXPECT_EQ(s.last_turn_frame, 3);
    EXPECT_EQ((s.flags >> FLAG_SINCE_TURN_SHIFT) & 0x3FF, 9u);  // frame 12 - 3
    run(&s, empty, 1, 0);
    EXPECT_TRUE(s.flags & FLAG_TURNED);
    EXPECT_FALSE(s.flags & FLAG_TURN_HELD);
    run(&s, empty, 1, KEY_TURN);
    EXPECT_FALSE(s.flags & FLAG_TURNED);
    EXPECT_EQ(s.last_turn_frame, 14);
    EXPECT_EQ((s.flags >> FLAG_SINCE_TURN_SHIFT) & 0x3FF, 0u);
    run(&s, empty, 500, 0);
    EXPECT_EQ((s.flags >> FLAG_SINCE_TURN_SHIFT) & 0x3FF, 400u);  // stops counting at 400
}

double omega(const BikeState& s) { return fixed_to_double(s.body.omega); }

TEST(Bike, VoltSpinsAndIsUndoneAfter114Steps) {
    LevelCollision empty{};
    BikeState s;
    bike_init(&s, empty);
    run(&s, empty, 1, KEY_VOLT_CW);
    EXPECT_EQ(s.flags & (FLAG_VOLT_CW | FLAG_VOLT_CCW | FLAG_LAST_VOLT_CW | FLAG_VOLT_CW_PENDING),
              uint32_t{FLAG_VOLT_CW | FLAG_LAST_VOLT_CW | FLAG_VOLT_CW_PENDING});
    EXPECT_EQ(s.last_volt_frame, 0);
    EXPECT_EQ(s.volt_saved_cw, FIXED_ZERO);
    EXPECT_EQ(s.body.omega.raw, -51539607552);  // -12, then this step's small torque
    EXPECT_NE(s.head_vel.x, FIXED_ZERO);        // the head is thrown by the spin change
    // Held: ignored within 457 steps; the volt bits clear after the first step.
    run(&s, empty, 113, KEY_VOLT_CW);  // frames 1..113
    EXPECT_EQ(s.last_volt_frame, 0);
    EXPECT_FALSE(s.flags & FLAG_VOLT_CW);
    EXPECT_EQ((s.flags >> FLAG_SINCE_VOLT_SHIFT) & 0x3FF, 113u);
    run(&s, empty, 1, 0);  // frame 114: still pending (the wheels took some of the spin)
    EXPECT_TRUE(s.flags & FLAG_VOLT_CW_PENDING);
    EXPECT_LT(omega(s), -8);
    run(&s, empty, 1, 0);  // frame 115: min(0, w + 12) = 0
    EXPECT_FALSE(s.flags & FLAG_VOLT_CW_PENDING);
    EXPECT_NEAR(omega(s), 0.0, 0.01);
    EXPECT_EQ(s.body.omega.raw, 3005353);
    run(&s, empty, 342, KEY_VOLT_CW);  // frames 116..457: still locked out
    EXPECT_EQ(s.last_volt_frame, 0);
    EXPECT_EQ((s.flags >> FLAG_SINCE_VOLT_SHIFT) & 0x3FF, 457u);
    run(&s, empty, 1, KEY_VOLT_CW);  // frame 458
    EXPECT_EQ(s.last_volt_frame, 458);
    EXPECT_TRUE(s.flags & FLAG_VOLT_CW);
}

TEST(Bike, VoltUndoIsCappedAndHasADeadZone) {
    LevelCollision empty{};
    struct Case {
        int start_spin;
        uint8_t key;
        double saved, after_volt;
        double (*undo)(double w);  // the spin the undo leaves, from the spin before it
    };
    const Case cases[] = {
        // counter-clockwise from -1: max(-1, w - 12) = -1 lies in the dead zone
        {-1, KEY_VOLT_CCW, -1, 11, [](double) { return 0.0; }},
        // clockwise from +20: min(20, w + 12) - 3
        {20, KEY_VOLT_CW, 20, 8, [](double w) { return (w + 12 < 20 ? w + 12 : 20) - 3; }},
        // clockwise from +1: min(1, w + 12) = 1 is inside the dead zone
        {1, KEY_VOLT_CW, 1, -11, [](double) { return 0.0; }},
        // counter-clockwise from -30: max(-30, w - 12) + 3
        {-30, KEY_VOLT_CCW, -30, -18, [](double w) { return (w - 12 > -30 ? w - 12 : -30) + 3; }},
    };
    for (const Case& c : cases) {
        BikeState s;
        bike_init(&s, empty);
        s.body.omega = fixed_int(c.start_spin);
        run(&s, empty, 1, c.key);
        const Fixed saved = c.key == KEY_VOLT_CW ? s.volt_saved_cw : s.volt_saved_ccw;
        EXPECT_EQ(saved, fixed_int(c.start_spin)) << c.start_spin;
        EXPECT_NEAR(omega(s), c.after_volt, 1.0) << c.start_spin;  // the frame pulls the wheels along
        run(&s, empty, 114, 0);
        const double before = omega(s);
        run(&s, empty, 1, 0);  // frame 115
        EXPECT_NEAR(omega(s), c.undo(before), 0.01) << c.start_spin;
    }
}

TEST(Bike, BothVoltKeysCancelInTheirStep) {
    LevelCollision empty{};
    BikeState s;
    bike_init(&s, empty);
    const FixedVec2 head_vel = s.head_vel;
    run(&s, empty, 1, KEY_VOLT_CW | KEY_VOLT_CCW);
    EXPECT_EQ(s.flags & (FLAG_VOLT_CW | FLAG_VOLT_CCW | FLAG_LAST_VOLT_CW),
              uint32_t{FLAG_VOLT_CW | FLAG_VOLT_CCW});
    EXPECT_TRUE(s.flags & FLAG_VOLT_CW_PENDING);
    EXPECT_TRUE(s.flags & FLAG_VOLT_CCW_PENDING);
    EXPECT_EQ(s.body.omega, FIXED_ZERO);
    EXPECT_EQ(s.volt_saved_cw, FIXED_ZERO);
    EXPECT_EQ(s.volt_saved_ccw, fixed_int(-12));
    EXPECT_EQ(head_vel.x, s.head_vel.x);  // no spin change, no throw of the head
}

TEST(Bike, BrakeLocksWheelsAndKeepsAnglesUnwrapped) {
    LoadedFixture fx(Fixture::flat);
    ASSERT_EQ(fx.result, 0);
    BikeState a;
    bike_init(&a, fx.collision);
    run(&a, fx.collision, 300, KEY_THROTTLE);
    BikeState b = a;
    // Throttle with the brake gives the brake alone.
    run(&a, fx.collision, 200, KEY_BRAKE);
    run(&b, fx.collision, 200, KEY_BRAKE | KEY_THROTTLE);
    EXPECT_EQ(state_hash(a), state_hash(b));
    EXPECT_TRUE(a.flags & FLAG_BRAKE_HELD);
    // The wheels stay near the offset they had when the brake went down,
    // where rolling on they would have turned some twenty radians.
    const Fixed off = a.wheel_a.angle - a.body.angle;
    EXPECT_NEAR(fixed_to_double(off - a.brake_offset_a), 0.0, 0.5);

    // Angles beyond PI stay while the brake is held, and wrap without it.
    BikeState c = a;
    c.body.angle = FIXED_PI + fixed_raw(1000);
    c.wheel_b.angle = -FIXED_PI - fixed_int(1);
    bike_step(&c, fx.collision, InputFrame{KEY_BRAKE, 0}, 0);
    EXPECT_GT(c.body.angle, FIXED_PI - fixed_raw(100000000));
    EXPECT_LT(c.wheel_b.angle, -FIXED_PI);
    bike_step(&c, fx.collision, InputFrame{0, 0}, 0);
    EXPECT_LT(c.body.angle, FIXED_ZERO);
    EXPECT_GT(c.wheel_b.angle, -FIXED_PI);
}

TEST(Bike, ThrottleDrivesTheRearWheelOfTheTurnedBike) {
    LoadedFixture fx(Fixture::flat);
    ASSERT_EQ(fx.result, 0);
    BikeState s;
    bike_init(&s, fx.collision);
    run(&s, fx.collision, 1000, KEY_THROTTLE);
    EXPECT_LT(s.body.vx, fixed_int(-3));  // wheel B spins counter-clockwise: the bike rolls to -x
    EXPECT_GT(s.wheel_b.omega, fixed_int(10));
    bike_init(&s, fx.collision);
    run(&s, fx.collision, 1, KEY_TURN);
    run(&s, fx.collision, 1000, KEY_THROTTLE);
    EXPECT_GT(s.body.vx, fixed_int(3));
    EXPECT_LT(s.wheel_a.omega, fixed_int(-10));
    EXPECT_EQ(state_hash(s), 17310839914208252319ull);
}

// ---- Contacts ----

TEST(Bike, RestsOnFlatGround) {
    LoadedFixture fx(Fixture::flat);
    ASSERT_EQ(fx.result, 0);
    BikeState s;
    bike_init(&s, fx.collision);
    run(&s, fx.collision, 3000, 0);
    EXPECT_EQ(bike_run_state(s), RUN_RUNNING);
    for (const RigidBody* w : {&s.wheel_a, &s.wheel_b}) {
        EXPECT_GE(w->y, WHEEL_RADIUS - SKIN);
        EXPECT_LE(w->y, WHEEL_RADIUS);
        EXPECT_LT(w->vx.raw < 0 ? -w->vx.raw : w->vx.raw, 4294967);  // below 0.001
        RigidBody probe = *w;
        WheelContact contact;
        wheel_contact(&probe, &contact, BodyForces{FIXED_ZERO, fixed_int(-100), FIXED_ZERO}, fx.collision);
        EXPECT_EQ(contact.count, 1);
    }
    EXPECT_NEAR(fixed_to_double(s.body.y), 0.9, 0.01);
    EXPECT_EQ(state_hash(s), 13521172361362106433ull);
}

TEST(Bike, RollingWheelMovesAlongTheSurfaceTiedToItsSpin) {
    LoadedFixture fx(Fixture::flat);
    ASSERT_EQ(fx.result, 0);
    RigidBody w{};
    w.x = fixed_int(3);
    w.y = fixed_raw(1600000000);  // inside the push-out radius
    w.vx = fixed_int(2);
    w.vy = fixed_raw(-100000);
    w.omega = fixed_int(-5);
    const BodyForces forces{FIXED_ZERO, fixed_int(-100), fixed_int(30)};
    WheelContact contact;
    wheel_contact(&w, &contact, forces, fx.collision);
    ASSERT_EQ(contact.count, 1);
    EXPECT_NEAR(static_cast<double>(w.y.raw), static_cast<double>((WHEEL_RADIUS - SKIN).raw), 2);
    EXPECT_NEAR(static_cast<double>(w.vy.raw), 0, 4);  // the normal velocity went into the ground
    integrate_wheel(&w, contact, forces, FIXED_ONE);
    EXPECT_NEAR(static_cast<double>(w.vy.raw), 0, 4);
    EXPECT_NEAR(fixed_to_double(w.vx), -fixed_to_double(WHEEL_RADIUS) * fixed_to_double(w.omega), 1e-6);
    EXPECT_EQ(w.omega.raw, -21414970787);
    EXPECT_EQ(w.x.raw, 12892385134);
}

TEST(Bike, WheelLiftsOffOnlyWhenNotPressedIntoTheGround) {
    LoadedFixture fx(Fixture::flat);
    ASSERT_EQ(fx.result, 0);
    struct Case {
        Fixed vy, fy;
        int32_t count;
    };
    const Case cases[] = {
        {fixed_int(1), fixed_int(1), 0},          // moving away and pulled away: free
        {fixed_int(1), fixed_int(-100), 1},       // moving away but pressed in: holds
        {fixed_raw(-42949673), fixed_int(1), 1},  // moving in faster than 0.01: holds
        // the floored unit normal is a hair longer than 1: -42949672 still
        // gives a normal speed below -0.01, -42949671 exactly -0.01
        {fixed_raw(-42949672), fixed_int(1), 1},
        {fixed_raw(-42949671), fixed_int(1), 0},
    };
    for (const Case& c : cases) {
        RigidBody w{};
        w.y = fixed_raw(1710000000);
        w.vy = c.vy;
        WheelContact contact;
        wheel_contact(&w, &contact, BodyForces{FIXED_ZERO, c.fy, FIXED_ZERO}, fx.collision);
        EXPECT_EQ(contact.count, c.count) << fixed_to_double(c.vy);
        if (c.count == 0) {
            integrate_wheel(&w, contact, BodyForces{FIXED_ZERO, c.fy, FIXED_ZERO}, FIXED_ONE);
            EXPECT_GT(w.vy, c.vy);  // flies freely, pulled further up
        }
    }
}

TEST(Bike, WedgedWheelIsLocked) {
    // A V-shaped floor: a wheel resting in it touches both sides, far apart.
    CustomLevel lv({{at(-3, 3), at(0, 0), at(3, 3), at(3, 10), at(-3, 10)}},
                   {object(at(0, 2), OBJECT_START), object(at(0, 5), OBJECT_FLOWER)});
    ASSERT_EQ(lv.result, 0);
    RigidBody w{};
    w.y = fixed_raw(2400000000);  // 0.559: inside both sides
    w.vx = fixed_raw(100000);
    w.omega = fixed_int(2);
    const BodyForces gravity{FIXED_ZERO, fixed_int(-100), FIXED_ZERO};
    WheelContact contact;
    wheel_contact(&w, &contact, gravity, lv.collision);
    ASSERT_EQ(contact.count, 2);
    EXPECT_NEAR(fixed_to_double(contact.c1.x), -fixed_to_double(contact.c2.x), 1e-6);
    integrate_wheel(&w, contact, gravity, FIXED_ONE);
    EXPECT_EQ(w.vx, FIXED_ZERO);
    EXPECT_EQ(w.vy, FIXED_ZERO);
    EXPECT_EQ(w.omega, FIXED_ZERO);

    // A push sideways makes it pivot about one side: one contact left.
    RigidBody pushed{};
    pushed.y = fixed_raw(2400000000);
    const BodyForces push{fixed_int(300), fixed_int(-100), FIXED_ZERO};
    wheel_contact(&pushed, &contact, push, lv.collision);
    EXPECT_EQ(contact.count, 1);
    EXPECT_GT(contact.c1.x, FIXED_ZERO);  // it now rolls on the right-hand side
}

// ---- Objects and the end of a run ----

struct ObjectLevel {
    LevelCollision c{};
    std::vector<FixedVec2> positions;
    ObjectLevel(std::vector<FixedVec2> killers, std::vector<FixedVec2> flowers, std::vector<FixedVec2> apples,
                std::vector<uint8_t> gravity = {}) {
        positions = killers;
        positions.insert(positions.end(), flowers.begin(), flowers.end());
        positions.insert(positions.end(), apples.begin(), apples.end());
        c.killer_count = killers.size();
        c.flower_count = flowers.size();
        c.apple_count = apples.size();
        c.killers = positions.data();
        c.flowers = c.killers + killers.size();
        c.apples = c.flowers + flowers.size();
        for (size_t i = 0; i < gravity.size(); ++i) c.apple_gravity[i] = gravity[i];
    }
    ObjectLevel(const ObjectLevel&) = delete;
};

// A bike with its wheels at (0, 0) and (10, 0), the head circle far away.
BikeState placed() {
    BikeState s;
    LevelCollision empty{};
    bike_init(&s, empty);
    s.wheel_a.x = FIXED_ZERO;
    s.wheel_a.y = FIXED_ZERO;
    s.wheel_b.x = fixed_int(10);
    s.wheel_b.y = FIXED_ZERO;
    s.head = at(0, 100);
    s.frame = 41;
    return s;
}

TEST(Bike, TouchNeedsTheBoxAndTheDistance) {
    const FixedVec2 far = at(1000, 1000);
    struct Case {
        FixedVec2 k;
        bool touched;
    };
    const Case cases[] = {
        {{OBJ_BOX_WHEEL, FIXED_ZERO}, false},                // on the box edge: not touched
        {{OBJ_BOX_WHEEL - fixed_raw(1), FIXED_ZERO}, true},  // floored square 0.64 passes
        {{-OBJ_BOX_WHEEL + fixed_raw(1), FIXED_ZERO}, true},
        {{OBJ_BOX_WHEEL - fixed_raw(2), OBJ_BOX_WHEEL - fixed_raw(2)}, false},  // in the box, too far
        {{fixed_raw(2000000000), fixed_raw(2000000000)}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bike_touches(c.k, {FIXED_ZERO, FIXED_ZERO}, far, far), c.touched)
            << c.k.x.raw << "," << c.k.y.raw;
        EXPECT_EQ(bike_touches(c.k, far, {FIXED_ZERO, FIXED_ZERO}, far), c.touched);
    }
    EXPECT_EQ(fixed_mul(OBJ_BOX_WHEEL, OBJ_BOX_WHEEL), OBJ_DIST_SQ_WHEEL);
    // The head circle uses its own box and distance.
    EXPECT_TRUE(bike_touches({OBJ_BOX_HEAD - fixed_raw(1), FIXED_ZERO}, far, far, {FIXED_ZERO, FIXED_ZERO}));
    EXPECT_FALSE(bike_touches({OBJ_BOX_HEAD, FIXED_ZERO}, far, far, {FIXED_ZERO, FIXED_ZERO}));
    EXPECT_FALSE(bike_touches({OBJ_BOX_WHEEL - fixed_raw(1), FIXED_ZERO}, far, far, {FIXED_ZERO, FIXED_ZERO}));
}

TEST(Bike, ApplesFlowersAndKillers) {
    const FixedVec2 near_a = at(0.3, 0);
    const FixedVec2 near_b = at(10.3, 0);
    const FixedVec2 away = at(50, 50);
    struct Case {
        const char* name;
        std::vector<FixedVec2> killers, flowers, apples;
        std::vector<uint8_t> gravity;
        uint32_t options;
        uint32_t state;
        uint32_t apples_taken;
        uint32_t gravity_code;
    };
    const Case cases[] = {
        {"last apple and flower in one step finish", {}, {near_b}, {near_a}, {}, 0, RUN_FINISHED, 1, 1},
        {"flower disabled by option", {}, {near_b}, {near_a}, {}, BIKE_OPTION_NO_FLOWER, RUN_RUNNING, 1, 1},
        {"flower with an apple left", {}, {near_b}, {near_a, away}, {}, 0, RUN_RUNNING, 1, 1},
        {"killer ends the tests first", {near_a}, {near_b}, {near_b}, {}, 0, RUN_DEAD, 0, 1},
        {"gravity down while down stays down", {}, {away}, {near_a}, {GRAVITY_DOWN}, 0, RUN_RUNNING, 1, 1},
        {"last gravity apple wins", {}, {away}, {near_a, away, near_b}, {GRAVITY_LEFT, GRAVITY_UP, GRAVITY_RIGHT},
         0, RUN_RUNNING, 2, GRAVITY_CODE_RIGHT},
        {"gravity up", {}, {away}, {near_b}, {GRAVITY_UP}, 0, RUN_RUNNING, 1, GRAVITY_CODE_UP},
        {"no flower touched", {away}, {away}, {}, {}, 0, RUN_RUNNING, 0, 1},
    };
    for (const Case& c : cases) {
        ObjectLevel lv(c.killers, c.flowers, c.apples, c.gravity);
        BikeState s = placed();
        bike_checks(&s, lv.c, c.options);
        EXPECT_EQ(bike_run_state(s), c.state) << c.name;
        EXPECT_EQ(s.apples_taken, c.apples_taken) << c.name;
        EXPECT_EQ(bike_gravity_code(s), c.gravity_code) << c.name;
        EXPECT_EQ(s.last_apple_frame, c.apples_taken ? 42 : -1) << c.name;
    }
}

TEST(Bike, TakenApplesAreNotTakenAgain) {
    ObjectLevel lv({}, {at(50, 50)}, {at(0.3, 0), at(10.2, 0)});
    BikeState s = placed();
    s.apple_bits[0] = 0x1;
    s.apples_taken = 1;
    bike_checks(&s, lv.c, 0);
    EXPECT_EQ(s.apples_taken, 2u);
    EXPECT_EQ(s.apple_bits[0], 0x3);
    bike_checks(&s, lv.c, 0);
    EXPECT_EQ(s.apples_taken, 2u);
}

TEST(Bike, HeadOnTheGroundKillsUnlessTheFlowerFinishes) {
    // A ceiling at y = 2 with the head circle just under it.
    CustomLevel lv({{at(-20, -5), at(20, -5), at(20, 2), at(-20, 2)}},
                   {object(at(0, 0.4), OBJECT_START), object(at(10.3, 0), OBJECT_FLOWER)});
    ASSERT_EQ(lv.result, 0);
    BikeState s = placed();
    s.body.angle = FIXED_ZERO;
    s.flags &= ~uint32_t{FLAG_TURNED};
    s.head = at(5.09, 2 - 0.63 - 0.2);  // circle centre 0.2 below the ceiling (radius 0.238)
    const FixedVec2 p = bike_head_circle(s);
    EXPECT_EQ(p.x, at(5.09, 0).x - HEAD_OFFSET_FWD);
    BikeState dead = s;
    dead.wheel_b.x = fixed_int(-10);  // away from the flower
    bike_checks(&dead, lv.collision, 0);
    EXPECT_EQ(bike_run_state(dead), RUN_DEAD);
    bike_checks(&s, lv.collision, 0);
    EXPECT_EQ(bike_run_state(s), RUN_FINISHED);
    // Lower, the head circle misses the ceiling.
    BikeState alive = placed();
    alive.head = at(5, 2 - 0.63 - 0.25);
    alive.wheel_b.x = fixed_int(-10);
    bike_checks(&alive, lv.collision, 0);
    EXPECT_EQ(bike_run_state(alive), RUN_RUNNING);
}

// ---- dstate ----

BikeState odd_state() {
    BikeState s;
    s.flags = 0x89ABCDEF;
    s.rng = 77;
    s.frame = 0x0102030405060708;
    int64_t v = -123456789;
    for (RigidBody* b : {&s.body, &s.wheel_a, &s.wheel_b}) {
        for (Fixed* f : {&b->x, &b->y, &b->angle, &b->vx, &b->vy, &b->omega}) *f = fixed_raw(v += 1000003);
    }
    s.head = {fixed_raw(11), fixed_raw(-12)};
    s.head_vel = {fixed_raw(13), fixed_raw(-14)};
    s.volt_saved_cw = fixed_raw(15);
    s.volt_saved_ccw = fixed_raw(-16);
    s.last_volt_frame = std::numeric_limits<int64_t>::min();
    s.last_turn_frame = 18;
    s.brake_offset_a = fixed_raw(19);
    s.brake_offset_b = fixed_raw(-20);
    s.last_apple_frame = -1;
    s.apples_taken = 99;
    s.apple_bits[0] = 0x05;
    s.apple_bits[31] = 0x80;
    return s;
}

TEST(Dstate, LayoutIsLittleEndianInRecordOrder) {
    const BikeState s = odd_state();
    uint8_t r[DSTATE_SIZE + 1];
    r[DSTATE_SIZE] = 0xAA;
    EXPECT_EQ(dstate_write(s, r), DSTATE_SIZE);
    EXPECT_EQ(r[DSTATE_SIZE], 0xAA);  // nothing beyond the record
    auto u64_at = [&](size_t o) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | r[o + i];
        return v;
    };
    EXPECT_EQ(r[0], 0xEF);
    EXPECT_EQ(r[3], 0x89);
    EXPECT_EQ(u64_at(4), 0x0102030405060708u);
    EXPECT_EQ(static_cast<int64_t>(u64_at(12)), s.body.x.raw);
    EXPECT_EQ(static_cast<int64_t>(u64_at(12 + 5 * 8)), s.body.omega.raw);
    EXPECT_EQ(static_cast<int64_t>(u64_at(60)), s.wheel_a.x.raw);
    EXPECT_EQ(static_cast<int64_t>(u64_at(108)), s.wheel_b.x.raw);
    EXPECT_EQ(static_cast<int64_t>(u64_at(156)), 11);   // head.x
    EXPECT_EQ(static_cast<int64_t>(u64_at(180)), -14);  // head_vel.y
    EXPECT_EQ(static_cast<int64_t>(u64_at(188)), 15);   // volt_saved_cw
    EXPECT_EQ(static_cast<int64_t>(u64_at(204)), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(static_cast<int64_t>(u64_at(212)), 18);   // last_turn_frame
    EXPECT_EQ(static_cast<int64_t>(u64_at(228)), -20);  // brake_offset_b
    EXPECT_EQ(static_cast<int64_t>(u64_at(236)), -1);   // last_apple_frame
    EXPECT_EQ(r[244], 0x05);
    EXPECT_EQ(r[275], 0x80);
}

TEST(Dstate, ReadRestoresAllButGeneratorAndCount) {
    const BikeState s = odd_state();
    uint8_t r[DSTATE_SIZE];
    dstate_write(s, r);
    BikeState back;
    back.rng = 5;
    back.apples_taken = 200;
    back.head_vel = {fixed_raw(1), fixed_raw(2)};
    dstate_read(&back, r);
    EXPECT_EQ(back.rng, 0u);
    EXPECT_EQ(back.apples_taken, 3u);  // bits set in apple_bits
    BikeState expect = s;
    expect.rng = 0;
    expect.apples_taken = 3;
    uint8_t r2[DSTATE_SIZE];
    dstate_write(back, r2);
    EXPECT_EQ(std::memcmp(r, r2, DSTATE_SIZE), 0);
    EXPECT_EQ(back.frame, expect.frame);
    EXPECT_EQ(back.head_vel, expect.head_vel);
    EXPECT_EQ(std::memcmp(back.apple_bits, expect.apple_bits, 32), 0);
}

// Records from a peer may hold anything: stepping them must stay defined
// (the sanitizer build checks for overflow and out-of-bounds access).
TEST(Dstate, ArbitraryRecordsStepSafely) {
    LoadedFixture fx(Fixture::hilly);
    ASSERT_EQ(fx.result, 0);
    uint64_t lcg = 1;
    for (int i = 0; i < 3000; ++i) {
        uint8_t r[DSTATE_SIZE];
        for (uint8_t& b : r) {
            lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<uint8_t>(lcg >> 56);
        }
        // Every other record with small numbers, so states also land near the level.
        if (i % 2) {
            for (size_t k = 12; k + 8 <= 244; k += 8) r[k + 4] = r[k + 5] = r[k + 6] = r[k + 7] = 0;
        }
        BikeState s;
        dstate_read(&s, r);
        const uint64_t start = static_cast<uint64_t>(s.frame);
        for (int k = 0; k < 20; ++k) bike_step(&s, fx.collision, InputFrame{static_cast<uint8_t>(k * 7), 3}, 0);
        EXPECT_EQ(static_cast<uint64_t>(s.frame), start + 20);  // the frame counter wraps like the rest
    }
}

// ---- A long ride: every bit of 20000 steps ----

// Deterministic key segments: mostly throttle, with brakes, volts, turns,
// coasting, and restarts when a run ends.
struct InputPattern {
    uint32_t lcg = 5;
    int left = 0;
    uint8_t keys = 0;
    int64_t step = 0;
    uint32_t next() {
        lcg = lcg * 1103515245u + 12345u;
        return lcg >> 16;
    }
    InputFrame operator()() {
        if (left == 0) {
            const uint32_t r = next() % 20;
            left = 50 + static_cast<int>(next() % 600);
            if (r < 12) {
                keys = KEY_THROTTLE;
            } else if (r < 13) {
                keys = KEY_THROTTLE | KEY_VOLT_CW;
                left = 1 + static_cast<int>(next() % 40);
            } else if (r < 14) {
                keys = KEY_THROTTLE | KEY_VOLT_CCW;
                left = 1 + static_cast<int>(next() % 40);
            } else if (r < 15) {
                keys = KEY_BRAKE;
                left = 10 + static_cast<int>(next() % 100);
            } else if (r < 16) {
                keys = KEY_BRAKE | KEY_THROTTLE;
                left = 10 + static_cast<int>(next() % 100);
            } else if (r < 17) {
                keys = 0;
            } else {
                keys = KEY_TURN | KEY_THROTTLE;
                left = 1 + static_cast<int>(next() % 30);
            }
        }
        --left;
        const uint8_t seed = static_cast<uint8_t>((step / 256 * 29 + 3) & 127);
        ++step;
        return InputFrame{keys, seed};
    }
};

struct TraceResult {
    uint64_t hash = kFnvBasis;
    int runs_ended = 0;
    uint32_t apples = 0;
    uint32_t states_seen = 0;  // bit per run state reached
    int gravity_changes = 0;
};

TraceResult ride(const LevelCollision& c, int steps) {
    TraceResult t;
    InputPattern input;
    BikeState s;
    bike_init(&s, c);
    for (int i = 0; i < steps; ++i) {
        const uint32_t gravity = bike_gravity_code(s);
        bike_step(&s, c, input(), 0);
        if (bike_gravity_code(s) != gravity) ++t.gravity_changes;
        uint8_t record[DSTATE_SIZE];
        dstate_write(s, record);
        t.hash = fnv1a(t.hash, record, sizeof record);
        if (bike_run_state(s) != RUN_RUNNING) {
            t.states_seen |= 1u << bike_run_state(s);
            t.apples += s.apples_taken;
            ++t.runs_ended;
            bike_init(&s, c);
        }
    }
    t.apples += s.apples_taken;
    return t;
}

TEST(BikeTrace, HillyLevelTwentyThousandSteps) {
    LoadedFixture fx(Fixture::hilly);
    ASSERT_EQ(fx.result, 0);
    const TraceResult t = ride(fx.collision, 20000);
    // The ride crashes a few times, takes apples and the gravity apple.
    EXPECT_EQ(t.runs_ended, 4);
    EXPECT_EQ(t.apples, 1u);
    EXPECT_EQ(t.gravity_changes, 1);
    EXPECT_EQ(t.hash, 14604549872852124704ull);
}

// A state restored from its dstate at a multiple of 256 steps goes on
// exactly as the original: the record holds everything the step reads.
TEST(BikeTrace, RestoredStateContinuesIdentically) {
    LoadedFixture fx(Fixture::hilly);
    ASSERT_EQ(fx.result, 0);
    InputPattern input;
    std::vector<InputFrame> inputs;
    for (int i = 0; i < 3000; ++i) inputs.push_back(input());
    BikeState s;
    bike_init(&s, fx.collision);
    for (int i = 0; i < 1024 && bike_run_state(s) == RUN_RUNNING; ++i) bike_step(&s, fx.collision, inputs[i], 0);
    ASSERT_EQ(s.frame, 1024);
    uint8_t record[DSTATE_SIZE];
    dstate_write(s, record);
    BikeState restored;
    dstate_read(&restored, record);
    for (int i = 1024; i < 3000 && bike_run_state(s) == RUN_RUNNING; ++i) {
        bike_step(&s, fx.collision, inputs[i], 0);
        bike_step(&restored, fx.collision, inputs[i], 0);
        ASSERT_EQ(state_hash(s), state_hash(restored)) << "frame " << s.frame;
    }
}

}  // namespace
