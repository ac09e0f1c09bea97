// The rider's pose and the geometry of the eleven quads that draw a kuski:
// the bike frame, two wheels, two suspension bars, head, body, and the
// thigh/leg and upper-arm/forearm chains solved by two-bone inverse
// kinematics so the feet stay on the pedals and the hands on the handlebar
// wherever the rider's body point swings. Pure arithmetic: no GL.
//
// The bike frame is the body's frame with x mirrored while the bike is turned;
// a bike that has not turned faces -x.
#pragma once
#include "render/mat4.h"
#include "render/scene_view.h"
#include "sim/bike.h"

struct KuskiPose {
    FixedVec2 pos{};  // the body position, exact
    float angle = 0;  // the body angle, radians
    float rider[2] = {};   // head - pos
    float wheel1[2] = {};  // wheel A centre - pos
    float wheel2[2] = {};  // wheel B centre - pos
    float wheel1_angle = 0, wheel2_angle = 0;
    bool turned = false;
    bool arm_side = false;  // the last volt was clockwise
    float turn_t = 1;       // 0 just turned ... 1 turn animation over
    float arm_t = 1;        // 0 just volted ... 1 volt animation over
};

enum KuskiSlot : int {
    SLOT_BIKE = 0,
    SLOT_WHEEL1 = 1,
    SLOT_WHEEL2 = 2,
    SLOT_SUSP1 = 3,
    SLOT_SUSP2 = 4,
    SLOT_BODY = 5,
    SLOT_HEAD = 6,
    SLOT_UP_ARM = 7,
    SLOT_FORARM = 8,
    SLOT_THIGH = 9,
    SLOT_LEG = 10,
    KUSKI_SLOTS = 11,
};

// The joints of the two chains in the bike frame (kept for checking the
// solution; drawing uses only the matrices).
struct KuskiJoints {
    float hip[2], knee[2], foot[2];
    float shoulder[2], elbow[2], hand[2];
};

struct KuskiDraw {
    Mat4 slot[KUSKI_SLOTS];
    bool wheel1_on_top = false;  // drawn over the rider (halfway through a turn)
    bool wheel2_on_top = false;
    float turn_scale = 1;  // k: the bike frame's x scale from the turn animation
    KuskiJoints joints{};
};

KuskiPose kuski_pose(const BikeState& state);
// instant_turn: the cvar `instantturn` (a turn mirrors the bike at once).
KuskiDraw kuski_layout(const KuskiPose& pose, const SceneView& view, bool instant_turn);

// A point relative to the body position, in world axes, mapped into the bike
// frame of the pose.
void kuski_to_bike_frame(const KuskiPose& pose, const float p[2], float out[2]);
