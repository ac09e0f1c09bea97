// The bike step. The numbered order below (forces, springs, volts, head,
// gravity, contacts, integration, tests) and the evaluation of every product
// are what replays depend on: a reordered sum of floored products drifts
// within seconds.
#include "sim/bike.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

#include "sim/bike_checks.h"
#include "sim/collision.h"
#include "sim/contact.h"

namespace {

constexpr Fixed mul(Fixed a, Fixed b) { return fixed_mul(a, b); }
// k * f for a small integer k: the exact multiple of the raw value.
constexpr Fixed times(int64_t k, Fixed f) {
    return Fixed{static_cast<int64_t>(static_cast<uint64_t>(f.raw) * static_cast<uint64_t>(k))};
}
constexpr Fixed ONE = FIXED_ONE;
// A product with a whole number k of ONEs: floor(a * k * 2^32 / 2^32) is
// a * k itself, so fixed_mul(a, k * ONE) is the wrapping integer multiple,
// bit for bit, and so is fixed_mul(a, +-ONE) = +-a.
constexpr Fixed mul_whole(Fixed a, int64_t k) { return times(k, a); }
// The whole number of ONEs in a value that is an exact multiple of ONE.
constexpr int64_t whole_part(Fixed multiple_of_one) { return multiple_of_one.raw >> 32; }
constexpr Fixed fmin(Fixed a, Fixed b) { return a.raw < b.raw ? a : b; }
constexpr Fixed fmax(Fixed a, Fixed b) { return a.raw < b.raw ? b : a; }
constexpr Fixed clamp(Fixed v, Fixed limit) { return fmin(fmax(v, -limit), limit); }

constexpr uint32_t kStepsSinceMask = 0x3FF;
constexpr int64_t kVoltLockout = 457;  // steps after a volt during which volts are ignored
constexpr int64_t kVoltUndo = 114;     // steps after which a volt's spin is taken back
constexpr int64_t kTurnAnimation = 400;
constexpr Fixed kSpringIdle{429495};        // about 0.0001
constexpr Fixed kDamperMinLength{64424509};  // about 0.015
constexpr Fixed kForceLimit = times(1000000, ONE);
constexpr Fixed kVoltSpin = times(12, ONE);
constexpr Fixed kVoltDeadZone = times(3, ONE);

// Head model (body frame, x mirrored by the turn).
constexpr Fixed kHeadPlaneY{558345748};      // 0.13
constexpr Fixed kHeadPlaneNy{3886945402};    // 0.905
constexpr Fixed kHeadPlaneX{1503238553};     // 0.35
constexpr Fixed kHeadPlaneNx{-1825361100};   // -0.425
constexpr Fixed kHeadMinX{-2147483648};      // -0.5
constexpr Fixed kHeadMaxX{1116691496};       // 0.26
constexpr Fixed kHeadMaxY{2061584302};       // 0.48
constexpr Fixed kHeadStretchX{14638468417};  // about 3.4083
constexpr Fixed kHeadReachSq{989560465};     // about 0.2304
constexpr Fixed kHeadRest{1889785610};       // 0.44 above the body centre
constexpr Fixed kHeadVelScale{18760};        // DT / 200, rounded down

// frame > last + k, and frame - last: a restored state may carry any frame
// numbers, so neither may overflow.
constexpr bool later_than(int64_t frame, int64_t last, int64_t k) {
    return last <= std::numeric_limits<int64_t>::max() - k && frame > last + k;
}
constexpr int64_t steps_since(int64_t frame, int64_t last) {
    return static_cast<int64_t>(static_cast<uint64_t>(frame) - static_cast<uint64_t>(last));
}

void set_field(uint32_t* flags, int shift, int64_t value) {
    *flags = (*flags & ~(kStepsSinceMask << shift)) |
             ((static_cast<uint32_t>(value) & kStepsSinceMask) << shift);
}

// Step-local state: the forces on each body and the body's orientation at
// the start of the step, which the springs and the head use throughout.
struct Step {
    BikeState* s;
    Fixed f;
    Fixed cos_a, sin_a;
    BodyForces body, wheel_a, wheel_b;
};

// 2^64 / d for d >= 2, truncated, without a 128-bit division.
uint64_t two64_over(uint64_t d) {
    const uint64_t q = UINT64_MAX / d;
    return UINT64_MAX % d == d - 1 ? q + 1 : q;
}

// The arm of a spring or damper: its vector r, the length of r and the
// inverse length the forces are built from. All four arms are measured
// before any force: they depend only on the state at the start of the
// springs, and side by side their square roots and divisions overlap.
struct Arm {
    FixedVec2 r;
    Fixed len;
    Fixed inv;
};

inline Fixed square_sum(FixedVec2 r) { return mul(r.x, r.x) + mul(r.y, r.y); }

// From the body centre to the wheel anchor (a, b) in the body frame.
inline Arm spring_arm(const Step& st, Fixed ax, Fixed ay) {
    const FixedVec2 r{mul(ay, -st.sin_a) + mul(ax, st.cos_a), mul(ay, st.cos_a) + mul(ax, st.sin_a)};
    const Fixed len = fixed_sqrt(static_cast<uint64_t>(square_sum(r).raw));
    return {r, len, fixed_recip(len.raw == 0 ? fixed_raw(1) : len)};
}

// From the body centre to the wheel centre; the inverse is taken of the
// length held at kDamperMinLength or more.
inline Arm damper_arm(const RigidBody& w, const RigidBody& b) {
    const FixedVec2 r{w.x - b.x, w.y - b.y};
    const Fixed len = fixed_sqrt(static_cast<uint64_t>(square_sum(r).raw));
    const Fixed len_min = fmax(len, kDamperMinLength);
    return {r, len, Fixed{static_cast<int64_t>(two64_over(static_cast<uint64_t>(len_min.raw)))}};
}

// Pulls the wheel centre towards its anchor point on the body.
void spring(Step* st, const RigidBody& w, BodyForces* wf, const Arm& arm) {
    const RigidBody& b = st->s->body;
    const FixedVec2 r = arm.r;
    const FixedVec2 d{(b.x - w.x) + r.x, (b.y - w.y) + r.y};
    if (-kSpringIdle <= d.x && d.x <= kSpringIdle && -kSpringIdle <= d.y && d.y <= kSpringIdle) return;

    const Fixed k = times(10000, st->f);
    const Fixed inv = arm.inv;
    const FixedVec2 u{mul(r.x, inv), mul(inv, r.y)};
    const Fixed fr = mul(k, mul(u.y, d.y) + mul(u.x, d.x));    // along r
    const Fixed ft = mul(k, mul(u.x, d.y) + mul(-u.y, d.x));   // across r
    const FixedVec2 force{mul(ft, -u.y) + mul(fr, u.x), mul(ft, u.x) + mul(fr, u.y)};
    wf->fx += force.x;
    wf->fy += force.y;
    st->body.fx -= force.x;
    st->body.fy -= force.y;
    st->body.torque -= mul(ft, arm.len);
}

// Damps the relative motion of wheel and body and passes the wheel's torque
// on to the frame.
void damper(Step* st, const RigidBody& w, BodyForces* wf, const Arm& arm) {
    const RigidBody& b = st->s->body;
    const FixedVec2 r = arm.r;
    const Fixed k = times(1000, st->f);
    const Fixed inv = arm.inv;
    const FixedVec2 u{mul(r.x, inv), mul(inv, r.y)};

    const FixedVec2 rel{(b.vx - w.vx) + mul(b.omega, -r.y), (mul(b.omega, r.x) + b.vy) - w.vy};
    const Fixed dr = mul(k, mul(rel.y, u.y) + mul(u.x, rel.x));
    const Fixed dt = mul(k, mul(u.x, rel.y) + mul(rel.x, -u.y));
    const FixedVec2 a{mul(dt, -u.y), mul(dt, u.x)};
    const Fixed q = mul(-inv, wf->torque);

    const FixedVec2 force{clamp(mul(q, -u.y) + mul(dr, u.x) + a.x, kForceLimit),
                          clamp(mul(q, u.x) + mul(dr, u.y) + a.y, kForceLimit)};
    const Fixed torque = mul(a.y, r.x) + mul(a.x, -r.y);
    wf->fx += force.x;
    wf->fy += force.y;
    st->body.fx -= force.x;
    st->body.fy -= force.y;
    st->body.torque += clamp(-torque, kForceLimit);
}

// Takes back the spin of volts older than kVoltUndo steps, then starts this
// step's volts. Returns the new body omega.
Fixed volt_spin(BikeState* s, Fixed w) {
    if (later_than(s->frame, s->last_volt_frame, kVoltUndo)) {
        if (s->flags & FLAG_VOLT_CW_PENDING) {
            s->flags &= ~uint32_t{FLAG_VOLT_CW_PENDING};
            const Fixed v = fmin(s->volt_saved_cw, w + kVoltSpin);
            if (v <= FIXED_ZERO) w = v;
            else if (v < kVoltDeadZone) w = FIXED_ZERO;
            else w = v - kVoltDeadZone;
        }
        if (s->flags & FLAG_VOLT_CCW_PENDING) {
            s->flags &= ~uint32_t{FLAG_VOLT_CCW_PENDING};
            const Fixed v = fmax(s->volt_saved_ccw, w - kVoltSpin);
            if (v >= FIXED_ZERO) w = v;
            else if (v > -kVoltDeadZone) w = FIXED_ZERO;
            else w = v + kVoltDeadZone;
        }
    }
    if (s->flags & FLAG_VOLT_CW) {
        s->volt_saved_cw = w;
        s->flags |= FLAG_VOLT_CW_PENDING;
        w -= kVoltSpin;
    }
    if (s->flags & FLAG_VOLT_CCW) {
        s->volt_saved_ccw = w;
        s->flags |= FLAG_VOLT_CCW_PENDING;
        w += kVoltSpin;
    }
    return w;
}

// The head point follows a spring towards a rest point above the body, after
// its position relative to the body is kept inside the region a neck allows.
void head_model(Step* st, Fixed w, FixedVec2 g) {
    BikeState* s = st->s;
    const RigidBody& b = s->body;
    const Fixed cos_a = st->cos_a, sin_a = st->sin_a;
    // sigma is ONE when turned, -ONE otherwise; its products are +-x exactly.
    const int64_t sigma = (s->flags & FLAG_TURNED) ? 1 : -1;

    const FixedVec2 d{b.x - s->head.x, b.y - s->head.y};
    Fixed lx = mul(mul_whole(d.y, sigma), sin_a) + mul(mul_whole(d.x, sigma), cos_a);
    Fixed ly = mul(cos_a, -d.y) + mul(-sin_a, -d.x);

    const Fixed e = mul(ly - kHeadPlaneY, kHeadPlaneNy) + mul(lx + kHeadPlaneX, kHeadPlaneNx);
    if (e < FIXED_ZERO) {
        lx -= mul(e, kHeadPlaneNx);
        ly -= mul(e, kHeadPlaneNy);
    }
    Fixed lxc = fmin(fmax(lx, kHeadMinX), kHeadMaxX);
    Fixed lyc = fmin(ly, kHeadMaxY);
    if (ly > FIXED_ZERO && lx > FIXED_ZERO) {
        const Fixed t = mul(lxc, kHeadStretchX);
        const Fixed h = mul(t, t) + mul(lyc, lyc);
        if (h >= kHeadReachSq) {
            const Fixed m = fixed_div(kHeadMaxY, fixed_sqrt(static_cast<uint64_t>(h.raw)));
            lxc = mul(m, lxc);
            lyc = mul(m, lyc);
        }
    }

    const Fixed tx = mul(-sin_a, lyc) + b.x + mul_whole(mul(lxc, cos_a), -sigma);
    const Fixed ty = mul(cos_a, lyc) + b.y + mul_whole(mul(lxc, sin_a), -sigma);

    const Fixed x = (b.x - tx) + mul(-sin_a, kHeadRest);
    const Fixed y = mul(cos_a, kHeadRest) + (b.y - ty);
    const Fixed rx = (s->head_vel.x - b.vx) - mul(b.y - ty, w);
    const Fixed ry = (s->head_vel.y - b.vy) - mul(tx - b.x, w);

    const Fixed hx = mul_whole(g.x, 200) + mul_whole(x, 50000) - mul_whole(rx, 3000);
    const Fixed hy = mul_whole(g.y, 200) + mul_whole(y, 50000) - mul_whole(ry, 3000);
    s->head_vel.x += mul(hx, kHeadVelScale);
    s->head_vel.y += mul(hy, kHeadVelScale);
    s->head = {mul(s->head_vel.x, DT) + tx, mul(s->head_vel.y, DT) + ty};
}

void wrap_angle(Fixed* angle) {
    if (*angle < -FIXED_PI) *angle += FIXED_TWO_PI;
    else if (*angle > FIXED_PI) *angle -= FIXED_TWO_PI;
}

}  // namespace

