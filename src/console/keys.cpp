// The key maps: bindings per map and scancode, the held-key state, and the
// rules that decide which binding fires on press, repeat, release, modifier
// change, map switch and enabling.
//
// An executor may run any command, including bind, unbind or a map switch,
// so every binding text is copied out before it runs and slots are looked at
// afresh afterwards: nothing here keeps a pointer across an executor call.
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/stream.h"
#include "base/strings.h"
#include "console/csys.h"
#include "console/keys.h"

namespace {

constexpr int KEY_ID_COLUMN = 4;

// Keeps a bit set of held keys and turns key events into executor calls carrying the text of the
// matching binding. Each map has one slot per scancode, whose bindings stay sorted from most
// modifier bits to fewest. An event first updates the bits, then runs or releases the slot's
// binding, and last re-selects bindings for held keys if the modifiers changed. Map switches and
// enabling go through the same activate and release helpers. All of them rely on the slot's active
// index, so bind and unbind shift it along with the list.
bool valid_scancode(int scancode) { return scancode >= 0 && scancode < KEY_SLOT_COUNT; }
bool valid_modifiers(int modifiers) { return modifiers >= 0 && modifiers <= KEYMOD_ALL; }

int binding_count(const KeySlot& slot) {
    return int(slot.bindings.size());
}
KeyBinding* binding_at(const KeySlot& slot, int index) {
    return &slot.bindings[uint64_t(index)];
}

// The first binding whose modifiers are all held (so ctrl+f1 wins over f1
// while Ctrl is down, and f1 still fires under Shift when shift+f1 is
// unbound), or -1.
int match_binding(const KeySlot& slot, int modifiers) {
    int count = binding_count(slot);
    for (int i = 0; i < count; ++i) {
        // A binding without modifiers has mask 0 and fits whatever is held. It is tried last
        // because keymaps_bind places it behind those with modifiers.
        int mask = binding_at(slot, i)->modifiers;
        if ((mask & modifiers) == mask) return i;
    }
    return -1;
}

void run(KeyMaps* maps, const char* text, int state) {
    if (maps->executor) maps->executor(maps->executor_user, text, state);
}

// Makes binding `index` the slot's active one and runs it with `state`.
void activate(KeyMaps* maps, KeySlot* slot, int index, int state) {
    char text[KEY_BINDING_TEXT_SIZE];
    copy_bounded(text, binding_at(*slot, index)->text);
    // The slot is updated before the executor runs, because the command may change this same slot
    // and a later write would undo that.
    slot->active = index;
    // Remembers that a modifier or map change started this binding rather than a press;
    // keymaps_key_event then ignores repeats of the key.
    slot->modifier_selected = (state == KEY_STATE_RESELECT);
    run(maps, text, state);
}

// Releases the slot's active binding, if any, with source 0.
void release(KeyMaps* maps, KeySlot* slot) {
    if (slot->active < 0) return;
    char text[KEY_BINDING_TEXT_SIZE];
    copy_bounded(text, binding_at(*slot, slot->active)->text);
    // Cleared before the executor runs, so a command that causes another release of this slot does
    // not send a second up.
    slot->active = -1;
    slot->modifier_selected = false;
    run(maps, text, KEY_STATE_UP);
}

// Slots with nothing active are passed over, so only bindings that were started get an up.
void release_all(KeyMaps* maps, KeyMap* map) {
    for (KeySlot& slot : map->slots) release(maps, &slot);
}

// Every held key takes the binding that matches the current modifiers, as if
// pressed again (state 2, so only hold commands start again).
void activate_held(KeyMaps* maps, KeyMap* map) {
    int modifiers = keymaps_modifiers(maps);
    for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
        if (!keymaps_key_down(maps, code)) continue;
        KeySlot* slot = &map->slots[code];
        int index = match_binding(*slot, modifiers);
        if (index >= 0) activate(maps, slot, index, KEY_STATE_RESELECT);
    }
    // Recorded so that the next key event sees no modifier change and does not select the same
    // bindings again.
    map->last_modifiers = modifiers;
}

