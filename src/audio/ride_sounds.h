// What a ride sounds like, read off the riders' states frame by frame: the
// engine from the rear wheel's spin and the throttle, and the moments worth
// a sound (apples, the flower, death, volts, turns, wheels hitting the
// ground) from what changed in the state since the last frame. Nothing here
// touches the simulation; live runs, replays, ghosts and spied riders are
// all just states that move on.
#pragma once
#include <cstdint>

#include "audio/audio_frame.h"

struct BikeState;

// One rider seen in a frame.
struct RideInput {
    uint32_t id = 0;                   // stable while the same rider is shown
    const BikeState* state = nullptr;
    bool throttle = false;             // its throttle input (and no brake)
    float gain = 1;                    // ghost, distance
    float pan = 0;
    bool engine = true;                // false: fast-forward or rewind mute it
    bool effects = true;               // false: its moments make no sound
    bool paused = false;               // the game holds it still: not a stall
};

constexpr int RIDE_TRACKS = 40;

struct RiderTrack {
    bool used = false;
    bool seen = false;  // in the current frame
    uint32_t id = 0;
    int64_t frame = 0;
    uint32_t run_state = 0;
    uint32_t apples = 0;
    int64_t last_volt = 0, last_turn = 0;
    double wheel_v[2][2] = {};  // vx, vy of wheels A and B
    bool throttle = false;
    uint64_t moved_at = 0;
    uint64_t impact_at = 0;  // timeline sample of its last impact sound  // timeline sample when its frame last advanced
};

struct RideSounds {
    RiderTrack tracks[RIDE_TRACKS];
};

// What the game's speed keys do to the sound of a replay being watched:
// pausing holds everything, fast-forward and rewind silence the engine and
// its moments (which would come in bursts); slow motion sounds as it goes.
// The live ride has no speed keys.
struct RideSpeed {
    bool engine = true;
    bool effects = true;
    bool paused = false;
};
RideSpeed ride_speed(bool watching_replay, bool pause, bool rewind, bool fast);

// Firing frequency for a rear wheel spinning at omega (radians per time
// unit of the simulation, either sign).
float ride_firing_hz(double omega);
// Loudness from a wheel's speed change in one frame (units per time unit),
// 0 below an impact.
float ride_impact_gain(double speed_change, int64_t steps);

// Adds the rider's engine and this frame's cues to frame, whose sounds span
// [frame->start, frame->end) on the timeline.
void ride_sounds_observe(RideSounds* sounds, AudioFrame* frame, const RideInput& rider);
// After the frame's riders: forgets the ones not seen.
void ride_sounds_end_frame(RideSounds* sounds);
// Pushes a cue into frame (dropped when the frame is full).
void audio_frame_add_cue(AudioFrame* frame, const CueEvent& cue);