FixedVec2 bike_gravity_vector(uint32_t code) {
    switch (code & 3) {
        case GRAVITY_CODE_UP: return {FIXED_ZERO, GRAVITY};
        case GRAVITY_CODE_DOWN: return {FIXED_ZERO, -GRAVITY};
        case GRAVITY_CODE_LEFT: return {-GRAVITY, FIXED_ZERO};
        default: return {GRAVITY, FIXED_ZERO};
    }
}

void bike_init(BikeState* state, const LevelCollision& collision) {
    *state = BikeState{};
    BikeState& s = *state;
    const FixedVec2 start = collision.start;
    s.flags = 0x64000004;  // running, gravity down, steps since turn 400
    s.body.x = start.x + fixed_raw(3650722202);  // 0.85
    s.body.y = start.y + fixed_raw(2576980377);  // 0.6
    s.wheel_a.x = start.x;
    s.wheel_a.y = start.y;
    s.wheel_b.x = start.x + fixed_raw(7301444403);  // 1.7
    s.wheel_b.y = start.y;
    s.head = {s.body.x, start.y + fixed_raw(4466765987)};  // 1.04
    s.last_volt_frame = std::numeric_limits<int64_t>::min();
    s.last_turn_frame = std::numeric_limits<int64_t>::min();
    s.last_apple_frame = -1;

    // Settle the wheels once: this only moves a wheel that the start places
    // inside the ground.
    const BodyForces none{};
    WheelContact contact_a, contact_b;
    wheel_contact(&s.wheel_a, &contact_a, none, collision);
    wheel_contact(&s.wheel_b, &contact_b, none, collision);
    integrate_wheel(&s.wheel_a, contact_a, none, ONE);
    integrate_wheel(&s.wheel_b, contact_b, none, ONE);
    for (RigidBody* w : {&s.wheel_a, &s.wheel_b}) {
        w->angle = FIXED_ZERO;
        w->vx = FIXED_ZERO;
        w->vy = FIXED_ZERO;
        w->omega = FIXED_ZERO;
    }
}