// Moves held keys to the binding that fits the new modifiers. With f1 and ctrl+f1 both bound and
// F1 held, pressing Ctrl releases the f1 binding and starts ctrl+f1 with KEY_STATE_RESELECT.
void reselect_for_modifiers(KeyMaps* maps, KeyMap* map, int modifiers) {
    for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
        if (!keymaps_key_down(maps, code)) continue;
        KeySlot* slot = &map->slots[code];
        int index = match_binding(*slot, modifiers);
        // The same binding still fits, so it carries on without an up and a new start. This also
        // skips keys with neither an active nor a matching binding, where both are -1.
        if (index == slot->active) continue;
        if (slot->active >= 0) {
            release(maps, slot);
            // The release may have rebound this key; match again.
            index = match_binding(*slot, modifiers);
        }
        if (index >= 0) activate(maps, slot, index, KEY_STATE_RESELECT);
    }
    map->last_modifiers = modifiers;
}

void set_key_bit(KeyMaps* maps, int scancode, bool down) {
    // Eight keys share a byte: scancode 58 is bit 2 of byte 7, because 58 = 7 * 8 + 2.
    uint8_t bit = uint8_t(1u << (scancode & 7));
    if (down) {
        maps->key_state[scancode >> 3] |= bit;
    } else {
        maps->key_state[scancode >> 3] &= uint8_t(~bit);
    }
}

void free_slot(KeySlot* slot) {
    slot->bindings.free();
    slot->bindings = Array<KeyBinding>{};
    slot->active = -1;
    slot->modifier_selected = false;
}

}  // namespace

ErrorCode keymaps_init(KeyMaps* maps, const char* identifiers, KeyExecutor executor, void* user) {
    *maps = KeyMaps{};
    size_t count = identifiers ? std::strlen(identifiers) : 0;
    if (count == 0) return ERR_INVALID;
    if (count > size_t(KEYMAPS_MAX)) return ERR_NAME;
    for (size_t i = 0; i < count; ++i) {
        // Looks for the same identifier further on, since keymaps_find_map would only ever reach
        // the first of two equal ones. For the last character the search runs over an empty string
        // and finds nothing.
        if (std::strchr(identifiers + i + 1, identifiers[i])) return ERR_INVALID;
    }
    KeyMap* list = new (std::nothrow) KeyMap[count];
    if (!list) return ERR_MEMORY;
    for (size_t i = 0; i < count; ++i) list[i].id = identifiers[i];
    maps->maps = list;
    maps->map_count = int(count);
    // The map of the first identifier is current at the start, with bindings enabled.
    maps->current = list;
    maps->enabled = 1;
    maps->executor = executor;
    maps->executor_user = user;
    return ERR_OK;
}

void keymaps_free(KeyMaps* maps) {
    for (int m = 0; m < maps->map_count; ++m) {
        // The slots' arrays are released by hand before the maps that hold them are deleted.
        for (KeySlot& slot : maps->maps[m].slots) free_slot(&slot);
    }
    delete[] maps->maps;
    *maps = KeyMaps{};
}

KeyMap* keymaps_find_map(KeyMaps* maps, char id) {
    for (int m = 0; m < maps->map_count; ++m) {
        if (maps->maps[m].id == id) return &maps->maps[m];
    }
    return nullptr;
}

bool keymaps_has_map(const KeyMaps* maps, char id) {
    return keymaps_find_map(const_cast<KeyMaps*>(maps), id) != nullptr;
}

ErrorCode keymaps_bind(KeyMaps* maps, char id, int scancode, int modifiers, const char* text) {
    KeyMap* map = keymaps_find_map(maps, id);
    if (!map) return ERR_GENERAL;
    if (!valid_scancode(scancode) || !valid_modifiers(modifiers)) return ERR_INVALID;
    if (std::strlen(text) >= size_t(KEY_BINDING_TEXT_SIZE)) return ERR_CAPACITY;
    KeySlot* slot = &map->slots[scancode];
    int count = binding_count(*slot);
    for (int i = 0; i < count; ++i) {
        KeyBinding* b = binding_at(*slot, i);
        if (b->modifiers == modifiers) {
            copy_bounded(b->text, text);
            return ERR_OK;
        }
    }
    if (!slot->bindings.ready()) TRY(slot->bindings.init(1));
    // After every binding with at least as many modifier bits.
    int weight = std::popcount(unsigned(modifiers));
    int at = 0;
    while (at < count && std::popcount(unsigned(binding_at(*slot, at)->modifiers)) >= weight) ++at;
    KeyBinding binding{};
    binding.modifiers = modifiers;
    copy_bounded(binding.text, text);
    TRY(slot->bindings.insert(uint64_t(at), binding));
    if (slot->active >= at) ++slot->active;  // the active binding moved one place down
    return ERR_OK;
}

