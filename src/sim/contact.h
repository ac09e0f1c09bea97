// Wheel against ground: at most two contact points per wheel, a rolling model
// for one contact and a locked wheel for two. These are the parts of the bike
// step that touch the level geometry, in the same separately floored
// fixed-point arithmetic as the rest of the step.
#pragma once
#include <cstdint>
#include "sim/bike.h"
#include "sim/fixed.h"

struct LevelCollision;

struct WheelContact {
    int32_t count = 0;  // 0 free, 1 rolling on c1, 2 wedged between c1 and c2
    FixedVec2 c1{};
    FixedVec2 c2{};
};

constexpr Fixed SKIN{21474836};                 // push-out stops this far inside the radius
constexpr Fixed SEPARATION_SPEED{-42949672};    // a contact holds while the normal speed is below
constexpr Fixed SLOW_SPEED_SQ{4294967296};      // up to this squared speed two contacts go by forces

// Finds the wheel's contacts, pushes it out of the ground and decides which
// contacts hold, removing the normal velocity into a holding contact.
void wheel_contact(RigidBody* wheel, WheelContact* contact, const BodyForces& forces,
                   const LevelCollision& collision);

// Moves a wheel over one step according to its contact (after the body).
void integrate_wheel(RigidBody* wheel, const WheelContact& contact, const BodyForces& forces, Fixed f);