void bike_step(BikeState* state, const LevelCollision& collision, InputFrame input, uint32_t options) {
    BikeState& s = *state;
    const uint8_t keys = input.keys;
    // Member by member: zeroing the record as a whole becomes a slow string store.
    Step st;
    st.s = state;
    st.body = st.wheel_a = st.wheel_b = BodyForces{};
    fixed_sincos(s.body.angle, &st.sin_a, &st.cos_a);

    // Step factor: a tiny per-step jitter of the forces and the integration.
    if ((static_cast<uint64_t>(s.frame) & 255) == 0) s.rng = uint32_t{input.seed} * 0x01010101u;
    s.rng = s.rng * 214013u + 2531011u;
    st.f = ONE + Fixed{(static_cast<int64_t>(s.rng) * 2147483 - 4611684626857984) >> 32};

    // Turn.
    if ((keys & KEY_TURN) && !(s.flags & FLAG_TURN_HELD)) {
        s.flags ^= FLAG_TURNED;
        s.last_turn_frame = s.frame;
    }
    if (!later_than(s.frame, s.last_turn_frame, kTurnAnimation)) {
        set_field(&s.flags, FLAG_SINCE_TURN_SHIFT, steps_since(s.frame, s.last_turn_frame));
    }

    // Throttle drives the rear wheel: B normally, A when turned.
    if ((keys & (KEY_THROTTLE | KEY_BRAKE)) == KEY_THROTTLE) {
        const Fixed t = times(600, st.f);
        if (!(s.flags & FLAG_TURNED)) {
            if (s.wheel_b.omega < times(110, ONE)) st.wheel_b.torque = t;
        } else {
            if (s.wheel_a.omega > times(-110, ONE)) st.wheel_a.torque = -t;
        }
    }

    // Brake: lock each wheel's angle relative to the body where it was when
    // the key went down.
    if (keys & KEY_BRAKE) {
        if (!(s.flags & FLAG_BRAKE_HELD)) {
            s.brake_offset_a = s.wheel_a.angle - s.body.angle;
            s.brake_offset_b = s.wheel_b.angle - s.body.angle;
        }
        const Fixed k_angle = times(1000, st.f);
        const Fixed k_spin = times(100, st.f);
        st.wheel_a.torque += mul(k_angle, s.body.angle - s.wheel_a.angle + s.brake_offset_a) +
                             mul(k_spin, s.body.omega - s.wheel_a.omega);
        st.wheel_b.torque += mul(k_angle, s.body.angle - s.wheel_b.angle + s.brake_offset_b) +
                             mul(k_spin, s.body.omega - s.wheel_b.omega);
    }

    // Volt keys: at most one volt of each direction per lockout period.
    s.flags &= ~uint32_t{FLAG_VOLT_CW | FLAG_VOLT_CCW};
    if (later_than(s.frame, s.last_volt_frame, kVoltLockout)) {
        if (keys & KEY_VOLT_CW) {
            s.last_volt_frame = s.frame;
            s.flags |= FLAG_VOLT_CW | FLAG_LAST_VOLT_CW;
        }
        if (keys & KEY_VOLT_CCW) {
            s.last_volt_frame = s.frame;
            s.flags &= ~uint32_t{FLAG_LAST_VOLT_CW};
            s.flags |= FLAG_VOLT_CCW;
        }
    } else {
        set_field(&s.flags, FLAG_SINCE_VOLT_SHIFT, steps_since(s.frame, s.last_volt_frame));
    }

    s.flags = (s.flags & ~uint32_t{FLAG_TURN_HELD | FLAG_BRAKE_HELD}) |
              ((keys & KEY_TURN) ? uint32_t{FLAG_TURN_HELD} : 0u) |
              ((keys & KEY_BRAKE) ? uint32_t{FLAG_BRAKE_HELD} : 0u);

    // A held brake keeps the angles unwrapped so the lock offsets stay valid.
    if (!(keys & KEY_BRAKE)) {
        wrap_angle(&s.body.angle);
        wrap_angle(&s.wheel_a.angle);
        wrap_angle(&s.wheel_b.angle);
    }

    const Arm spring_a = spring_arm(st, ANCHOR_AX, ANCHOR_Y);
    const Arm spring_b = spring_arm(st, ANCHOR_BX, ANCHOR_Y);
    const Arm damper_a = damper_arm(s.wheel_a, s.body);
    const Arm damper_b = damper_arm(s.wheel_b, s.body);
    spring(&st, s.wheel_a, &st.wheel_a, spring_a);
    spring(&st, s.wheel_b, &st.wheel_b, spring_b);
    damper(&st, s.wheel_a, &st.wheel_a, damper_a);
    damper(&st, s.wheel_b, &st.wheel_b, damper_b);

    // Volt spin, with the head thrown by the change of the body's spin.
    const Fixed w0 = s.body.omega;
    const Fixed w = volt_spin(&s, w0);
    if (s.flags & (FLAG_VOLT_CW | FLAG_VOLT_CCW)) {
        const Fixed dw = w - w0;
        s.head_vel.x += mul(s.body.y - s.head.y, dw);
        s.head_vel.y += mul(s.head.x - s.body.x, dw);
    }
    s.body.omega = w;

    const FixedVec2 g = bike_gravity_vector(bike_gravity_code(s));
    head_model(&st, w, g);

    const Fixed body_g = times(200, st.f);
    const Fixed wheel_g = times(10, st.f);
    // Every gravity vector component is 0 or +-GRAVITY, a whole number of ONEs.
    static_assert(GRAVITY.raw % FIXED_ONE.raw == 0);
    const int64_t gx = whole_part(g.x), gy = whole_part(g.y);
    st.body.fx += mul_whole(body_g, gx);
    st.body.fy += mul_whole(body_g, gy);
    st.wheel_a.fx += mul_whole(wheel_g, gx);
    st.wheel_a.fy += mul_whole(wheel_g, gy);
    st.wheel_b.fx += mul_whole(wheel_g, gx);
    st.wheel_b.fy += mul_whole(wheel_g, gy);

    WheelContact contact_a, contact_b;
    wheel_contacts(&s.wheel_a, &contact_a, st.wheel_a, &s.wheel_b, &contact_b, st.wheel_b, collision);

    integrate_body(&s.body, st.body, st.f, BODY_INV_MASS, BODY_INV_INERTIA);
    integrate_wheel(&s.wheel_a, contact_a, st.wheel_a, st.f);
    integrate_wheel(&s.wheel_b, contact_b, st.wheel_b, st.f);

    bike_checks(&s, collision, options);
    s.frame = static_cast<int64_t>(static_cast<uint64_t>(s.frame) + 1);
}
