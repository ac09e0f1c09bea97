/*
 * Looks up one texture per part, then draws the rider and bike as quads whose call order decides
 * what covers what, as each is painted over the earlier ones.
 */
#include "render/bike_draw.h"

#include <cstdio>

#include "render/pack.h"
#include "render/renderer.h"

namespace {

// Indexed by BikePart, so the order must match the enum.
constexpr const char* kPartNames[BIKE_PARTS] = {"bike", "wheel", "susp1", "susp2", "head",
                                                "body", "up_arm", "forarm", "thigh", "leg"};

void draw_part(const Mat4& m, const Texture* t) {
    texture_bind(t, 0);
    uniform_update(renderer.default_prog.mat, m.m);
    unit_quad_draw(pack_state.quad);
}

}  // namespace

void bike_parts_resolve(BikePartSet& set, const char* prefix,
                        const Texture* (*find)(const char* name)) {
    for (int i = 0; i < BIKE_PARTS; ++i) {
        char name[32];
        // Prefix "q1" and PART_SUSP1 give "q1susp1"; a name over 31 characters is cut.
        std::snprintf(name, sizeof name, "%s%s", prefix, kPartNames[i]);
        set.part[i] = find ? find(name) : nullptr;
    }
}

void kuski_draw(const KuskiDraw& d, const BikePartSet& set, const Texture* shirt) {
    const Texture* const* p = set.part;
    // Each wheel is drawn once: here behind the other parts, or at the end in front of them, by
    // its own flag.
    if (!d.wheel1_on_top) draw_part(d.slot[SLOT_WHEEL1], p[PART_WHEEL]);
    if (!d.wheel2_on_top) draw_part(d.slot[SLOT_WHEEL2], p[PART_WHEEL]);
    draw_part(d.slot[SLOT_SUSP1], p[PART_SUSP1]);
    draw_part(d.slot[SLOT_SUSP2], p[PART_SUSP2]);
    draw_part(d.slot[SLOT_BIKE], p[PART_BIKE]);
    draw_part(d.slot[SLOT_HEAD], p[PART_HEAD]);
    draw_part(d.slot[SLOT_THIGH], p[PART_THIGH]);
    draw_part(d.slot[SLOT_LEG], p[PART_LEG]);
    draw_part(d.slot[SLOT_BODY], shirt ? shirt : p[PART_BODY]);
    draw_part(d.slot[SLOT_UP_ARM], p[PART_UP_ARM]);
    draw_part(d.slot[SLOT_FORARM], p[PART_FORARM]);
    if (d.wheel1_on_top) draw_part(d.slot[SLOT_WHEEL1], p[PART_WHEEL]);
    if (d.wheel2_on_top) draw_part(d.slot[SLOT_WHEEL2], p[PART_WHEEL]);
}
