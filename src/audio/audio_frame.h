// What the game hands the mixer once per frame: the riders' engine states,
// the sounds that start in the frame and the gains of the three buses, all
// stamped on the mixer's own timeline (samples at AUDIO_RATE since the
// device opened). The record is plain and fixed in size so that it can sit
// in the lock-free frame queue (audio/frame_queue.h) and be copied by value.
#pragma once
#include <cstdint>

constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_CHANNELS = 2;
// Samples per channel the mixer renders per device callback it asks for;
// the device may grant another size (audio/device.h keeps the one it got).
constexpr int AUDIO_BUFFER_FRAMES = 256;
// Steps of the simulation per second, and samples per step.
constexpr int AUDIO_SIM_RATE = 500;
constexpr int AUDIO_SAMPLES_PER_STEP = AUDIO_RATE / AUDIO_SIM_RATE;
static_assert(AUDIO_RATE % AUDIO_SIM_RATE == 0);

// The one-shot sounds, by what sets them off.
enum AudioCue : uint8_t {
    CUE_IMPACT = 0,  // a wheel hits the ground; gain from the impact speed
    CUE_APPLE,
    CUE_FLOWER,
    CUE_DEATH,
    CUE_VOLT,
    CUE_TURN,
    CUE_MENU_MOVE,
    CUE_MENU_ACCEPT,
    CUE_NOTIFY,
    CUE_CHAT,
    CUE_BATTLE_START,
    CUE_BATTLE_END,
    CUE_COUNT,
};

// Which bus a cue plays on: ride sounds pause with the game, menu sounds
// never do.
enum AudioBus : uint8_t { BUS_ENGINE = 0, BUS_EFFECTS = 1, BUS_MENU = 2, BUS_COUNT = 3 };
AudioBus audio_cue_bus(AudioCue cue);
const char* audio_cue_name(AudioCue cue);

// One rider's engine as the frame ends. id keys the mixer's voice, so the
// note keeps its phase from frame to frame; a rider missing from a frame
// fades out.
struct EngineState {
    uint32_t id = 0;
    float firing_hz = 0;  // the engine's firing frequency
    float throttle = 0;   // 0 idle .. 1 full
    float gain = 0;       // rider's loudness (ghost, distance), before the bus
    float pan = 0;        // -1 left .. +1 right
    float rise = 0;       // 0 .. 1: a throttle press's blip, set in its frame
};

struct CueEvent {
    uint64_t at = 0;  // timeline sample where it starts (0: as soon as possible)
    AudioCue cue = CUE_IMPACT;
    float gain = 1;
    float pan = 0;
    float pitch = 1;  // playback rate of the rendered sound
};

constexpr int AUDIO_MAX_ENGINES = 24;
constexpr int AUDIO_MAX_CUES = 32;

enum : uint32_t {
    AUDIO_FRAME_PAUSED = 0x1,  // engine and effects hold where they are
};

struct AudioFrame {
    uint64_t start = 0;  // timeline sample the frame's sounds begin at
    uint64_t end = 0;    // and the one they reach at its end
    uint32_t flags = 0;
    float master = 0;               // volume, 0 with sound off or muted
    float bus[BUS_COUNT] = {};      // enginevolume, effectsvolume, menuvolume
    int engine_count = 0;
    int cue_count = 0;
    EngineState engines[AUDIO_MAX_ENGINES];
    CueEvent cues[AUDIO_MAX_CUES];
};
