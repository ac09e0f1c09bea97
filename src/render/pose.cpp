#include "render/pose.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PI = 3.14159265358979f;

// Steps since the last turn and since the last volt, as animation fractions.
constexpr float TURN_STEP_FRACTION = 0.0025f;      // 1/400
constexpr float VOLT_STEP_FRACTION = 0.0021881838f;  // 1/457

// Where the rider's parts hang off the bike frame (world units).
constexpr float HIP_OFFSET[2] = {0.3896f, 0.0133f};
constexpr float FOOT[2] = {0.0942f, -0.4737f};
constexpr float SHOULDER_OFFSET[2] = {0.0052f, 0.3728f};
constexpr float HANDLEBAR[2] = {-0.4232f, 0.4005f};
constexpr float SUSP1_ANCHOR[2] = {-0.41f, 0.4345f};
constexpr float SUSP2_ANCHOR[2] = {0.1875f, -0.416f};
constexpr float HEAD_OFFSET[2] = {-0.09f, 0.63f};

// Bone lengths and the reach beyond which a chain is drawn straight and
// stretched instead of bent.
constexpr float THIGH = 0.4933f, LEG = 0.5236f, LEG_REACH = 1.0169f;
constexpr float UPPER_ARM = 0.36f, FOREARM = 0.3192f, ARM_REACH = 0.6792f;

float clamp_unit(float v) { return std::clamp(v, -1.0f, 1.0f); }

void ccw(Mat4& m, float angle) { mat4_rotate_z(m, -angle); }

Mat4 times(const Mat4& base, float tx, float ty) {
    Mat4 m = base;
    mat4_translate2(m, tx, ty);
    return m;
}

// A chain of two bones (thigh and leg, upper arm and forearm) from its root
// to its end point. Within reach the middle joint bends to one side of the
// root-to-end line; beyond it the chain is drawn straight and stretched.
struct Chain {
    float reach;
    float upper, lower;        // bone lengths
    float split, lower_share;  // a straight chain: the joint's place, the second bone's share
    float bend_offset, bend_scale;  // bend = acos((len^2 + offset) / (scale len))
    float joint_base, joint_scale;  // joint angle = acos(base - scale len^2)
    float side;                     // +1 bends counter-clockwise, -1 clockwise
};
constexpr Chain LEG_CHAIN = {LEG_REACH, THIGH, LEG, 0.4851018f, 0.5148982f, -0.03081204f, 0.9866f,
                             1.0017773f, 1.9357946f, -1};
constexpr Chain ARM_CHAIN = {ARM_REACH, UPPER_ARM, FOREARM, 0.5300353f, 0.46996468f, 0.027711354f, 0.72f,
                             1.007243f, 4.3511553f, 1};

struct ChainBend {
    float upper, lower;  // the bone lengths as drawn
    float theta;         // direction from root to end
    float bend;          // the first bone's turn away from theta, signed by side
    float joint_angle;   // the angle at the middle joint
};

ChainBend bend_chain(const Chain& c, const float root[2], const float end[2], float joint[2]) {
    const float v[2] = {end[0] - root[0], end[1] - root[1]};
    const float len = std::hypot(v[0], v[1]);
    ChainBend b;
    b.theta = std::atan2(v[1], v[0]);
    if (len >= c.reach) {
        b.upper = c.split * len;
        b.lower = c.lower_share * len;
        b.bend = c.side * 0.0f;
        b.joint_angle = PI;
        joint[0] = root[0] + c.split * v[0];
        joint[1] = root[1] + c.split * v[1];
    } else {
        b.upper = c.upper;
        b.lower = c.lower;
        // An end point on the root leaves no direction to bend from.
        const float safe = len > 1e-6f ? len : 1e-6f;
        b.bend = c.side * std::acos(clamp_unit((len * len + c.bend_offset) / (c.bend_scale * safe)));
        b.joint_angle = std::acos(clamp_unit(c.joint_base - c.joint_scale * len * len));
        joint[0] = root[0] + c.upper * std::cos(b.theta + b.bend);
        joint[1] = root[1] + c.upper * std::sin(b.theta + b.bend);
    }
    return b;
}

}  // namespace

