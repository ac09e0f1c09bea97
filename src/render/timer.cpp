/*
 * Draws the timers as tinted quads, one for each segment that the text layout yields. For each
 * frame timer_scene_draw picks the times: the personal one on the left, the run or a zero on the
 * right, then the split if its source gives one. The sources come from the global timer_sources
 * and the settings from the scene's cvars or the defaults. The installed hook keeps a pointer to
 * the scene, which must therefore stay at its address while the hook is in use.
 */
#include "render/timer.h"

#include "console/cvar_table.h"
#include "render/gl_state.h"
#include "render/pack.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/scene_settings.h"
#include "sim/game.h"

// Starts with null functions, so neither the left timer nor the split appears until someone fills
// it in.
TimerSources timer_sources;

namespace {

// Milliseconds on the timers: the game's timerms (none drawn: off).
bool timer_ms(const SceneState& scene) { return scene.game && scene.game->settings->timerms != 0; }

constexpr float TIMER_OUTLINE[4] = {0.04f, 0.05f, 0.08f, 0.85f};

// Times above this in the personal-times table mean "no time".
constexpr int32_t PERSONAL_TIME_MAX = 2147483390;

const CvarValues& cv(const SceneState& scene) { return scene.cvars ? *scene.cvars : cvar_defaults(); }

}  // namespace

// Sets only the matrix for each segment. The caller must already have the default program in use,
// with its tint, texture matrix and white texture set.
void seg_text_draw(float x, float y, const char* text, const TimerMetrics& m, const Mat4& projection,
                   float grow) {
    DefaultProgram& prog = renderer.default_prog;
    SegRect rects[TIMER_TEXT_SIZE * SEG_RECTS_MAX_PER_CHAR];
    const int n = seg_text_layout(x, y, text, m, rects, int(sizeof rects / sizeof rects[0]));
    // The count is capped at the array's capacity, so the loop cannot read past the rectangles
    // however long the text is.
    const int drawn = n < int(sizeof rects / sizeof rects[0]) ? n : int(sizeof rects / sizeof rects[0]);
    for (int i = 0; i < drawn; ++i) {
        const SegRect& r = rects[i];
        Mat4 mat = projection;
        mat4_translate2(mat, r.x, r.y);
        // The rotation follows the move to the segment's corner, so a slanted segment turns about
        // that corner. Growth comes after it, in the turned frame, and is even on all sides: 10 by
        // 2 with grow 1 becomes 12 by 4.
        if (r.slanted) mat4_rotate_z(mat, SEG_SLANT);
        mat4_translate2(mat, -grow, -grow);
        mat4_scale2(mat, r.w + 2 * grow, r.h + 2 * grow);
        uniform_update(prog.mat, mat.m);
        unit_quad_draw(pack_state.quad);
    }
}

void timer_draw(const SceneState& scene, int64_t time, int64_t apple_time, int64_t apples_taken, int64_t apples_total,
                const SceneView& view, bool left) {
    const CvarValues& c = cv(scene);
    TimerInput in;
    in.time = time;
    in.apple_time = apple_time;
    in.apples_taken = apples_taken;
    in.apples_total = apples_total;
    in.left = left;
    TimerSettings settings;
    settings.timersize = c.timersize;
    settings.timerthick = c.timerthick;
    settings.timerms = timer_ms(scene);
    const TimerLayout layout = timer_layout(in, settings, view.width, view.height);

    DefaultProgram& prog = renderer.default_prog;
    gl_set_blend(true);
    // The timer lies over the scene, so depth left by the scene must not hide it.
    gl_set_depth_test(false);
    program_use(&prog.program);
    const Mat4 identity = mat4_identity();
    // The matrix is reset because the program keeps whatever an earlier draw set.
    uniform_update(prog.texmat, identity.m);
    texture_bind(&renderer.white, 0);
    // A dark outline under the digits keeps them readable over a white
    // cloud as over dark ground; it grows with the segments.
    set_tint(TIMER_OUTLINE, false);
    // All outlines are drawn before any digits, so the outline of one line cannot cover the digits
    // of another.
    for (int i = 0; i < layout.count; ++i) {
        const TimerText& t = layout.lines[i];
        // The outline is at least 1 wide: a thickness of 0 or 1 grows by 1, and a thickness of 4
        // by 4.
        const float grow = float(t.metrics.thick < 2 ? 1 : t.metrics.thick);
        seg_text_draw(t.x, t.y, t.text, t.metrics, view.screen_projection, grow);
    }
    set_tint(c.timercol, false);
    for (int i = 0; i < layout.count; ++i) {
        const TimerText& t = layout.lines[i];
        seg_text_draw(t.x, t.y, t.text, t.metrics, view.screen_projection);
    }
}

