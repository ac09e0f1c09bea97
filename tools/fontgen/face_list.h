// The list of fonts to make: one line per font, "name size face-file", with
// "#" starting a comment. The size is in pixels: the em of an outline face,
// the strike height of a bitmap face.
#pragma once
#include <string>
#include <vector>

struct FaceEntry {
    std::string name;  // resource name without ".fnt"
    int size = 0;
    std::string face;  // path of the face file
    int line = 0;
};

bool face_list_parse(const std::string& text, std::vector<FaceEntry>* entries, std::string* error);