KuskiPose kuski_pose(const BikeState& s) {
    KuskiPose p;
    p.pos = {s.body.x, s.body.y};
    p.angle = float(fixed_to_double(s.body.angle));
    p.rider[0] = fixed_delta(s.head.x, s.body.x);
    p.rider[1] = fixed_delta(s.head.y, s.body.y);
    p.wheel1[0] = fixed_delta(s.wheel_a.x, s.body.x);
    p.wheel1[1] = fixed_delta(s.wheel_a.y, s.body.y);
    p.wheel2[0] = fixed_delta(s.wheel_b.x, s.body.x);
    p.wheel2[1] = fixed_delta(s.wheel_b.y, s.body.y);
    p.wheel1_angle = float(fixed_to_double(s.wheel_a.angle));
    p.wheel2_angle = float(fixed_to_double(s.wheel_b.angle));
    p.turned = (s.flags & FLAG_TURNED) != 0;
    p.arm_side = (s.flags & FLAG_LAST_VOLT_CW) != 0;
    p.turn_t = float(s.flags >> FLAG_SINCE_TURN_SHIFT) * TURN_STEP_FRACTION;
    p.arm_t = float((s.flags >> FLAG_SINCE_VOLT_SHIFT) & 0x3FF) * VOLT_STEP_FRACTION;
    return p;
}

void kuski_to_bike_frame(const KuskiPose& pose, const float p[2], float out[2]) {
    const float s = pose.turned ? -1.0f : 1.0f;
    const float c = std::cos(pose.angle), n = std::sin(pose.angle);
    out[0] = s * (c * p[0] + n * p[1]);
    out[1] = -n * p[0] + c * p[1];
}

