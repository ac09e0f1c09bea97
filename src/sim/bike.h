// The bike: three rigid bodies (the frame with its rider, and two wheels)
// plus a head point, driven by five keys. bike_step advances a BikeState by
// one 1/500 s step from one recorded InputFrame. Every product is a separately
// floored fixed_mul and the order of the operations is fixed, because replays,
// ghosts and spied players are rebuilt from inputs alone and must reproduce
// every bit of every state.
#pragma once
#include <cstdint>
#include "base/fixed.h"
#include "sim/bike_state.h"

struct LevelCollision;

// The gravity vector of a gravity code: up, down (the start), left, right.
FixedVec2 bike_gravity_vector(uint32_t code);

// Puts a fresh bike on the level's start and lets the wheels settle once.
void bike_init(BikeState* state, const LevelCollision& collision);

// One step. The caller steps only a running state (run state 0).
void bike_step(BikeState* state, const LevelCollision& collision, InputFrame input, uint32_t options);
