#include "console/complete.h"

#include <algorithm>
#include <strings.h>

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// One word of the command being typed, as the tokeniser reads it.
struct Word {
    size_t start = 0;     // in the line, quote included
    std::string text;     // quotes and escapes removed
    bool quoted = false;  // begins with a double quote
    bool closed = false;  // its closing quote was typed
};

// The words of the last ";"-separated command of the line, and whether the
// line ends after a separator (a new word is begun).
struct Tail {
    std::vector<Word> words;
    bool new_word = true;
};

Tail read_tail(const std::string& line) {
    size_t start = 0;
    bool in_quote = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            in_quote = !in_quote;
        } else if (line[i] == ';' && !in_quote) {
            start = i + 1;
        }
    }
    Tail tail;
    size_t i = start;
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        Word w;
        w.start = i;
        bool quoted = line[i] == '"';
        if (quoted) ++i;
        while (i < line.size()) {
            char c = line[i];
            if (quoted && c == '"') {
                w.closed = true;
                ++i;
                break;
            }
            if (!quoted && blank(c)) break;
            if (c == '\\') {
                if (i + 1 < line.size()) w.text += line[i + 1];
                i += 2;
                continue;
            }
            w.text += c;
            ++i;
        }
        w.quoted = quoted;
        tail.words.push_back(w);
    }
    // The last word is the one being typed unless a blank follows it (an
    // open quote takes blanks in).
    if (!tail.words.empty()) {
        const Word& last = tail.words.back();
        bool open = last.quoted && !last.closed;
        tail.new_word = !open && !line.empty() && blank(line.back());
    }
    return tail;
}

bool starts_with(const std::string& name, const std::string& prefix, bool ignore_case) {
    if (name.size() < prefix.size()) return false;
    if (!ignore_case) return name.compare(0, prefix.size(), prefix) == 0;
    return strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool less_ignoring_case(const std::string& a, const std::string& b) {
    int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

// The names of `all` that begin with prefix: as typed when any does, else
// ignoring the case; sorted, each once.
std::vector<std::string> matching(const std::vector<std::string>& all, const std::string& prefix) {
    std::vector<std::string> found;
    for (bool ignore_case : {false, true}) {
        for (const std::string& name : all)
            if (starts_with(name, prefix, ignore_case)) found.push_back(name);
        if (!found.empty()) break;
    }
    std::sort(found.begin(), found.end(), less_ignoring_case);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The longest beginning all names share, ignoring the case; spelled as the
// first name.
std::string common_beginning(const std::vector<std::string>& names) {
    std::string common = names.front();
    for (const std::string& name : names) {
        size_t n = 0;
        while (n < common.size() && n < name.size() &&
               std::tolower(static_cast<unsigned char>(common[n])) == std::tolower(static_cast<unsigned char>(name[n])))
            ++n;
        common.resize(n);
    }
    return common;
}

bool needs_quotes(const std::string& name) {
    return name.find_first_of(" \t;\"\\") != std::string::npos;
}

// The word as the tokeniser reads it back: bare, or quoted with escapes;
// `complete` closes the quote.
std::string written(const std::string& name, bool quoted, bool complete) {
    if (!quoted) return name;
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    if (complete) out += '"';
    return out;
}

}  // namespace

Completion console_complete(const char* text, const CompleteSource& source) {
    Completion result;
    result.line = text;
    Tail tail = read_tail(result.line);
    Word current;
    size_t index = tail.words.size();
    if (tail.new_word || tail.words.empty()) {
        current.start = result.line.size();
    } else {
        current = tail.words.back();
        --index;
    }
    int kind = CSYS_ARG_NAME;
    std::string sign;  // the "+" or "-" of a hold command, kept in front
    std::string prefix = current.text;
    if (index == 0) {
        if (!current.quoted && !prefix.empty() && (prefix[0] == '+' || prefix[0] == '-')) {
            sign = prefix.substr(0, 1);
            prefix.erase(0, 1);
        }
    } else {
        std::string command = tail.words[0].text;
        if (!command.empty() && (command[0] == '+' || command[0] == '-')) command.erase(0, 1);
        kind = source.arg_kind ? source.arg_kind(source.user, command.c_str(), int(index)) : CSYS_ARG_NONE;
    }
    if (kind == CSYS_ARG_NONE || !source.names) return result;
    std::vector<std::string> all;
    source.names(source.user, kind, &all);
    result.candidates = matching(all, prefix);
    if (result.candidates.empty()) return result;
    bool unique = result.candidates.size() == 1;
    std::string name = unique ? result.candidates.front() : common_beginning(result.candidates);
    // Several names that share nothing beyond what was typed: the line stays.
    if (!unique && name.size() <= prefix.size()) return result;
    bool quoted = current.quoted || needs_quotes(name);
    result.line.resize(current.start);
    result.line += sign + written(name, quoted, unique);
    if (unique) result.line += ' ';
    return result;
}

std::vector<std::string> completion_lines(const std::vector<std::string>& candidates, size_t width,
                                          size_t max_lines) {
    std::vector<std::string> lines;
    std::vector<size_t> counts;  // names on each line
    for (const std::string& name : candidates) {
        if (lines.empty() || lines.back().size() + 2 + name.size() > width) {
            lines.push_back(name);
            counts.push_back(1);
        } else {
            lines.back() += "  " + name;
            ++counts.back();
        }
    }
    if (max_lines == 0 || lines.size() <= max_lines) return lines;
    size_t shown = 0;
    for (size_t i = 0; i + 1 < max_lines; ++i) shown += counts[i];
    lines.resize(max_lines - 1);
    lines.push_back("... and " + std::to_string(candidates.size() - shown) + " more");
    return lines;
}

int csys_arg_kind(const Csys* cs, const char* command, int index) {
    const CsysCommand* found = csys_find_command(cs, command);
    if (!found || index < 1 || index > found->arg_count) return CSYS_ARG_NONE;
    return found->arg_kind;
}

void csys_list_names(const Csys* cs, int kind, std::vector<std::string>* out) {
    if (kind != CSYS_ARG_NAME && kind != CSYS_ARG_CVAR) return;
    for (uint64_t i = 0; i < cs->cvars.size(); ++i) out->push_back(cs->cvars[i].name);
    if (kind == CSYS_ARG_CVAR) return;
    for (uint64_t i = 0; i < cs->commands.size(); ++i) out->push_back(cs->commands[i].name);
    for (uint64_t i = 0; i < cs->aliases.size(); ++i) out->push_back(cs->aliases[i].name);
}
