/*
 * Parses the font list line by line: a comment is cut off, the rest is split at white space, and
 * an entry is appended only after its name, size and uniqueness have passed. The first bad line
 * stops the parse with a numbered message, and the entries before it stay in the vector.
 */
#include "face_list.h"

#include <cctype>
#include <sstream>

namespace {

bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > 27) return false;  // room for "_0.tga" in 31 characters
    for (char c : name) {
        // The casts matter because islower and isdigit are undefined for the negative values a
        // plain char can hold.
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) &&
            c != '_') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool face_list_parse(const std::string& text, std::vector<FaceEntry>* entries, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        FaceEntry e;
        e.line = number;
        std::string size, extra;
        if (!(fields >> e.name)) continue;  // blank or comment
        // A face path cannot contain spaces, since its second part would be read as a fourth field
        // and refused.
        if (!(fields >> size >> e.face) || (fields >> extra)) {
            *error = "line " + std::to_string(number) + ": expected \"name size face-file\"";
            return false;
        }
        if (!valid_name(e.name)) {
            *error = "line " + std::to_string(number) + ": bad font name \"" + e.name + "\"";
            return false;
        }
        size_t used = 0;
        try {
            e.size = std::stoi(size, &used);
        } catch (...) {
            used = 0;
        }
        // stoi stops at the first character it cannot use, so "12px" leaves used at 2 against a
        // length of 4 and is refused. After an exception used is 0, which cannot match because
        // size holds at least one character.
        if (used != size.size() || e.size < 4 || e.size > 128) {
            *error = "line " + std::to_string(number) + ": bad pixel size \"" + size + "\"";
            return false;
        }
        for (const FaceEntry& other : *entries) {
            if (other.name == e.name) {
                *error = "line " + std::to_string(number) + ": font \"" + e.name + "\" listed twice";
                return false;
            }
        }
        entries->push_back(e);
    }
    return true;
}
