// The run timer over the scene: the run time of the followed bike in large
// seven-segment digits at the top right, with the last apple's time and the
// apple count under it, and on the left another time to compare with (the
// player's own best on the online level) when there is one.
#pragma once
#include <cstdint>

#include "render/mat4.h"
#include "render/timer_layout.h"

struct SceneState;
struct SceneView;
struct BikeState;

// Where the left timer's time comes from (the personal best, online or
// offline), and the split difference to show under it for the ridden bike
// (steps, negative when ahead). Null, or false from a function: not shown.
struct TimerSources {
    void* user = nullptr;
    bool (*personal_time)(void* user, int32_t* time) = nullptr;
    bool (*split)(void* user, const BikeState& ride, int64_t* diff) = nullptr;
};

// The split's colours: ahead of the best, and behind it (or level with it).
constexpr float TIMER_SPLIT_AHEAD[4] = {0.35f, 1.0f, 0.35f, 1.0f};
constexpr float TIMER_SPLIT_BEHIND[4] = {1.0f, 0.35f, 0.3f, 1.0f};

extern TimerSources timer_sources;

// Digits, ':' and '/' with the bottom-left corner at (x, y), y upward, each
// segment a filled quad of the default program's tint and white texture.
// With grow > 0 every segment is that much larger on each side (the outline
// drawn under the digits).
void seg_text_draw(float x, float y, const char* text, const TimerMetrics& m, const Mat4& projection,
                   float grow = 0);
// One timer; an apple total of -1 means no apple line. Reads timersize,
// timerthick and timercol from the scene's settings and timerms from the game's.
void timer_draw(const SceneState& scene, int64_t time, int64_t apple_time, int64_t apples_taken, int64_t apples_total,
                const SceneView& view, bool left);
// Both timers of a frame for the followed bike (null, or the free camera's
// own state: nothing to time).
void timer_scene_draw(const SceneState& scene, const SceneView& view, const BikeState* followed);

// The scene's timer overlay, with the scene as the overlays' user (its
// settings and game are what the timers read).
void timer_hooks_install(SceneState* scene);
