// Wheel against ground: at most two contact points per wheel, a rolling model
// for one contact and a locked wheel for two. These are the parts of the bike
// step that touch the level geometry, in the same separately floored
// fixed-point arithmetic as the rest of the step.
#pragma once
#include <cstdint>
#include "sim/bike_state.h"
#include "base/fixed.h"

struct LevelCollision;

// A distance of the wheel centre from a contact point as the contact code
// last computed it: for the squared sum sq, len = fixed_sqrt(sq) and inv its
// reciprocal (raw 1 standing in for a zero length). The contact tests and the
// rolling integration measure the same offset several times in a step while
// the wheel does not move; the memo answers the repeats with the same bits.
// The zero default is a true entry: the root of 0 is 0, the reciprocal of raw
// 1 is 2^64, which truncates to 0.
struct LengthMemo {
    uint64_t sq = 0;
    Fixed len{};
    Fixed inv{};
};

struct WheelContact {
    int32_t count = 0;  // 0 free, 1 rolling on c1, 2 wedged between c1 and c2
    FixedVec2 c1{};
    FixedVec2 c2{};
    LengthMemo memo{};
};

constexpr Fixed SKIN{21474836};                 // push-out stops this far inside the radius
constexpr Fixed SEPARATION_SPEED{-42949672};    // a contact holds while the normal speed is below
constexpr Fixed SLOW_SPEED_SQ{4294967296};      // up to this squared speed two contacts go by forces

// Finds the wheel's contacts, pushes it out of the ground and decides which
// contacts hold, removing the normal velocity into a holding contact.
void wheel_contact(RigidBody* wheel, WheelContact* contact, const BodyForces& forces,
                   const LevelCollision& collision);
// wheel_contact for wheel A, then for wheel B, in one call.
void wheel_contacts(RigidBody* wheel_a, WheelContact* contact_a, const BodyForces& forces_a, RigidBody* wheel_b,
                    WheelContact* contact_b, const BodyForces& forces_b, const LevelCollision& collision);

// Moves a wheel over one step according to its contact (after the body).
void integrate_wheel(RigidBody* wheel, const WheelContact& contact, const BodyForces& forces, Fixed f);
