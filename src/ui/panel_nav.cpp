/*
 * Keeps a map view the size of the panel, centres it on the followed bike and redraws it from the
 * current scene. Start and rebuild only resize the view; a full draw and a frame do the same work,
 * because the map is painted whole each time. The panel owns no scene data: scene, game and
 * settings are fetched anew every frame.
 */
#include "ui/panel_nav.h"

#include "console/cvar_table.h"
#include "render/nav.h"
#include "render/scene.h"
#include "sim/game.h"
#include "ui/panel_glue.h"

namespace {

struct NavPanel {
    NavView view;
};

ErrorCode nav_start(Panel* panel, NavPanel& p, const PanelSetup&) {
    nav_view_resize(p.view, panel->client_width, panel->client_height);
    return ERR_OK;
}

void nav_rebuild(Panel* panel) {
    nav_view_resize(panel_state<NavPanel>(panel)->view, panel->client_width, panel->client_height);
}

// The map follows the bike every frame.
void nav_frame(Panel* panel, const Mat4&) {
    NavPanel* p = panel_state<NavPanel>(panel);
    const SceneState* shown = panels_scene();
    // Until there is a scene with a game, a loaded level and a started run, nothing is drawn. When
    // the scene names no followed bike, the game's live one is used, and without settings the zoom
    // is 1.
    if (!shown) return;
    const SceneState& scene = *shown;
    const Game* game = scene.game;
    if (!game || !game->level_loaded || !scene.started) return;
    const BikeState* followed = scene.followed ? scene.followed : &game->live;
    const CvarValues* cvars = panels_cvars();
    nav_view_update(p->view, {followed->body.x, followed->body.y}, cvars ? cvars->navzoom : 1.0f);
    nav_draw(game_level(game), scene.meshes, followed, p->view, true, scene.second_apples, scene.marks.positions,
             scene.marks.count, cvars, NAV_BACKGROUND_OVER);
}

void nav_draw_op(Panel* panel, const Mat4& projection) { nav_frame(panel, projection); }

PanelAnswer nav_event(Panel*, const UiMessage& message) {
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (message.kind == UI_IN_DATA) ui_message_discard(message);
    return ev == PANEL_EV_CANCEL || ev == PANEL_EV_RETURN ? PANEL_RELEASE_FOCUS : PANEL_STAY;
}

using Life = PanelLife<NavPanel, nav_start>;
const PanelFamily kNavFamily = {Life::create, Life::destroy, nav_rebuild, nav_draw_op, nav_frame, nav_event};

}  // namespace

const PanelFamily* panel_nav_family() { return &kNavFamily; }
