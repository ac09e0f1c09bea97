// What a bike is made of and the constants of its physics: the rigid bodies,
// the input of one step, the complete state of a run and its flag bits, and
// the free flight of one body over a step, which the bike step and the wheel
// contacts share.
#pragma once
#include <cstdint>
#include "base/fixed.h"

struct RigidBody {
    Fixed x{}, y{};
    Fixed angle{};  // radians
    Fixed vx{}, vy{};
    Fixed omega{};  // angular velocity, positive counter-clockwise (y up)
};

// The 2-byte input of one step, the unit replays and the network store.
struct InputFrame {
    uint8_t keys = 0;
    uint8_t seed = 0;  // reseeds the step-factor generator every 256 steps
    friend constexpr bool operator==(InputFrame, InputFrame) = default;
};
static_assert(sizeof(InputFrame) == 2);

enum : uint8_t {
    KEY_THROTTLE = 0x01,
    KEY_BRAKE = 0x02,
    KEY_VOLT_CCW = 0x04,  // the `left` command
    KEY_VOLT_CW = 0x08,   // the `right` command
    KEY_TURN = 0x10,
};

// BikeState::flags bits. Bits 7 and 12-31 are read only by the rider drawing.
enum : uint32_t {
    FLAG_RUN_STATE_MASK = 0x3,  // RUN_RUNNING, RUN_DEAD, RUN_FINISHED
    FLAG_GRAVITY_SHIFT = 2,     // gravity code, 2 bits: GRAVITY_CODE_*
    FLAG_GRAVITY_MASK = 0x3u << FLAG_GRAVITY_SHIFT,
    FLAG_TURNED = 1u << 4,
    FLAG_VOLT_CW = 1u << 5,         // a clockwise volt started in this step
    FLAG_VOLT_CCW = 1u << 6,        // a counter-clockwise volt started in this step
    FLAG_LAST_VOLT_CW = 1u << 7,
    FLAG_VOLT_CW_PENDING = 1u << 8,   // its omega change is still to be undone
    FLAG_VOLT_CCW_PENDING = 1u << 9,
    FLAG_TURN_HELD = 1u << 10,   // the turn key in the previous step
    FLAG_BRAKE_HELD = 1u << 11,  // the brake key in the previous step
    FLAG_SINCE_VOLT_SHIFT = 12,  // 10 bits: steps since the last volt (<= 457)
    FLAG_SINCE_TURN_SHIFT = 22,  // 10 bits: steps since the last turn (<= 400)
};

enum : uint32_t { RUN_RUNNING = 0, RUN_DEAD = 1, RUN_FINISHED = 2 };
enum : uint32_t { GRAVITY_CODE_UP = 0, GRAVITY_CODE_DOWN = 1, GRAVITY_CODE_LEFT = 2, GRAVITY_CODE_RIGHT = 3 };

// bike_step options.
enum : uint32_t { BIKE_OPTION_NO_FLOWER = 0x1 };

// The complete state of one run: copied whole for rewinding, serialised as a
// dstate record for replays and the network.
struct BikeState {
    uint32_t flags = 0;
    uint32_t rng = 0;   // step-factor generator
    int64_t frame = 0;  // steps taken: the run time in 1/500 s
    RigidBody body;
    RigidBody wheel_a;  // placed on the start position
    RigidBody wheel_b;  // placed 1.7 to the right of it
    FixedVec2 head{};   // the neck end of the rider's head
    FixedVec2 head_vel{};
    Fixed volt_saved_cw{};   // body omega saved by the last clockwise volt
    Fixed volt_saved_ccw{};  // and by the last counter-clockwise one
    int64_t last_volt_frame = 0;  // INT64_MIN when none
    int64_t last_turn_frame = 0;  // INT64_MIN when none
    Fixed brake_offset_a{}, brake_offset_b{};  // wheel angle minus body angle when the brake went down
    int64_t last_apple_frame = 0;  // frame + 1 of the step that took the last apple; -1 when none
    uint32_t apples_taken = 0;
    uint8_t apple_bits[32] = {};  // bit i (byte i / 8, bit i % 8): apple i taken
};

inline uint32_t bike_run_state(const BikeState& s) { return s.flags & FLAG_RUN_STATE_MASK; }
inline void bike_set_run_state(BikeState* s, uint32_t state) {
    s->flags = (s->flags & ~uint32_t{FLAG_RUN_STATE_MASK}) | state;
}
inline uint32_t bike_gravity_code(const BikeState& s) { return (s.flags & FLAG_GRAVITY_MASK) >> FLAG_GRAVITY_SHIFT; }

// Forces gathered on one body during a step.
struct BodyForces {
    Fixed fx{}, fy{}, torque{};
};

// Physical constants (raw Fixed values).
constexpr Fixed DT{3752083};  // time units per step, about 0.0008736
constexpr Fixed BODY_MASS{858993459200};      // 200
constexpr Fixed BODY_INV_MASS{21474836};      // 0.005
constexpr Fixed BODY_INV_INERTIA{70991194};   // 1/60.5
constexpr Fixed WHEEL_RADIUS{1717986918};     // 0.4
constexpr Fixed WHEEL_INV_RADIUS{10737418240};  // 2.5
constexpr Fixed WHEEL_RADIUS_SQ{687194767};   // 0.16
constexpr Fixed WHEEL_MASS{42949672960};      // 10
constexpr Fixed WHEEL_INV_MASS{429496729};    // 0.1
constexpr Fixed WHEEL_INERTIA{1374389534};    // 0.32
constexpr Fixed WHEEL_INV_INERTIA{13421772800};  // 3.125
constexpr Fixed GRAVITY{10 * 4294967296};
constexpr Fixed ANCHOR_AX{-3650722201};  // wheel anchors in the body frame: -0.85 and +0.85,
constexpr Fixed ANCHOR_BX{3650722201};  // 0.85
constexpr Fixed ANCHOR_Y{-2576980377};   // both 0.6 below the body centre

// Free flight of one body over a step with step factor f: velocities from the
// forces first, then the position and angle from the new velocities.
void integrate_body(RigidBody* body, const BodyForces& forces, Fixed f, Fixed inv_mass, Fixed inv_inertia);
