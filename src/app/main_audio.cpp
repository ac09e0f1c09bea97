// The game's sound in the program: the start-up row of the audio record,
// the user interface's and the online client's moments, and once a frame,
// after the game and the network moved on, the riders the player can hear: the own bike, the ghost, the replays shown and the spied
// online riders, each placed by its distance from the camera. What the game
// is doing (paused, fast-forward, rewind) decides what sounds.
#include <algorithm>
#include <cmath>

#include "app/main_entry.h"
#include "audio/audio.h"
#include "base/app_state.h"
#include "console/config.h"
#include "net/net_battle.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/game.h"
#include "ui/ui_sounds.h"

namespace {

Audio program_audio;

// Riders' voice ids: the own bike, replays A and B, spied riders by user id.
enum : uint32_t {
    RIDER_LIVE = 1,
    RIDER_REPLAY_A = 2,
    RIDER_REPLAY_B = 3,
    RIDER_EXTRA_GHOST = 16,  // and on, one per ghost after the first
    RIDER_SPY_BASE = 0x10000,
};

// A ghost, and the replay of a merge not being followed, are quieter.
constexpr float kGhostGain = 0.45f;
constexpr float kSecondReplayGain = 0.6f;
constexpr float kSpyGain = 0.8f;

AudioSettings settings_from_cvars() {
    AudioSettings s;
    if (Console* console = entry_console(); console && console->created) {
        const CvarValues& v = console->cvars;
        s.sound = v.sound;
        s.volume = v.volume;
        s.enginevolume = v.enginevolume;
        s.effectsvolume = v.effectsvolume;
        s.menuvolume = v.menuvolume;
        s.mutefocus = v.mutefocus;
    }
    return s;
}

bool throttle_of(uint8_t keys) { return (keys & (KEY_THROTTLE | KEY_BRAKE)) == KEY_THROTTLE; }

// The input a replay applied last.
uint8_t replay_keys(const Replay& r) { return r.block_pos > 0 ? r.block[r.block_pos - 1].keys : r.block_prev.keys; }
uint8_t spy_keys(const SpyPlayer& p) {
    return p.input_pos > 0 && p.input_pos <= p.input_count ? p.inputs[p.input_pos - 1].keys : p.prev_input.keys;
}

// Loudness and pan of a rider at (dx, dy) world units from the camera: half
// as loud six units away, fully to one side ten units off centre.
void place(const BikeState& s, FixedVec2 camera, float* gain, float* pan) {
    const double dx = double((s.body.x - camera.x).raw) / 4294967296.0;
    const double dy = double((s.body.y - camera.y).raw) / 4294967296.0;
    const double d2 = (dx * dx + dy * dy) / 36.0;
    *gain = float(1.0 / (1.0 + d2));
    *pan = float(std::clamp(dx / 10.0, -1.0, 1.0)) * 0.8f;
}

struct FrameView {
    FixedVec2 camera{};
    bool engine = true;   // off while fast-forwarding or rewinding
    bool effects = true;
    bool paused = false;
};

void add(const FrameView& view, uint32_t id, const BikeState& state, bool throttle, float gain) {
    RideInput r;
    r.id = id;
    r.state = &state;
    r.throttle = throttle;
    float distance_gain = 1, pan = 0;
    place(state, view.camera, &distance_gain, &pan);
    r.gain = gain * distance_gain;
    r.pan = pan;
    r.engine = view.engine;
    r.effects = view.effects;
    r.paused = view.paused;
    audio_rider(&program_audio, r);
}

FrameView frame_view(const Game& g) {
    FrameView view;
    const GameKeys& k = g.keys;
    bool fast = false;
    for (bool f : k.fast) fast = fast || f;
    const RideSpeed speed =
        ride_speed(g.mode == GAME_MODE_REPLAY || g.mode == GAME_MODE_MERGE, k.pause, k.rewind, fast);
    view.engine = speed.engine;
    view.effects = speed.effects;
    view.paused = speed.paused;
    if (const NetUser* spied = session_spied_user(entry_online())) {
        view.camera = {spied->sim.state.body.x, spied->sim.state.body.y};
    } else if (g.mode == GAME_MODE_REPLAY || g.mode == GAME_MODE_MERGE) {
        const BikeState& s = game_viewed_replay(&g).play_state;
        view.camera = {s.body.x, s.body.y};
    } else {
        view.camera = {g.live.body.x, g.live.body.y};
    }
    return view;
}

void add_game_riders(const FrameView& view, const Game& g) {
    if (!g.level_loaded) return;
    switch (g.mode) {
        case GAME_MODE_PLAY:
        case GAME_MODE_GHOST:
            add(view, RIDER_LIVE, g.live, g.playing && g.keys.throttle && !g.keys.brake, 1.0f);
            if (g.mode == GAME_MODE_GHOST && g.ghost_running) {
                add(view, RIDER_REPLAY_B, g.b->play_state, throttle_of(replay_keys(*g.b)), kGhostGain);
                // Each ghost beside the first is quieter the more there are,
                // so a crowd of them does not drown the own engine.
                const float each = kGhostGain / float(1 + g.extra_count);
                for (int i = 0; i < g.extra_count; ++i)
                    add(view, RIDER_EXTRA_GHOST + uint32_t(i), g.extra[i].play_state,
                        throttle_of(replay_keys(g.extra[i])), each);
            }
            break;
        case GAME_MODE_REPLAY: add(view, RIDER_REPLAY_A, g.a->play_state, throttle_of(replay_keys(*g.a)), 1.0f); break;
        case GAME_MODE_MERGE: {
            const bool a_viewed = g.merge_view == 0;
            add(view, RIDER_REPLAY_A, g.a->play_state, throttle_of(replay_keys(*g.a)), a_viewed ? 1.0f : kSecondReplayGain);
            add(view, RIDER_REPLAY_B, g.b->play_state, throttle_of(replay_keys(*g.b)), a_viewed ? kSecondReplayGain : 1.0f);
            break;
        }
        default: break;  // the free camera has no rider
    }
}

void add_spied_riders(const FrameView& view) {
    const NetUser* spied = session_spied_user(entry_online());
    for (size_t i = 0; i < session_spy_count(entry_online()); ++i) {
        const NetUser* user = session_spy_at(entry_online(), i);
        if (!user || !(user->sim.active || user == spied)) continue;
        FrameView spy_view = view;
        spy_view.engine = true;
        spy_view.effects = true;
        spy_view.paused = false;
        add(spy_view, RIDER_SPY_BASE + user->id, user->sim.state, throttle_of(spy_keys(user->sim)), kSpyGain);
    }
}

void play_ui_sound(void*, UiSound sound) {
    switch (sound) {
        case UI_SOUND_MOVE: audio_cue(&program_audio, CUE_MENU_MOVE); break;
        case UI_SOUND_ACCEPT: audio_cue(&program_audio, CUE_MENU_ACCEPT); break;
        case UI_SOUND_NOTIFY: audio_cue(&program_audio, CUE_NOTIFY); break;
    }
}

// The online moments with a sound, seen from their records: a new chat line
// (the log counts every line it adds, also once it is full) and a
// battle starting or ending.
struct OnlineWatch {
    bool primed = false;
    uint64_t chat_added = 0;
    int chat_count = 0;
    bool battle_running = false;
};
OnlineWatch online_watch;

void watch_online() {
    const MessageLog& chat = entry_online()->session.chat;
    const uint64_t added = chat.added;
    const int count = message_log_count(chat);
    const bool running = net_battles(entry_online()).state.running;
    OnlineWatch& w = online_watch;
    if (w.primed) {
        if (added != w.chat_added || count != w.chat_count) {
            if (count > 0) audio_cue(&program_audio, CUE_CHAT);
        }
        if (running != w.battle_running) audio_cue(&program_audio, running ? CUE_BATTLE_START : CUE_BATTLE_END);
    }
    w = OnlineWatch{true, added, count, running};
}

}  // namespace

Audio* entry_audio() { return &program_audio; }

ErrorCode entry_audio_start() {
    TRY(audio_start(&program_audio));
    static const UiSoundPlayer player = {nullptr, play_ui_sound};
    ui_sounds_set_player(&player);
    return ERR_OK;
}

void entry_audio_stop() {
    ui_sounds_set_player(nullptr);
    audio_stop(&program_audio);
}

void entry_audio_update() {
    if (!program_audio.started) return;
    FrameView view;
    const Game* game = entry_game();
    if (game) view = frame_view(*game);
    watch_online();
    audio_frame_begin(&program_audio, settings_from_cvars(), entry_app()->run.window_focused,
                      view.paused ? uint32_t{AUDIO_FRAME_PAUSED} : 0u);
    if (game) add_game_riders(view, *game);
    add_spied_riders(view);
    audio_frame_end(&program_audio);
}
