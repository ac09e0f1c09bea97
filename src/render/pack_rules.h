// How the scene's fixed picture names resolve in a pack, with their stand-ins:
// the default ground and sky fall back on the pack's first textures, and the
// nine apple animation numbers repeat the sprites that exist. The rules work
// on indexes into any table of entries with `name` and `kind` fields (the
// renderer's picture table, a parsed file), -1 meaning "use missing.tga".
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "render/lgr_file.h"

constexpr int PACK_APPLE_SPRITES = 9;

template <class Entry>
int pack_rule_find(const Entry* entries, int32_t count, const char* name) {
    for (int32_t i = 0; i < count; ++i) {
        if (compare_nocase_n(entries[i].name, name, PICTURE_NAME_SIZE) == 0) return i;
    }
    return -1;
}

// The n-th (from 0) texture other than the grass texture.
template <class Entry>
int pack_rule_texture(const Entry* entries, int32_t count, int n) {
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].kind != PICTURE_KIND_TEXTURE) continue;
        if (compare_nocase_n(entries[i].name, "qgrass", PICTURE_NAME_SIZE) == 0) continue;
        if (n-- == 0) return i;
    }
    return -1;
}

template <class Entry>
int pack_rule_ground(const Entry* entries, int32_t count) {
    const int i = pack_rule_find(entries, count, "ground");
    return i >= 0 ? i : pack_rule_texture(entries, count, 0);
}

// A missing sky takes the first texture when the ground was found by name,
// else the second, so ground and sky stand-ins differ where they can.
template <class Entry>
int pack_rule_sky(const Entry* entries, int32_t count) {
    const int i = pack_rule_find(entries, count, "sky");
    if (i >= 0) return i;
    return pack_rule_texture(entries, count, pack_rule_find(entries, count, "ground") >= 0 ? 0 : 1);
}

// Sprites "qfood1".."qfood9" in order; from the first gap on, the k sprites
// found before it repeat.
template <class Entry>
void pack_rule_apples(const Entry* entries, int32_t count, int (&out)[PACK_APPLE_SPRITES]) {
    char name[PICTURE_NAME_SIZE];
    int found = 0;
    for (; found < PACK_APPLE_SPRITES; ++found) {
        std::snprintf(name, sizeof name, "qfood%d", found + 1);
        const int i = pack_rule_find(entries, count, name);
        if (i < 0) break;
        out[found] = i;
    }
    for (int n = found; n < PACK_APPLE_SPRITES; ++n) {
        if (found == 0) {
            out[n] = -1;
            continue;
        }
        std::snprintf(name, sizeof name, "qfood%d", n % found + 1);
        out[n] = pack_rule_find(entries, count, name);
    }
}
