// Wheel contacts. A wheel touching the ground at one point rolls about it
// without slipping; a wheel wedged between two points that both hold is
// locked for the step. Which contacts hold is decided by forces when the
// wheel is slow and by velocities when it is fast.
#include "sim/contact.h"

#include "sim/collision.h"

namespace {

constexpr Fixed mul(Fixed a, Fixed b) { return fixed_mul(a, b); }
constexpr Fixed kPushOutRadius = WHEEL_RADIUS - SKIN;

Fixed length_of(FixedVec2 d) {
    return fixed_sqrt(static_cast<uint64_t>((mul(d.x, d.x) + mul(d.y, d.y)).raw));
}
Fixed recip_or_one(Fixed len) { return fixed_recip(len.raw == 0 ? fixed_raw(1) : len); }

// Moves the wheel out along the line from the contact point until it is
// kPushOutRadius away.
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

// Whether the wheel turns about contact p away from the other contact q,
// for a turning quantity built by `turning` from the wheel's offset d.
template <typename Turning>
bool pivot_fires(const RigidBody& w, FixedVec2 p, FixedVec2 q, Turning turning) {
    const FixedVec2 d{w.x - p.x, w.y - p.y};
    const Fixed inv = recip_or_one(length_of(d));
    const FixedVec2 t{-mul(inv, d.y), mul(d.x, inv)};
    const FixedVec2 e{q.x - p.x, q.y - p.y};
    const Fixed k = mul(t.x, e.x) + mul(t.y, e.y);
    return mul(k, turning(d)) < FIXED_ZERO;
}

bool pivot_by_forces(const RigidBody& w, FixedVec2 p, FixedVec2 q, const BodyForces& f) {
    return pivot_fires(w, p, q, [&](FixedVec2 d) { return mul(-d.y, f.fx) + f.torque + mul(d.x, f.fy); });
}
bool pivot_by_velocity(const RigidBody& w, FixedVec2 p, FixedVec2 q) {
    return pivot_fires(w, p, q, [&](FixedVec2 d) { return mul(-d.y, w.vx) + w.omega + mul(d.x, w.vy); });
}

// A contact holds while the wheel moves into it (or barely away) or is
// pressed against it; a holding contact takes the normal velocity.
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

// With two contacts: whether both hold (true) or the wheel goes on with c1
// alone (false; c1 may have been replaced by c2).
bool both_contacts_hold(RigidBody* w, WheelContact* c, const BodyForces& f) {
    const Fixed speed_sq = mul(w->vy, w->vy) + mul(w->vx, w->vx);
    if (speed_sq <= SLOW_SPEED_SQ) {
        if (pivot_by_forces(*w, c->c2, c->c1, f)) {
            c->c1 = c->c2;
            return false;
        }
        if (pivot_by_forces(*w, c->c1, c->c2, f)) return false;
        return normal_holds(w, c->c2, f);
    }
    bool single = false;
    if (pivot_by_velocity(*w, c->c2, c->c1)) {
        c->c1 = c->c2;
        single = true;
    }
    if (pivot_by_velocity(*w, c->c1, c->c2)) return false;
    if (single) return false;
    return normal_holds(w, c->c2, f);
}

}  // namespace

void wheel_contact(RigidBody* wheel, WheelContact* contact, const BodyForces& forces,
                   const LevelCollision& collision) {
    const CircleHits hits =
        collision_query_circle(collision, {wheel->x, wheel->y}, WHEEL_RADIUS, WHEEL_RADIUS_SQ);
    contact->count = hits.count;
    contact->c1 = hits.p1;
    contact->c2 = hits.p2;
    if (contact->count == 0) return;

    push_out(wheel, contact->c1);
    if (contact->count == 2) {
        push_out(wheel, contact->c2);
        if (!both_contacts_hold(wheel, contact, forces)) contact->count = 1;
    }

    if (!normal_holds(wheel, contact->c1, forces)) {
        if (contact->count == 2) {
            contact->c1 = contact->c2;
            contact->count = 1;
        } else {
            contact->count = 0;  // the wheel leaves the ground
        }
    }
}

void integrate_wheel(RigidBody* wheel, const WheelContact& contact, const BodyForces& forces, Fixed f) {
    RigidBody& w = *wheel;
    if (contact.count == 2) {
        w.vx = FIXED_ZERO;
        w.vy = FIXED_ZERO;
        w.omega = FIXED_ZERO;
        return;
    }
    if (contact.count == 0) {
        integrate_body(wheel, forces, f, WHEEL_INV_MASS, WHEEL_INV_INERTIA);
        return;
    }
    // Rolling about c1: only the motion along the surface survives, and its
    // speed is tied to the spin.
    const FixedVec2 d{w.x - contact.c1.x, w.y - contact.c1.y};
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