namespace {

// Reads the same three settings as timer_draw, so the split matches the timer's digits. A setting
// added in one place is needed in the other too.
TimerSettings settings_now(const SceneState& scene) {
    const CvarValues& c = cv(scene);
    TimerSettings settings;
    settings.timersize = c.timersize;
    settings.timerthick = c.timerthick;
    settings.timerms = timer_ms(scene);
    return settings;
}

void split_draw(const SceneState& scene, int64_t diff, const SceneView& view) {
    const TimerText line = timer_split_line(diff, settings_now(scene), view.height);
    DefaultProgram& prog = renderer.default_prog;
    gl_set_blend(true);
    gl_set_depth_test(false);
    program_use(&prog.program);
    const Mat4 identity = mat4_identity();
    uniform_update(prog.texmat, identity.m);
    texture_bind(&renderer.white, 0);
    // Outlined as the timer's own digits are.
    set_tint(TIMER_OUTLINE, false);
    seg_text_draw(line.x, line.y, line.text, line.metrics, view.screen_projection,
                  float(line.metrics.thick < 2 ? 1 : line.metrics.thick));
    // Only a negative difference is ahead: -25 takes the ahead colour, while 0 takes the behind
    // one.
    set_tint(diff < 0 ? TIMER_SPLIT_AHEAD : TIMER_SPLIT_BEHIND, false);
    seg_text_draw(line.x, line.y, line.text, line.metrics, view.screen_projection);
}

}  // namespace

void timer_scene_draw(const SceneState& scene, const SceneView& view, const BikeState* followed) {
    const TimerSources& src = timer_sources;
    int32_t personal = 0;
    // The time is used only after the source returns true, and only up to the limit: 2147483390 is
    // drawn, 2147483391 is not. The total of -1 leaves out the apple line.
    if (src.personal_time && src.personal_time(src.user, &personal) && personal <= PERSONAL_TIME_MAX) {
        timer_draw(scene, personal, 0, 0, -1, view, true);
    }
    // Spectating with nobody spied on follows the free camera's own state,
    // which is not a run.
    const bool spectating =
        !followed || (scene.game && scene.game->mode == GAME_MODE_FREE_CAMERA && followed == &scene.game->live);
    // The right timer still shows, at zero. Returning here also keeps a null `followed` from being
    // dereferenced below and the split source from being asked about something that is not a run.
    if (spectating) {
        timer_draw(scene, 0, 0, 0, -1, view, false);
        return;
    }
    // The level is consulted only when a game exists and has one loaded. Otherwise, or with
    // appletimer off, -1 hides the apple line.
    const int64_t total = cv(scene).appletimer && scene.game && scene.game->level_loaded
                              ? int64_t(game_level(scene.game).apple_count)
                              : -1;
    timer_draw(scene, followed->frame, followed->last_apple_frame, followed->apples_taken, total, view, false);
    int64_t diff = 0;
    if (src.split && src.split(src.user, *followed, &diff)) split_draw(scene, diff, view);
}

namespace {

// Adapts the overlay's untyped user pointer to timer_scene_draw. The cast holds only for the
// pointer that timer_hooks_install stores.
void hook_draw(void* user, const SceneView& view, const BikeState* followed) {
    timer_scene_draw(*static_cast<const SceneState*>(user), view, followed);
}

}  // namespace

void timer_hooks_install(SceneState* scene) {
    // The scene stores its own address here, so a copied SceneState would still point at the
    // original until the hooks are installed on the copy.
    scene->overlays.user = scene;
    scene->overlays.timer_draw = hook_draw;
}
