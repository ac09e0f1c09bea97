/*
 * Advances the bikes of spied players once per frame, in fixed steps of 0.002. spy_update goes
 * through the players by index; for each, spy_speed scales the frame time by the lag, and the time
 * left below one step waits in the accumulator. Inputs come from the player's events, which the
 * hooks apply, and since an event can start or stop the playback, active is tested again after
 * each one.
 */
#include "sim/spy.h"

#include "base/log.h"

// The moving threshold gives the hysteresis. A lag of 0.8 plays at speed 1 until the lag has once
// passed 1.3; after that the threshold is 0.5 and the same 0.8 plays at about 1.28, until the lag
// is down to 0.5. Below 0.1 the playback slows slightly so that inputs can gather.
float spy_speed(SpyPlayer* p) {
    if (p->lag > p->lag_threshold) {
        p->lag_threshold = 0.5f;
        // (18 lag + 10) / 19: 1 at 0.5 s up to 10 at 10 s.
        return p->lag > 10.0f ? 10.0f : p->lag * 0.94736844f + 0.5263158f;
    }
    if (p->lag >= 0.1f) {
        p->lag_threshold = 1.3f;
        return 1.0f;
    }
    return 0.98f;
}

namespace {

void update_player(const SpyHooks& hooks, uint64_t index, const LevelCollision& collision,
                   float frame_time, int64_t now, bool battle_level) {
    SpyPlayer* p = hooks.player(hooks.user, index);
    if (!p) return;
    if (!p->active) {
        int kind = 0;
        int64_t arrival = 0;
        if (!hooks.peek_event(hooks.user, index, &kind, &arrival)) return;
        bool starts_run = kind != SPY_EVENT_LEVEL && kind != SPY_EVENT_END;
        // Level and end events are taken without waiting. The sum is made unsigned because signed
        // overflow is undefined.
        if (starts_run && static_cast<int64_t>(static_cast<uint64_t>(arrival) + SPY_HOLD_RAW) >= now) return;
        hooks.take_event(hooks.user, index);
        if (!p->active) return;
    }

    float d = spy_speed(p);
    float a = d * frame_time + p->accumulator;
    bool stopped_by_events = false;
    // At speed 1 with an empty accumulator, a frame of 0.0167 runs 8 steps and leaves about
    // 0.0007.
    while (static_cast<double>(a) > 0.002) {
        a = static_cast<float>(static_cast<double>(a) - 0.002);
        // This has to loop, since an event need not bring any inputs.
        while (p->active && p->input_pos >= p->input_count) {
            int kind = 0;
            int64_t arrival = 0;
            if (!hooks.peek_event(hooks.user, index, &kind, &arrival)) {
                p->active = false;  // the events ran dry
                break;
            }
            hooks.take_event(hooks.user, index);
        }
        if (!p->active) {
            stopped_by_events = true;
            break;
        }
        if (bike_run_state(p->state) != RUN_RUNNING) {
            p->active = false;
            log_info("%u VTF", static_cast<unsigned>(p->id));
            break;
        }
        bike_step(&p->state, collision, p->inputs[p->input_pos], static_cast<uint32_t>(p->options));
        p->input_pos += 1;
    }
    if (battle_level && p->battle_counts && !stopped_by_events) {
        // Bits are only added here, so an apple stays counted when a later state lacks it.
        for (int i = 0; i < 32; ++i) p->battle_apples[i] |= p->state.apple_bits[i];
    }
    p->accumulator = a;
}

}  // namespace

void spy_update(const SpyHooks& hooks, const LevelCollision& collision, float frame_time, int64_t now,
                bool level_changed, bool battle_level) {
    // Stopping comes first, so that no run from the old level is stepped against the new collision
    // data.
    if (level_changed && hooks.stop_all) hooks.stop_all(hooks.user);
    uint64_t count = hooks.player_count(hooks.user);
    for (uint64_t i = 0; i < count; ++i) update_player(hooks, i, collision, frame_time, now, battle_level);
}
