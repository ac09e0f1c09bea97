// The end-of-step checks of a run: the rider's head against the ground, and
// the wheels and head against killers, apples and flowers. They set the run
// state, take apples and change gravity.
#pragma once
#include <cstdint>
#include "sim/bike_state.h"
#include "base/fixed.h"

struct LevelCollision;

constexpr Fixed HEAD_OFFSET_UP{2705829396};   // head circle centre above the head point (body frame)
constexpr Fixed HEAD_OFFSET_FWD{386547056};   // and sideways: + when turned, - otherwise
constexpr Fixed HEAD_RADIUS{1022202216};  // 0.238
constexpr Fixed HEAD_RADIUS_SQ{243284127};  // 0.056644
// Objects are circles of radius 0.4; the wheel and head radii are folded in.
constexpr Fixed OBJ_BOX_WHEEL{3435973836};  // 0.8
constexpr Fixed OBJ_DIST_SQ_WHEEL{2748779068};  // 0.64
constexpr Fixed OBJ_BOX_HEAD{2740189134};  // 0.638
constexpr Fixed OBJ_DIST_SQ_HEAD{1748240667};  // 0.407044

// Centre of the head circle for the current body angle and head point.
FixedVec2 bike_head_circle(const BikeState& state);

// Whether an object at k is touched by a wheel centre (a, b) or the head
// circle centre p: a box test first, then the squared distances.
bool bike_touches(FixedVec2 k, FixedVec2 a, FixedVec2 b, FixedVec2 p);

// Runs the checks in order: head, killers (the first one ends the checks),
// apples, flowers. options: BIKE_OPTION_NO_FLOWER.
void bike_checks(BikeState* state, const LevelCollision& collision, uint32_t options);
