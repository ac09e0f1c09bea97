// Drawing one kuski: the eleven textured quads of render/pose.h, with the
// part textures of one of the two bike part sets of the active pack.
#pragma once
#include "render/pose.h"

struct Texture;

enum BikePart : int {
    PART_BIKE = 0,
    PART_WHEEL,
    PART_SUSP1,
    PART_SUSP2,
    PART_HEAD,
    PART_BODY,
    PART_UP_ARM,
    PART_FORARM,
    PART_THIGH,
    PART_LEG,
    BIKE_PARTS,
};

// Resolved from the pack by prefix + part name; a missing picture is null.
struct BikePartSet {
    const Texture* part[BIKE_PARTS] = {};
};

// "q1" is the own part set, "q2" the other one.
void bike_parts_resolve(BikePartSet& set, const char* prefix,
                        const Texture* (*find)(const char* name));

// The quads in drawing order; the caller has set the tint, "solid",
// "texmat" = identity, blending on and depth test off. A shirt (or null)
// takes the body's place. A part without a texture is drawn with unit 0
// unbound.
void kuski_draw(const KuskiDraw& draw, const BikePartSet& set, const Texture* shirt);
