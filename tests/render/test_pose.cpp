// The rider's pose and the eleven quads: the two-bone chains reach the pedal
// and the handlebar (or stretch past their reach), bend to their sides, and
// the quads sit on the joints; turns mirror the bike through zero width and
// put a wheel on top; volts swing the hand away and back.
#include <gtest/gtest.h>

#include <cmath>

#include "render/pose.h"

namespace {

constexpr float FOOT_X = 0.0942f, FOOT_Y = -0.4737f;
constexpr float BAR_X = -0.4232f, BAR_Y = 0.4005f;

uint32_t flags(uint32_t turn_steps, uint32_t volt_steps, bool turned = false, bool last_cw = false) {
    return (turn_steps << FLAG_SINCE_TURN_SHIFT) | (volt_steps << FLAG_SINCE_VOLT_SHIFT) |
           (turned ? uint32_t{FLAG_TURNED} : 0u) | (last_cw ? uint32_t{FLAG_LAST_VOLT_CW} : 0u);
}

BikeState bike_at(double x, double y, double angle, double rider_dx, double rider_dy, uint32_t f) {
    BikeState s;
    s.flags = f;
    s.body.x = fixed_from_double(x);
    s.body.y = fixed_from_double(y);
    s.body.angle = fixed_from_double(angle);
    s.head = vec2_from_doubles(x + rider_dx, y + rider_dy);
    s.wheel_a.x = fixed_from_double(x - 0.85);
    s.wheel_a.y = fixed_from_double(y - 0.6);
    s.wheel_b.x = fixed_from_double(x + 0.85);
    s.wheel_b.y = fixed_from_double(y - 0.6);
    return s;
}

SceneView view_at(double x, double y) {
    SceneView v;
    scene_view_resize(v, 640, 480);
    scene_view_update(v, vec2_from_doubles(x, y), 1);
    return v;
}

float dist(const float a[2], const float b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
float cross(const float o[2], const float a[2], const float b[2]) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// A quad point (u, v) through a slot matrix, in screen-space NDC.
void apply(const Mat4& m, float u, float v, float out[2]) {
    out[0] = m.m[0] * u + m.m[4] * v + m.m[12];
    out[1] = m.m[1] * u + m.m[5] * v + m.m[13];
}

// A bike-frame point through the base matrix (centred x body x turn).
void bike_point(const KuskiPose& p, const SceneView& view, float k, const float q[2], float out[2]) {
    const float s = p.turned ? -1.0f : 1.0f;
    const float x = s * k * q[0], y = q[1];
    const float c = std::cos(p.angle), n = std::sin(p.angle);
    const float wx = c * x - n * y + float(fixed_to_double(p.pos.x - view.center.x));
    const float wy = n * x + c * y + float(fixed_to_double(p.pos.y - view.center.y));
    apply(view.centered_matrix, wx, wy, out);
}

TEST(Pose, ReadsTheStateFlags) {
    const BikeState s = bike_at(1, 2, 0.5, 0.1, 0.5, flags(200, 91, true, true));
    const KuskiPose p = kuski_pose(s);
    EXPECT_TRUE(p.turned);
    EXPECT_TRUE(p.arm_side);
    EXPECT_FLOAT_EQ(p.turn_t, 0.5f);
    EXPECT_NEAR(p.arm_t, 0.2f, 1e-3);
    EXPECT_NEAR(p.rider[1], 0.5f, 1e-6);
    EXPECT_NEAR(p.wheel2[0], 0.85f, 1e-6);
    EXPECT_NEAR(p.angle, 0.5f, 1e-6);
}

TEST(Pose, ChainsReachPedalAndHandlebarOrStretch) {
    struct Case {
        float rx, ry;
    };
    // Sitting, leaning forward, crouched onto the handlebar, leaning back,
    // thrown up and back beyond both reaches.
    const Case cases[] = {{0.0f, 0.45f}, {-0.25f, 0.3f}, {-0.45f, -0.1f}, {0.35f, 0.2f}, {0.6f, 1.0f}};
    int bent_legs = 0, straight_legs = 0, bent_arms = 0, straight_arms = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rider " << c.rx << "," << c.ry);
        const BikeState s = bike_at(5, 5, 0.3, c.rx * std::cos(0.3) - c.ry * std::sin(0.3),
                                    c.rx * std::sin(0.3) + c.ry * std::cos(0.3), flags(400, 457));
        const KuskiPose p = kuski_pose(s);
        const SceneView v = view_at(4, 4);
        const KuskiDraw d = kuski_layout(p, v, false);
        const KuskiJoints& j = d.joints;
        EXPECT_NEAR(j.foot[0], FOOT_X, 1e-6);
        EXPECT_NEAR(j.foot[1], FOOT_Y, 1e-6);
        EXPECT_NEAR(j.hand[0], BAR_X, 1e-6);
        EXPECT_NEAR(j.hand[1], BAR_Y, 1e-6);
        const float leg_reach = dist(j.hip, j.foot), arm_reach = dist(j.shoulder, j.hand);
        const bool leg_straight = leg_reach >= 1.0169f, arm_straight = arm_reach >= 0.6792f;
        (leg_straight ? straight_legs : bent_legs)++;
        (arm_straight ? straight_arms : bent_arms)++;
        if (leg_straight) {
            EXPECT_NEAR(dist(j.hip, j.knee), 0.4851018f * leg_reach, 1e-4);
            EXPECT_NEAR(std::fabs(cross(j.hip, j.foot, j.knee)), 0, 1e-4);
        } else {
            EXPECT_NEAR(dist(j.hip, j.knee), 0.4933f, 1e-4);
            EXPECT_NEAR(dist(j.knee, j.foot), 0.5236f, 2e-3);
            EXPECT_LT(cross(j.hip, j.foot, j.knee), 0);  // knee on the clockwise side
        }
        if (arm_straight) {
            EXPECT_NEAR(dist(j.shoulder, j.elbow), 0.5300353f * arm_reach, 1e-4);
        } else {
            EXPECT_NEAR(dist(j.shoulder, j.elbow), 0.36f, 1e-4);
            EXPECT_NEAR(dist(j.elbow, j.hand), 0.3192f, 2e-3);
            EXPECT_GT(cross(j.shoulder, j.hand, j.elbow), 0);  // elbow on the counter-clockwise side
        }

        // The quads sit on the joints: the thigh's hip and knee ends, the
        // leg's knee and foot ends, the arm's shoulder, elbow and hand.
        const float lt = leg_straight ? 0.4851018f * leg_reach : 0.4933f;
        const float ll = leg_straight ? 0.5148982f * leg_reach : 0.5236f;
        const float la = arm_straight ? 0.5300353f * arm_reach : 0.36f;
        const float lf = arm_straight ? 0.46996468f * arm_reach : 0.3192f;
        struct End {
            int slot;
            float u, v;
            const float* joint;
        };
        const End ends[] = {
            {SLOT_THIGH, 1 - 0.0910138f / lt, 0.5f, j.hip},
            {SLOT_THIGH, 1 - 0.0910138f / lt - lt / (lt + 0.0773988f / lt), 0.5f, j.knee},
            {SLOT_LEG, 0.9499f, 0.4886f, j.knee},
            {SLOT_LEG, 0.9499f - 1 / 1.0855615f, 0.4886f, j.foot},
            {SLOT_UP_ARM, 1 - 0.06408f / la, 0.486f, j.shoulder},
            {SLOT_UP_ARM, 1 - 0.06408f / la - la / (la + 0.056484f / la), 0.486f, j.elbow},
            {SLOT_FORARM, 0.7925f, 0.466f, j.elbow},
            {SLOT_FORARM, 0.7925f - 1 / 1.5914787f, 0.466f, j.hand},
        };
        (void)ll;
        (void)lf;
        for (const End& e : ends) {
            float got[2], want[2];
            apply(d.slot[e.slot], e.u, e.v, got);
            bike_point(p, v, d.turn_scale, e.joint, want);
            EXPECT_NEAR(got[0], want[0], 1e-4) << "slot " << e.slot;
            EXPECT_NEAR(got[1], want[1], 1e-4) << "slot " << e.slot;
        }
    }
    EXPECT_GT(bent_legs, 0);
    EXPECT_GT(straight_legs, 0);
    EXPECT_GT(bent_arms, 0);
    EXPECT_GT(straight_arms, 0);
}

TEST(Pose, WheelsAndSuspensionFollowTheWheels) {
    const BikeState s = bike_at(2, 3, 0.2, 0, 0.5, flags(400, 457));
    const KuskiPose p = kuski_pose(s);
    const SceneView v = view_at(2, 3);
    const KuskiDraw d = kuski_layout(p, v, false);
    // The wheel quad's centre is the wheel's centre.
    float got[2], want[2];
    apply(d.slot[SLOT_WHEEL1], 0.5f, 0.5f, got);
    apply(v.centered_matrix, p.wheel1[0], p.wheel1[1], want);
    EXPECT_NEAR(got[0], want[0], 1e-5);
    EXPECT_NEAR(got[1], want[1], 1e-5);
    // The first bar starts at its anchor and points at the front wheel
    // (wheel A on a bike that has not turned).
    float front[2];
    kuski_to_bike_frame(p, p.wheel1, front);
    const float anchor[2] = {-0.41f, 0.4345f};
    const float bar = dist(anchor, front);
    apply(d.slot[SLOT_SUSP1], 1, 0.5f, got);
    bike_point(p, v, 1, anchor, want);
    EXPECT_NEAR(got[0], want[0], 1e-5);
    EXPECT_NEAR(got[1], want[1], 1e-5);
    apply(d.slot[SLOT_SUSP1], 1 - bar / (bar + 0.0516f), 0.5f, got);
    bike_point(p, v, 1, front, want);
    EXPECT_NEAR(got[0], want[0], 1e-5);
    EXPECT_NEAR(got[1], want[1], 1e-5);
}

TEST(Pose, TurnMirrorsThroughZeroWidthWithAWheelOnTop) {
    const SceneView v = view_at(0, 0);
    struct Case {
        uint32_t steps;
        bool turned, instant;
        float k;
        bool top1, top2;
    };
    const Case cases[] = {
        {0, true, false, -1, true, false},     // just turned: still the old way round
        {100, true, false, -0.7071f, true, false},
        {200, true, false, 0, false, true},    // halfway: zero width, the other wheel on top
        {300, false, false, 0.7071f, true, false},
        {400, true, false, 1, false, false},   // over
        {100, true, true, 1, false, false},    // instantturn: mirrored at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps, turned " << c.turned << ", instant " << c.instant);
        const BikeState s = bike_at(0, 0, 0, 0, 0.5, flags(c.steps, 457, c.turned));
        const KuskiDraw d = kuski_layout(kuski_pose(s), v, c.instant);
        EXPECT_NEAR(d.turn_scale, c.k, 1e-4);
        EXPECT_EQ(d.wheel1_on_top, c.top1);
        EXPECT_EQ(d.wheel2_on_top, c.top2);
    }
    // Facing: the handlebar is toward -x before a turn and toward +x after.
    const float bar[2] = {BAR_X, BAR_Y};
    for (bool turned : {false, true}) {
        const KuskiPose p = kuski_pose(bike_at(0, 0, 0, 0, 0.5, flags(400, 457, turned)));
        float at[2], centre[2];
        bike_point(p, v, 1, bar, at);
        apply(v.centered_matrix, 0, 0, centre);
        EXPECT_EQ(at[0] > centre[0], turned);
    }
}

TEST(Pose, VoltSwingsTheHandAwayAndBack) {
    const SceneView v = view_at(0, 0);
    auto hand_offset = [&](uint32_t steps, bool last_cw) {
        const BikeState s = bike_at(0, 0, 0, 0, 0.45, flags(400, steps, false, last_cw));
        const KuskiJoints j = kuski_layout(kuski_pose(s), v, false).joints;
        return std::hypot(j.hand[0] - BAR_X, j.hand[1] - BAR_Y);
    };
    for (bool cw : {false, true}) {
        SCOPED_TRACE(cw ? "clockwise" : "counter-clockwise");
        EXPECT_NEAR(hand_offset(0, cw), 0, 1e-6);
        EXPECT_NEAR(hand_offset(457, cw), 0, 1e-6);
        const float peak = hand_offset(91, cw);  // arm_t = 0.2
        EXPECT_GT(peak, 0.1f);
        for (uint32_t steps : {20u, 60u, 150u, 300u, 450u}) EXPECT_LT(hand_offset(steps, cw), peak) << steps;
    }
    EXPECT_NE(hand_offset(91, false), hand_offset(91, true));
}

}  // namespace