ErrorCode keymaps_unbind(KeyMaps* maps, char id, int scancode, int modifiers) {
    KeyMap* map = keymaps_find_map(maps, id);
    if (!map) return ERR_GENERAL;
    if (!valid_scancode(scancode) || !valid_modifiers(modifiers)) return ERR_INVALID;
    KeySlot* slot = &map->slots[scancode];
    int count = binding_count(*slot);
    for (int i = 0; i < count; ++i) {
        if (binding_at(*slot, i)->modifiers != modifiers) continue;
        TRY(slot->bindings.remove(uint64_t(i)));
        if (slot->active == i) {
            slot->active = -1;
            slot->modifier_selected = false;
        } else if (slot->active > i) {
            --slot->active;
        }
        return ERR_OK;
    }
    return ERR_OK;
}

void keymaps_unbind_all(KeyMaps* maps) {
    for (int m = 0; m < maps->map_count; ++m) {
        for (KeySlot& slot : maps->maps[m].slots) free_slot(&slot);
    }
}

void keymaps_select(KeyMaps* maps, char id) {
    KeyMap* map = keymaps_find_map(maps, id);
    // An unknown identifier changes nothing, and choosing the current map again does not restart
    // held keys.
    if (!map || map == maps->current) return;
    // While disabled only the current map changes; held keys start later, when keymaps_set_enabled
    // turns the bindings on.
    if (maps->enabled) {
        release_all(maps, maps->current);
        activate_held(maps, map);
    }
    maps->current = map;
}

void keymaps_set_enabled(KeyMaps* maps, int enabled) {
    // Only on and off matter: storing 2 over 1 must not press held keys again.
    int value = enabled ? 1 : 0;
    if (value == maps->enabled) return;
    if (value) {
        // Set before the held keys start, so a command run by them already finds the bindings
        // enabled.
        maps->enabled = 1;
        activate_held(maps, maps->current);
    } else {
        // The ups go out while the flag is still on; it is cleared once they have all run.
        release_all(maps, maps->current);
        maps->enabled = 0;
    }
}

int keymaps_enabled(const KeyMaps* maps) { return maps->enabled; }

bool keymaps_key_down(const KeyMaps* maps, int scancode) {
    if (!valid_scancode(scancode)) return false;
    return (maps->key_state[scancode >> 3] >> (scancode & 7)) & 1u;
}

// Worked out from the held keys on each call, with left and right counting alike. Letting go of
// left Ctrl while right Ctrl is down therefore keeps KEYMOD_CTRL set.
int keymaps_modifiers(const KeyMaps* maps) {
    int modifiers = 0;
    if (keymaps_key_down(maps, KEY_LCTRL) || keymaps_key_down(maps, KEY_RCTRL)) modifiers |= KEYMOD_CTRL;
    if (keymaps_key_down(maps, KEY_LSHIFT) || keymaps_key_down(maps, KEY_RSHIFT)) {
        modifiers |= KEYMOD_SHIFT;
    }
    if (keymaps_key_down(maps, KEY_LALT) || keymaps_key_down(maps, KEY_RALT)) modifiers |= KEYMOD_ALT;
    return modifiers;
}

void keymaps_key_event(KeyMaps* maps, int scancode, int state) {
    if (!valid_scancode(scancode)) return;
    if (state != KEY_STATE_DOWN && state != KEY_STATE_UP && state != KEY_STATE_REPEAT) return;
    bool down = keymaps_key_down(maps, scancode);
    if (state == KEY_STATE_DOWN) {
        // A second down without an up in between is dropped, as is an up for a key not known to be
        // held.
        if (down) return;
        set_key_bit(maps, scancode, true);
    } else if (state == KEY_STATE_UP) {
        if (!down) return;
        set_key_bit(maps, scancode, false);
    }
    // The bits above are kept up to date even while disabled, so that enabling knows which keys
    // are held.
    if (!maps->enabled) return;

    KeyMap* map = maps->current;
    KeySlot* slot = &map->slots[scancode];
    // Read after the bit was updated, so a modifier key counts itself when pressed and no longer
    // when released.
    int modifiers = keymaps_modifiers(maps);
    if (state == KEY_STATE_DOWN) {
        int index = match_binding(*slot, modifiers);
        if (index >= 0) activate(maps, slot, index, KEY_STATE_DOWN);
    } else if (state == KEY_STATE_REPEAT) {
        // A repeat runs only for the binding that the press itself started, and only while that
        // binding is still the one that fits.
        if (slot->active >= 0 && !slot->modifier_selected &&
            match_binding(*slot, modifiers) == slot->active) {
            activate(maps, slot, slot->active, KEY_STATE_REPEAT);
        }
    } else {
        // The up goes to the active binding, not to a fresh match, so it reaches the one that was
        // started even if the modifiers differ by now.
        release(maps, slot);
    }

    // The binding just run may have switched maps or disabled the bindings;
    // modifier re-selection belongs to whatever map is current now.
    if (!maps->enabled) return;
    map = maps->current;
    modifiers = keymaps_modifiers(maps);
    if (modifiers != map->last_modifiers) reselect_for_modifiers(maps, map, modifiers);
}

