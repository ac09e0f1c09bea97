// A PanelOut that records what a panel's logic asked for, one string per
// request: the console line itself, "focus <name>", "capture on|off",
// "chat <line>", "clipboard <text>".
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/panel_event.h"

struct PanelRecorder {
    std::vector<std::string> said;
    std::string clipboard;
    PanelOut out;

    PanelRecorder() {
        out.user = this;
        out.run = [](void* u, const char* line) { self(u).said.push_back(line); };
        out.focus = [](void* u, const char* name) { self(u).said.push_back(std::string("focus ") + name); };
        out.key_capture = [](void* u, bool on) { self(u).said.push_back(on ? "capture on" : "capture off"); };
        out.chat_line = [](void* u, const char* line) { self(u).said.push_back(std::string("chat ") + line); };
        out.clipboard_get = [](void* u) -> char* {
            return self(u).clipboard.empty() ? nullptr : strdup(self(u).clipboard.c_str());
        };
        out.clipboard_release = [](void*, char* text) { std::free(text); };
        out.clipboard_set = [](void* u, const char* text) { self(u).clipboard = text; };
    }
    PanelRecorder(const PanelRecorder&) = delete;
    PanelRecorder& operator=(const PanelRecorder&) = delete;

    // Everything said since the last take, joined with " | ".
    std::string take() {
        std::string joined;
        for (const std::string& s : said) joined += (joined.empty() ? "" : " | ") + s;
        said.clear();
        return joined;
    }

private:
    static PanelRecorder& self(void* u) { return *static_cast<PanelRecorder*>(u); }
};
