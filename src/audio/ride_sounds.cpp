#include "audio/ride_sounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/bike.h"

namespace {

constexpr double kRaw = 1.0 / 4294967296.0;

// A rider whose run stands still this long is silent (a replay at its end,
// a spied rider waiting for inputs).
constexpr uint64_t kStallSamples = AUDIO_RATE / 4;
// Hits closer together than this are one rattle.
constexpr uint64_t kImpactGap = AUDIO_RATE / 8;

double real(Fixed f) { return double(f.raw) * kRaw; }

// The timeline sample of a step taken in this frame: the frame's span is
// shared out evenly over the steps it advanced.
uint64_t step_time(const AudioFrame& frame, int64_t before, int64_t after, int64_t step) {
    if (after <= before) return frame.end;
    const double share = double(std::clamp<int64_t>(step + 1 - before, 0, after - before)) / double(after - before);
    return frame.start + uint64_t(share * double(frame.end - frame.start));
}

RiderTrack* find_track(RideSounds* sounds, uint32_t id) {
    RiderTrack* free_track = nullptr;
    for (RiderTrack& t : sounds->tracks) {
        if (t.used && t.id == id) return &t;
        if (!t.used && !free_track) free_track = &t;
    }
    return free_track;
}

void remember(RiderTrack* t, const BikeState& s) {
    t->frame = s.frame;
    t->run_state = bike_run_state(s);
    t->apples = s.apples_taken;
    t->last_volt = s.last_volt_frame;
    t->last_turn = s.last_turn_frame;
    t->wheel_v[0][0] = real(s.wheel_a.vx);
    t->wheel_v[0][1] = real(s.wheel_a.vy);
    t->wheel_v[1][0] = real(s.wheel_b.vx);
    t->wheel_v[1][1] = real(s.wheel_b.vy);
}

void cue(AudioFrame* frame, AudioCue which, uint64_t at, float gain, float pan, float pitch = 1) {
    CueEvent e;
    e.cue = which;
    e.at = at;
    e.gain = gain;
    e.pan = pan;
    e.pitch = pitch;
    audio_frame_add_cue(frame, e);
}

void moments(RiderTrack* t, AudioFrame* frame, const RideInput& r) {
    const BikeState& s = *r.state;
    const int64_t before = t->frame, after = s.frame;
    auto at = [&](int64_t step) { return step_time(*frame, before, after, step); };
    const uint32_t state = bike_run_state(s);
    if (s.apples_taken > t->apples) {
        // last_apple_frame is one past the step that took the last one.
        cue(frame, CUE_APPLE, at(s.last_apple_frame - 1), r.gain, r.pan);
    }
    if (t->run_state == RUN_RUNNING && state == RUN_FINISHED) cue(frame, CUE_FLOWER, at(after - 1), r.gain, r.pan);
    if (t->run_state == RUN_RUNNING && state == RUN_DEAD) cue(frame, CUE_DEATH, at(after - 1), r.gain, r.pan);
    constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
    if (s.last_volt_frame != t->last_volt && s.last_volt_frame != kNone)
        cue(frame, CUE_VOLT, at(s.last_volt_frame), 0.8f * r.gain, r.pan);
    if (s.last_turn_frame != t->last_turn && s.last_turn_frame != kNone)
        cue(frame, CUE_TURN, at(s.last_turn_frame), 0.8f * r.gain, r.pan);
    // Wheels hitting the ground: a speed change far beyond what gravity and
    // the engine give over the frame's steps.
    const RigidBody* wheels[2] = {&s.wheel_a, &s.wheel_b};
    float strongest = 0;
    for (int w = 0; w < 2; ++w) {
        const double dx = real(wheels[w]->vx) - t->wheel_v[w][0];
        const double dy = real(wheels[w]->vy) - t->wheel_v[w][1];
        strongest = std::max(strongest, ride_impact_gain(std::sqrt(dx * dx + dy * dy), after - before));
    }
    if (strongest > 0 && (t->impact_at == 0 || frame->end >= t->impact_at + kImpactGap)) {
        t->impact_at = frame->end;
        const float pitch = 0.85f + 0.3f * float((uint64_t(after) * 2654435761u >> 16) & 255) / 255.0f;
        cue(frame, CUE_IMPACT, at(after - 1), strongest * r.gain, r.pan, pitch);
    }
}

}  // namespace

RideSpeed ride_speed(bool watching_replay, bool pause, bool rewind, bool fast) {
    RideSpeed r;
    if (!watching_replay) return r;
    r.paused = pause;
    r.engine = !pause && !rewind && !fast;
    r.effects = !rewind && !fast;
    return r;
}

float ride_firing_hz(double omega) {
    // The throttle holds the wheel under 110 radians per time unit; idle
    // fires at 24 Hz and the top of the range at about 150 Hz.
    const double spin = std::min(std::fabs(omega), 130.0);
    return float(24.0 + 1.15 * spin);
}

float ride_impact_gain(double speed_change, int64_t steps) {
    // The suspension swings a wheel's speed by up to about 1 in a step and
    // more over several; a landing or a knock changes it by 3 to 15 at once.
    // Measured over the internal levels' replays, this keeps one frame in a
    // few hundred a hit.
    const double threshold = 2.5 + 0.35 * double(std::max<int64_t>(steps, 0));
    if (speed_change <= threshold) return 0;
    return float(std::min(1.0, 0.25 + (speed_change - threshold) / 6.0));
}

void audio_frame_add_cue(AudioFrame* frame, const CueEvent& cue) {
    if (frame->cue_count < AUDIO_MAX_CUES) frame->cues[frame->cue_count++] = cue;
}

void ride_sounds_observe(RideSounds* sounds, AudioFrame* frame, const RideInput& r) {
    if (!r.state) return;
    const BikeState& s = *r.state;
    RiderTrack* t = find_track(sounds, r.id);
    if (!t) return;
    const bool fresh = !t->used;
    if (fresh) {
        *t = RiderTrack{};
        t->used = true;
        t->id = r.id;
        t->moved_at = frame->end;
    } else if (s.frame < t->frame || s.frame > t->frame + 20 * AUDIO_SIM_RATE) {
        // A restart, a seek or a new run: pick it up from here, quietly.
        t->moved_at = frame->end;
    } else if (s.frame > t->frame) {
        if (r.effects) moments(t, frame, r);
        t->moved_at = frame->end;
    }
    if (r.paused) t->moved_at = frame->end;
    t->seen = true;

    const bool throttle = r.throttle && bike_run_state(s) == RUN_RUNNING;
    const bool pressed = throttle && !t->throttle;
    t->throttle = throttle;
    remember(t, s);

    const bool running = bike_run_state(s) == RUN_RUNNING && frame->end - t->moved_at < kStallSamples;
    if (!r.engine || !running || frame->engine_count >= AUDIO_MAX_ENGINES) return;
    const RigidBody& rear = (s.flags & FLAG_TURNED) ? s.wheel_a : s.wheel_b;
    EngineState& e = frame->engines[frame->engine_count++];
    e.id = r.id;
    e.firing_hz = ride_firing_hz(real(rear.omega));
    e.throttle = throttle ? 1.0f : 0.0f;
    e.gain = r.gain;
    e.pan = r.pan;
    e.rise = pressed ? 1.0f : 0.0f;
}

void ride_sounds_end_frame(RideSounds* sounds) {
    for (RiderTrack& t : sounds->tracks) {
        if (!t.seen) t.used = false;
        t.seen = false;
    }
}