// n counts matches from 0, by rising scancode and then by slot order: n = 1 skips the first match
// and returns the second. The outputs are left alone when the result is false.
bool keymaps_find_binding(const KeyMaps* maps, char id, const char* text, int n, int* scancode_out,
                          int* modifiers_out) {
    const KeyMap* map = keymaps_find_map(const_cast<KeyMaps*>(maps), id);
    if (!map || n < 0) return false;
    for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
        const KeySlot& slot = map->slots[code];
        int count = binding_count(slot);
        for (int i = 0; i < count; ++i) {
            const KeyBinding* b = binding_at(slot, i);
            if (std::strcmp(b->text, text) != 0) continue;
            if (n-- > 0) continue;
            *scancode_out = code;
            *modifiers_out = b->modifiers;
            return true;
        }
    }
    return false;
}

// Wants exactly these modifiers, unlike match_binding, which accepts extra held ones. The pointer
// leads into the slot's array, so use it before the slot is bound or unbound again.
const KeyBinding* keymaps_get_binding(const KeyMaps* maps, char id, int scancode, int modifiers) {
    const KeyMap* map = keymaps_find_map(const_cast<KeyMaps*>(maps), id);
    if (!map || !valid_scancode(scancode)) return nullptr;
    const KeySlot& slot = map->slots[scancode];
    int count = binding_count(slot);
    for (int i = 0; i < count; ++i) {
        if (binding_at(slot, i)->modifiers == modifiers) return binding_at(slot, i);
    }
    return nullptr;
}

namespace {



ErrorCode write_bindings(KeyMaps* maps, Stream* stream) {
    for (int m = 0; m < maps->map_count; ++m) {
        KeyMap& map = maps->maps[m];
        for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
            // A key without a name could not be read back; such a binding
            // (only possible through the programming interface) is not saved.
            if (!key_name(code)) continue;
            const KeySlot& slot = map.slots[code];
            int count = binding_count(slot);
            for (int i = 0; i < count; ++i) {
                KeyBinding* b = binding_at(slot, i);
                if (b->written) continue;
                char ids[KEYMAPS_MAX + 1];
                int id_count = 0;
                ids[id_count++] = map.id;
                for (int other = m + 1; other < maps->map_count; ++other) {
                    const KeySlot& twin = maps->maps[other].slots[code];
                    int twin_count = binding_count(twin);
                    for (int j = 0; j < twin_count; ++j) {
                        KeyBinding* t = binding_at(twin, j);
                        if (!t->written && t->modifiers == b->modifiers &&
                            std::strcmp(t->text, b->text) == 0) {
                            t->written = true;
                            ids[id_count++] = maps->maps[other].id;
                            break;
                        }
                    }
                }
                ids[id_count] = 0;
                b->written = true;
                char combo[KEY_COMBO_SIZE];
                key_combo_format(combo, sizeof combo, code, b->modifiers);
                // The saved layout's column of map ids is four wide (the
                // game's own maps), whatever maps were added since.
                TRY(stream_printf(stream, nullptr, "bind %-*s %-19s ", KEY_ID_COLUMN, ids, combo));
                TRY(csys_write_quoted(stream, b->text));
                TRY(stream_write(stream, "\n", 1));
            }
        }
    }
    return ERR_OK;
}

}  // namespace

ErrorCode keymaps_write(KeyMaps* maps, Stream* stream) {
    ErrorCode result = write_bindings(maps, stream);
    // The marks are scratch state: clear them whether or not writing failed.
    for (int m = 0; m < maps->map_count; ++m) {
        // A mark left set would make the next write skip that binding.
        for (KeySlot& slot : maps->maps[m].slots) {
            int count = binding_count(slot);
            for (int i = 0; i < count; ++i) binding_at(slot, i)->written = false;
        }
    }
    return result;
}
