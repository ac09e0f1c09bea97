/*
 * Advances a rigid body in place by one semi-implicit Euler step.
 */
#include "sim/bike_state.h"

namespace {

constexpr Fixed mul(Fixed a, Fixed b) { return fixed_mul(a, b); }

}  // namespace

void integrate_body(RigidBody* body, const BodyForces& forces, Fixed f, Fixed inv_mass, Fixed inv_inertia) {
    // The step factor f scales only the accelerations; regrouping these floored products could
    // change low bits and break replays.
    body->omega += mul(mul(mul(f, inv_inertia), forces.torque), DT);
    body->vx += mul(mul(mul(f, inv_mass), forces.fx), DT);
    body->vy += mul(mul(mul(f, inv_mass), forces.fy), DT);
    body->angle += mul(body->omega, DT);
    body->x += mul(body->vx, DT);
    body->y += mul(body->vy, DT);
}
