/*
 * Plays a text script on a virtual SDL joystick, so that its buttons and axes arrive as those of a
 * real controller would. gamepad_script_start loads the lines and plugs the pad in,
 * gamepad_script_step runs those that are due, and gamepad_script_stop removes the pad. Progress
 * lives in one shared record: the next line, the time before which nothing runs, and the log text
 * being waited for. The log callback marks that text as seen, which lets the waiting line pass on
 * a later step.
 */
#include "platform/gamepad_script.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"

namespace {

// Pause after a command, in the units of the now passed to gamepad_script_step.
constexpr double STEP_GAP = 0.1;

// One pad per process: the log sink that watches for "wait" lines stays
// registered for the program's life, so the script it reads does too.
struct PadScript {
    std::vector<std::string> lines;
    size_t next = 0;
    double resume_at = 0;        // no step before this time
    std::string waiting_for;     // a "wait" line's text, until logged
    bool seen = false;           // that text was logged
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    bool sink = false;
    int pending_release = -1;    // the button a "tap" lets go of next
};
PadScript script;

// Matches any part of a log message. The empty test is needed because strstr finds an empty text
// in everything.
void watch_log(void*, const char* text) {
    if (!script.waiting_for.empty() && std::strstr(text, script.waiting_for.c_str())) script.seen = true;
}

// Does nothing while a pad is plugged in, so a script may repeat the command; the pad from
// gamepad_script_start counts as the first.
void plug() {
    if (script.joystick) return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "vurix test pad";
    script.device = SDL_JoystickAttachVirtualEx(&desc);
    if (script.device < 0) {
        log_error("test pad: %s", SDL_GetError());
        return;
    }
    script.joystick = SDL_JoystickOpen(script.device);
}

void unplug() {
    if (!script.joystick) return;
    SDL_JoystickClose(script.joystick);
    SDL_JoystickDetachVirtual(script.device);
    script.joystick = nullptr;
    script.device = -1;
}

void set_axis(SDL_GameControllerAxis axis, int value) {
    // A trigger's 0..32767 comes from the whole range of the joystick's axis.
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // Examples: a trigger value of 0 becomes -32767, 16000 becomes -767 and 32767 stays 32767. The
    // clamp below keeps values outside the range from wrapping in the 16-bit cast.
    const int raw = trigger ? 2 * value - 32767 : value;
    SDL_JoystickSetVirtualAxis(script.joystick, axis, Sint16(raw < -32768 ? -32768 : raw > 32767 ? 32767 : raw));
}

// One line; false when it waits (the line is tried again next frame).
bool run_line(const std::string& line, double now) {
    char word[32] = {}, arg[256] = {};
    int value = 0;
    // The widths leave room for the closing zero in each array. The argument runs to the end of
    // the line, so a "wait" text may contain spaces.
    const int n = std::sscanf(line.c_str(), "%31s %255[^\n]", word, arg);
    // Blank lines and comments cost no time: resume_at is untouched and the next line can run in
    // the same step.
    if (n < 1 || word[0] == '#') return true;
    const std::string w = word;
    if (w == "wait") {
        // The first try arms the wait, so messages logged earlier do not count. Later tries find
        // the same text and keep what watch_log recorded.
        if (script.waiting_for != arg) {
            script.waiting_for = arg;
            script.seen = false;
        }
        if (!script.seen) return false;
        // Cleared so that a later "wait" for the same text is armed afresh.
        script.waiting_for.clear();
    } else if (w == "sleep") {
        // Returns early so that STEP_GAP is not added. Without a number atof gives 0 and there is
        // no pause.
        script.resume_at = now + std::atof(arg);
        return true;
    } else if (w == "plug") {
        plug();
    } else if (w == "unplug") {
        unplug();
    } else if (!script.joystick) {
        log_error("test pad: \"%s\" with no pad plugged in", line.c_str());
    } else if (w == "press" || w == "release" || w == "tap") {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(arg);
        if (b == SDL_CONTROLLER_BUTTON_INVALID) {
            log_error("test pad: no button \"%s\"", arg);
        } else {
            SDL_JoystickSetVirtualButton(script.joystick, b, w == "release" ? 0 : 1);
            // A tap is just a press here; gamepad_script_step sends the release, so that the
            // button stays down for a while.
            if (w == "tap") script.pending_release = b;
        }
    } else if (w == "axis") {
        char name[64] = {};
        if (std::sscanf(arg, "%63s %d", name, &value) == 2 &&
            SDL_GameControllerGetAxisFromString(name) != SDL_CONTROLLER_AXIS_INVALID) {
            set_axis(SDL_GameControllerGetAxisFromString(name), value);
        } else {
            log_error("test pad: cannot read \"%s\"", line.c_str());
        }
    } else {
        log_error("test pad: cannot read \"%s\"", line.c_str());
    }
    // Lines that were reported as errors also take the gap.
    script.resume_at = now + STEP_GAP;
    return true;
}

}  // namespace

void gamepad_script_start() {
    const char* path = std::getenv("VURIX_TEST_PAD");
    // Without the variable no lines are loaded, and gamepad_script_step returns at once.
    if (!path || !*path) return;
    std::ifstream in(path);
    if (!in) {
        log_error("test pad: cannot read %s", path);
        return;
    }
    script.lines.clear();
    script.next = 0;
    script.resume_at = 0;
    for (std::string line; std::getline(in, line);) script.lines.push_back(line);
    // Registered once however often the script is started, since a second callback is not wanted
    // for the same record.
    if (!script.sink) script.sink = log_add_callback(LOG_INFO | LOG_ERROR, watch_log, nullptr) <= 0;
    plug();
    log_info("test pad: %zu lines from %s", script.lines.size(), path);
}

void gamepad_script_step(double now) {
    if (script.lines.empty() || now < script.resume_at) return;
    // The release goes ahead of the next line and takes a gap of its own. For a tap at 5.0 it is
    // sent in the first step from 5.1 on, and the next line follows at least 0.1 after that.
    if (script.pending_release >= 0) {
        if (script.joystick) SDL_JoystickSetVirtualButton(script.joystick, script.pending_release, 0);
        script.pending_release = -1;
        script.resume_at = now + STEP_GAP;
        return;
    }
    while (script.next < script.lines.size() && now >= script.resume_at) {
        // A line still waiting leaves next where it is, so the same line is tried again.
        if (!run_line(script.lines[script.next], now)) return;
        ++script.next;
    }
}

// With the lines gone, further steps do nothing until the next start.
void gamepad_script_stop() {
    unplug();
    script.lines.clear();
    script.next = 0;
}
