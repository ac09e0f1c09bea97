// Wheel contacts. A wheel touching the ground at one point rolls about it
// without slipping; a wheel wedged between two points that both hold is
// locked for the step. Which contacts hold is decided by forces when the
// wheel is slow and by velocities when it is fast.
#include "sim/contact.h"

#include "sim/collision.h"

namespace {

constexpr Fixed mul(Fixed a, Fixed b) { return fixed_mul(a, b); }
constexpr Fixed kPushOutRadius = WHEEL_RADIUS - SKIN;
constexpr Fixed times(int64_t k, Fixed f) {
    return Fixed{static_cast<int64_t>(static_cast<uint64_t>(f.raw) * static_cast<uint64_t>(k))};
}

inline uint64_t square_sum(FixedVec2 d) { return static_cast<uint64_t>((mul(d.x, d.x) + mul(d.y, d.y)).raw); }

// The length of an offset with squared sum sq and its reciprocal, from the
// memo when it holds the same sum (the results are functions of sq alone).
inline const LengthMemo& measure(LengthMemo* memo, uint64_t sq) {
    if (memo->sq != sq) {
        const Fixed len = fixed_sqrt(sq);
        *memo = {sq, len, fixed_recip(len.raw == 0 ? fixed_raw(1) : len)};
    }
    return *memo;
}

// Moves the wheel out along the line from the contact point until it is
// kPushOutRadius away.
inline void push_out(RigidBody* w, FixedVec2 q, LengthMemo* memo) {
    const FixedVec2 d{w->x - q.x, w->y - q.y};
    const LengthMemo& m = measure(memo, square_sum(d));
    if (m.len < kPushOutRadius) {
        const FixedVec2 n{mul(d.x, m.inv), mul(d.y, m.inv)};
        const Fixed p = kPushOutRadius - m.len;
        w->x += mul(n.x, p);
        w->y += mul(n.y, p);
    }
}

// Whether the wheel turns about contact p away from the other contact q,
// for a turning quantity built by `turning` from the wheel's offset d.
template <typename Turning>
bool pivot_fires(const RigidBody& w, FixedVec2 p, FixedVec2 q, LengthMemo* memo, Turning turning) {
    const FixedVec2 d{w.x - p.x, w.y - p.y};
    const Fixed inv = measure(memo, square_sum(d)).inv;
    const FixedVec2 t{-mul(inv, d.y), mul(d.x, inv)};
    const FixedVec2 e{q.x - p.x, q.y - p.y};
    const Fixed k = mul(t.x, e.x) + mul(t.y, e.y);
    return mul(k, turning(d)) < FIXED_ZERO;
}

bool pivot_by_forces(const RigidBody& w, FixedVec2 p, FixedVec2 q, LengthMemo* memo, const BodyForces& f) {
    return pivot_fires(w, p, q, memo, [&](FixedVec2 d) { return mul(-d.y, f.fx) + f.torque + mul(d.x, f.fy); });
}
bool pivot_by_velocity(const RigidBody& w, FixedVec2 p, FixedVec2 q, LengthMemo* memo) {
    return pivot_fires(w, p, q, memo, [&](FixedVec2 d) { return mul(-d.y, w.vx) + w.omega + mul(d.x, w.vy); });
}

// A contact holds while the wheel moves into it (or barely away) or is
// pressed against it; a holding contact takes the normal velocity.
inline bool normal_holds(RigidBody* w, FixedVec2 q, LengthMemo* memo, const BodyForces& f) {
    const FixedVec2 d{w->x - q.x, w->y - q.y};
    const Fixed inv = measure(memo, square_sum(d)).inv;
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
    LengthMemo* memo = &c->memo;
    const Fixed speed_sq = mul(w->vy, w->vy) + mul(w->vx, w->vx);
    if (speed_sq <= SLOW_SPEED_SQ) {
        if (pivot_by_forces(*w, c->c2, c->c1, memo, f)) {
            c->c1 = c->c2;
            return false;
        }
        if (pivot_by_forces(*w, c->c1, c->c2, memo, f)) return false;
        return normal_holds(w, c->c2, memo, f);
    }
    bool single = false;
    if (pivot_by_velocity(*w, c->c2, c->c1, memo)) {
        c->c1 = c->c2;
        single = true;
    }
    if (pivot_by_velocity(*w, c->c1, c->c2, memo)) return false;
    if (single) return false;
    return normal_holds(w, c->c2, memo, f);
}

// The contact decisions once the grid has answered.
void resolve_contact(RigidBody* wheel, WheelContact* contact, const CircleHits& hits, const BodyForces& forces) {
    contact->count = hits.count;
    contact->c1 = hits.p1;
    contact->c2 = hits.p2;
    if (contact->count == 0) return;

    push_out(wheel, contact->c1, &contact->memo);
    if (contact->count == 2) {
        push_out(wheel, contact->c2, &contact->memo);
        if (!both_contacts_hold(wheel, contact, forces)) contact->count = 1;
    }

    if (!normal_holds(wheel, contact->c1, &contact->memo, forces)) {
        if (contact->count == 2) {
            contact->c1 = contact->c2;
            contact->count = 1;
        } else {
            contact->count = 0;  // the wheel leaves the ground
        }
    }
}

CircleHits query_wheel(const RigidBody& wheel, const LevelCollision& collision) {
    return collision_query_circle(collision, {wheel.x, wheel.y}, WHEEL_RADIUS, WHEEL_RADIUS_SQ);
}

}  // namespace

void wheel_contact(RigidBody* wheel, WheelContact* contact, const BodyForces& forces,
                   const LevelCollision& collision) {
    resolve_contact(wheel, contact, query_wheel(*wheel, collision), forces);
}

void wheel_contacts(RigidBody* wheel_a, WheelContact* contact_a, const BodyForces& forces_a, RigidBody* wheel_b,
                    WheelContact* contact_b, const BodyForces& forces_b, const LevelCollision& collision) {
    // Each wheel's contact reads and changes only that wheel, so both grid
    // queries can go first; their memory reads then overlap.
    const CircleHits hits_a = query_wheel(*wheel_a, collision);
    const CircleHits hits_b = query_wheel(*wheel_b, collision);
    resolve_contact(wheel_a, contact_a, hits_a, forces_a);
    resolve_contact(wheel_b, contact_b, hits_b, forces_b);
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
    LengthMemo memo = contact.memo;  // the contact tests' last measure, usually of this very offset
    const Fixed inv = measure(&memo, static_cast<uint64_t>(d2.raw)).inv;
    const FixedVec2 t{-mul(inv, d.y), mul(d.x, inv)};
    const Fixed vt = mul(t.x, w.vx) + mul(t.y, w.vy);
    const Fixed ft = mul(t.x, forces.fx) + mul(t.y, forces.fy);
    const Fixed tau = mul(ft, WHEEL_RADIUS) + forces.torque;
    // WHEEL_MASS is 10 ONE: its product with f is 10 f exactly.
    static_assert(WHEEL_MASS.raw == 10 * FIXED_ONE.raw);
    Fixed j = mul(times(10, f), d2) + mul(f, WHEEL_INERTIA);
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