KuskiDraw kuski_layout(const KuskiPose& pose, const SceneView& view, bool instant_turn) {
    KuskiDraw d;
    const float s = pose.turned ? -1.0f : 1.0f;

    float k = 1;
    if (!instant_turn) {
        k = std::sin(PI * pose.turn_t - PI / 2);
        if (pose.turn_t < 1) {
            d.wheel1_on_top = pose.turned != (pose.turn_t >= 0.5f);
            d.wheel2_on_top = pose.turned != (pose.turn_t < 0.5f);
        }
    }
    d.turn_scale = k;

    const float dx = fixed_delta(pose.pos.x, view.center.x);
    const float dy = fixed_delta(pose.pos.y, view.center.y);
    Mat4 base = times(view.centered_matrix, dx, dy);
    ccw(base, pose.angle);
    mat4_scale2(base, s * k, 1);

    float r[2];
    kuski_to_bike_frame(pose, pose.rider, r);
    float w1[2], w2[2];
    kuski_to_bike_frame(pose, pose.wheel1, w1);
    kuski_to_bike_frame(pose, pose.wheel2, w2);

    // 0: the frame.
    d.slot[SLOT_BIKE] = base;
    ccw(d.slot[SLOT_BIKE], 0.6196f);
    mat4_scale2(d.slot[SLOT_BIKE], 1.7111f, 1.3554f);
    mat4_translate2(d.slot[SLOT_BIKE], -0.3423f, -0.4671f);

    // 1, 2: the wheels, in world axes.
    const float* wheel[2] = {pose.wheel1, pose.wheel2};
    const float wheel_angle[2] = {pose.wheel1_angle, pose.wheel2_angle};
    for (int i = 0; i < 2; ++i) {
        Mat4& m = d.slot[SLOT_WHEEL1 + i];
        m = times(view.centered_matrix, wheel[i][0] + dx, wheel[i][1] + dy);
        ccw(m, wheel_angle[i]);
        mat4_scale2(m, 0.79f, 0.79f);
        mat4_translate2(m, -0.5f, -0.5f);
    }

    // 3, 4: the suspension bars from their anchors to the front and rear
    // wheels (which wheel is in front depends on the direction).
    {
        const float* front = s > 0 ? w1 : w2;
        const float* rear = s > 0 ? w2 : w1;
        float v[2] = {front[0] - SUSP1_ANCHOR[0], front[1] - SUSP1_ANCHOR[1]};
        float len = std::hypot(v[0], v[1]);
        float theta = std::atan2(v[1], v[0]);
        Mat4& m3 = d.slot[SLOT_SUSP1];
        m3 = times(base, SUSP1_ANCHOR[0], SUSP1_ANCHOR[1]);
        ccw(m3, theta - PI);
        mat4_scale2(m3, len > 0 ? len + 0.0516f : 0.0f, 0.1254f);
        mat4_translate2(m3, -1, -0.5f);

        v[0] = rear[0] - SUSP2_ANCHOR[0];
        v[1] = rear[1] - SUSP2_ANCHOR[1];
        len = std::hypot(v[0], v[1]);
        theta = std::atan2(v[1], v[0]);
        Mat4& m4 = d.slot[SLOT_SUSP2];
        m4 = times(base, SUSP2_ANCHOR[0], SUSP2_ANCHOR[1]);
        ccw(m4, theta);
        mat4_scale2(m4, len > 0 ? len + 0.1032f : 0.0f, 0.1244f);
        mat4_translate2(m4, 0, -0.5f);
    }

    // 6: head; 5: body.
    d.slot[SLOT_HEAD] = times(base, r[0] + HEAD_OFFSET[0], r[1] + HEAD_OFFSET[1]);
    mat4_scale2(d.slot[SLOT_HEAD], 0.476f, 0.476f);
    mat4_translate2(d.slot[SLOT_HEAD], -0.5f, -0.5f);
    d.slot[SLOT_BODY] = times(base, r[0], r[1]);
    ccw(d.slot[SLOT_BODY], 2.4712f);
    mat4_scale2(d.slot[SLOT_BODY], 0.6956f, 0.4092f);
    mat4_translate2(d.slot[SLOT_BODY], -0.5711f, -1.152f);

    // 9, 10: hip to foot. The knee bends to the clockwise side of the line.
    {
        KuskiJoints& j = d.joints;
        j.hip[0] = r[0] + HIP_OFFSET[0];
        j.hip[1] = r[1] + HIP_OFFSET[1];
        j.foot[0] = FOOT[0];
        j.foot[1] = FOOT[1];
        const ChainBend b = bend_chain(LEG_CHAIN, j.hip, j.foot, j.knee);
        Mat4& thigh = d.slot[SLOT_THIGH];
        thigh = times(base, j.hip[0], j.hip[1]);
        ccw(thigh, b.theta + b.bend);
        mat4_scale2(thigh, -(b.upper + 0.0773988f / b.upper), -0.28f);
        mat4_translate2(thigh, 0.0910138f / b.upper - 1, -0.5f);
        Mat4& leg = d.slot[SLOT_LEG];
        leg = times(base, j.knee[0], j.knee[1]);
        ccw(leg, b.theta + b.bend - PI - b.joint_angle);
        mat4_scale2(leg, -1.0855615f * b.lower, -0.4244f);
        mat4_translate2(leg, -0.9499f, -0.4886f);
    }

    // 7, 8: shoulder to hand. After a volt the hand swings away from the
    // handlebar and back; the elbow bends to the counter-clockwise side.
    {
        KuskiJoints& j = d.joints;
        j.shoulder[0] = r[0] + SHOULDER_OFFSET[0];
        j.shoulder[1] = r[1] + SHOULDER_OFFSET[1];
        const float w[2] = {HANDLEBAR[0] - j.shoulder[0], HANDLEBAR[1] - j.shoulder[1]};
        float hand[2] = {HANDLEBAR[0], HANDLEBAR[1]};
        if (pose.arm_t < 1) {
            const bool u = pose.turned ? pose.arm_side : !pose.arm_side;
            const float swing = pose.arm_t < 0.2f ? 5 * pose.arm_t : 1.25f - 1.25f * pose.arm_t;
            const float signed_swing = (u ? 1.0f : -1.0f) * swing;
            const float angle = (u ? -2.6f : -1.6f) * signed_swing;
            const float factor = 1 + (u ? -0.3f : -0.2f) * signed_swing;
            // ccw(angle) applied to w.
            const float c = std::cos(angle), n = std::sin(angle);
            hand[0] = j.shoulder[0] + factor * (c * w[0] - n * w[1]);
            hand[1] = j.shoulder[1] + factor * (n * w[0] + c * w[1]);
        }
        j.hand[0] = hand[0];
        j.hand[1] = hand[1];
        const ChainBend b = bend_chain(ARM_CHAIN, j.shoulder, j.hand, j.elbow);
        Mat4& upper = d.slot[SLOT_UP_ARM];
        upper = times(base, j.shoulder[0], j.shoulder[1]);
        ccw(upper, b.theta + b.bend);
        mat4_scale2(upper, -(b.upper + 0.056484f / b.upper), 0.2268f);
        mat4_translate2(upper, 0.06408f / b.upper - 1, -0.486f);
        Mat4& fore = d.slot[SLOT_FORARM];
        fore = times(base, j.elbow[0], j.elbow[1]);
        ccw(fore, b.theta + b.bend + b.joint_angle - PI);
        mat4_scale2(fore, -1.5914787f * b.lower, -0.1532f);
        mat4_translate2(fore, -0.7925f, -0.466f);
    }
    return d;
}
