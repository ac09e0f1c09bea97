// Admin commands, sent on channel "rcon" and answered there: results with
// sender "out", refusals and errors with sender "server".
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/strings.h"
#include "server/battle.h"
#include "server/rcon.h"

namespace {

constexpr const char* kHelp = "commands: kick NAME, mute NAME [MINUTES], unmute NAME, announce TEXT, "
                              "battle stop|abort, shutdown";

// Splits off the first word of text.
std::string first_word(const char** text) {
    // For " mute Bob 5" this returns "mute" and leaves text at "Bob 5". Only spaces separate
    // words, and an empty text gives an empty word.
    const char* s = *text;
    while (*s == ' ') ++s;
    const char* e = s;
    while (*e && *e != ' ') ++e;
    std::string word(s, e);
    while (*e == ' ') ++e;
    *text = e;
    return word;
}

}  // namespace

// Runs one admin command line. The admin check comes before any parsing, each command's branch
// returns by itself, and whatever matches none falls to the help text at the end.
void rcon_command(World* w, Client* c, const char* text) {
    if (!c->account.admin) {
        log_warning("%s: rcon refused (not an admin): %s", c->account.name, text);
        world_notice(w, c, "rcon", true, "Not allowed: rcon is for admins");
        return;
    }
    log_info("%s: rcon %s", c->account.name, text);
    const char* rest = text;
    std::string cmd = first_word(&rest);
    if (cmd == "kick" || cmd == "mute" || cmd == "unmute") {
        std::string name = first_word(&rest);
        Client* target = world_find_user(w, name.c_str());
        if (!target) {
            world_notice(w, c, "rcon", true, "No player \"%s\" online", name.c_str());
            return;
        }
        if (cmd == "kick") {
            // The answer goes out first, as it uses target's name and the admin may be kicking
            // himself.
            world_notice(w, c, "rcon", false, "Kicked %s", target->account.name);
            world_kick(w, target, "You were kicked by an admin");
        } else if (cmd == "mute") {
            // No number means 10 minutes. Text that is not a number reads as 0 and is refused, as
            // is anything above 525600, a year.
            long minutes = rest[0] ? std::strtol(rest, nullptr, 10) : 10;
            if (minutes <= 0 || minutes > 60 * 24 * 365) {
                world_notice(w, c, "rcon", true, "usage: mute NAME [MINUTES]");
                return;
            }
            // 10 minutes add 600000 ms to the current time. A second mute replaces the first
            // deadline and does not add to it.
            target->muted_until_ms = w->now_ms + minutes * 60000;
            world_notice(w, target, "server", true, "You are muted for %ld minute%s", minutes, minutes == 1 ? "" : "s");
            world_notice(w, c, "rcon", false, "Muted %s for %ld minutes", target->account.name, minutes);
        } else {
            target->muted_until_ms = 0;
            world_notice(w, c, "rcon", false, "Unmuted %s", target->account.name);
        }
        return;
    }
    if (cmd == "announce") {
        if (!rest[0]) {
            world_notice(w, c, "rcon", true, "usage: announce TEXT");
            return;
        }
        // The text is passed as an argument to "%s", so a percent sign in it is printed as it
        // stands. The sender is not skipped.
        for (auto& o : w->clients)
            if (o->id && !o->dead) world_notice(w, o.get(), "server", false, "%s", rest);
        return;
    }
    if (cmd == "battle") {
        std::string how = first_word(&rest);
        if (how != "stop" && how != "abort") {
            world_notice(w, c, "rcon", true, "usage: battle stop|abort");
            return;
        }
        // The result says whether there was a battle to end.
        if (battle_admin_end(w, how == "abort")) world_notice(w, c, "rcon", false, "Battle %s", how == "stop" ? "stopped" : "aborted");
        else world_notice(w, c, "rcon", true, "No battle is running");
        return;
    }
    if (cmd == "shutdown") {
        world_notice(w, c, "rcon", false, "Shutting down");
        w->stopping = true;
        return;
    }
    // "help" gets this text as a result; an empty or unknown command gets the same text marked as
    // an error.
    world_notice(w, c, "rcon", cmd != "help", "%s", kHelp);
}
