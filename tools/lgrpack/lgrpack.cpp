/*
 * Turns a picture list and its pictures into the bytes of one pack. The list is parsed into lines
 * first, then one picture is loaded per line, and lines and pictures travel on as two arrays
 * matched by index. The build step makes a palette from all pictures before it maps any of them,
 * then describes each picture to the pack writer. Error codes above zero mean failure, and each
 * layer puts its own context in front of the reason: the parser the line number, the file step the
 * list or picture path.
 */
#include "lgrpack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/strings.h"
#include "quantise.h"
#include "render/lgr_write.h"

namespace {

std::string at_line(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The limit of nine characters keeps any accepted value within 32 bits, so the conversion cannot
// overflow. A sign is accepted, so callers check the range themselves; a lone "-" fails because
// nothing is consumed and the end pointer still stands on it.
bool parse_int(const std::string& s, int32_t* out) {
    if (s.empty() || s.size() > 9) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0') return false;
    *out = int32_t(v);
    return true;
}

bool parse_clipping(const std::string& s, int32_t* out) {
    if (s.size() != 1) return false;
    switch (s[0]) {
    case 'U': case 'u': *out = CLIP_NONE; return true;
    case 'G': case 'g': *out = CLIP_GROUND; return true;
    case 'S': case 's': *out = CLIP_SKY; return true;
    default: return false;
    }
}

bool same(const std::string& a, const char* b) { return compare_nocase(a.c_str(), b) == 0; }

// Needs at least one word, which the caller ensures by skipping blank lines. The fixed fields
// depend on the kind; what follows them is read as options in any order.
ErrorCode parse_line(const std::vector<std::string>& words, PackListLine* line, std::string* why) {
    line->name = words[0];
    if (words.size() < 2) {
        *why = "no kind after the name";
        return ERR_INVALID;
    }
    const std::string& kind = words[1];
    // Index of the first word not yet consumed; each kind moves it past its own fixed fields
    // before the option loop starts.
    size_t next = 2;
    if (same(kind, "pict") || same(kind, "text")) {
        line->listed = true;
        line->kind = same(kind, "pict") ? PICTURE_KIND_PICTURE : PICTURE_KIND_TEXTURE;
        if (words.size() < 4 || !parse_int(words[2], &line->distance) || !parse_clipping(words[3], &line->clipping)) {
            *why = "pict and text need a distance and a clipping letter (U, G or S)";
            return ERR_INVALID;
        }
        if (line->distance < PICTURE_DISTANCE_MIN || line->distance > PICTURE_DISTANCE_MAX) {
            *why = "distance " + words[2] + " is not 1 to 999";
            return ERR_INVALID;
        }
        next = 4;
    } else if (same(kind, "mask")) {
        line->listed = true;
        line->kind = PICTURE_KIND_MASK;
        // The clipping letter of a mask is optional, so a word containing '=' is left for the
        // option loop. "m mask S transparency=11" takes S here, while "m mask transparency=11"
        // keeps the default clipping.
        if (words.size() > 2 && words[2].find('=') == std::string::npos) {
            if (!parse_clipping(words[2], &line->clipping)) {
                *why = "a mask takes only a clipping letter (U, G or S)";
                return ERR_INVALID;
            }
            next = 3;
        }
    } else if (same(kind, "part")) {
        line->listed = false;
        line->kind = PICTURE_KIND_NONE;
    } else {
        *why = "kind \"" + kind + "\" is not pict, text, mask or part";
        return ERR_INVALID;
    }
    for (; next < words.size(); ++next) {
        const std::string& w = words[next];
        // A reverse search limited to position 0 matches only at the start of the word, so this is
        // a prefix test.
        if (w.rfind("transparency=", 0) == 0) {
            const std::string value = w.substr(13);
            // Since values below the opaque mode are refused, a written "transparency=-1" cannot
            // pass for the automatic setting, which therefore means that no option was given.
            if (!parse_int(value, &line->transparency) || line->transparency < TRANSPARENCY_OPAQUE ||
                line->transparency > TRANSPARENCY_TOP_RIGHT) {
                *why = "transparency " + value + " is not 10 to 15";
                return ERR_INVALID;
            }
        } else if (w.rfind("file=", 0) == 0 && w.size() > 5) {
            line->file = w.substr(5);
        } else {
            *why = "unexpected \"" + w + "\"";
            return ERR_INVALID;
        }
    }
    // The limit depends on where the name ends up, so it can be checked only after the kind is
    // known.
    const size_t limit = line->listed ? size_t(LGR_LIST_NAME_BYTES) : size_t(LGR_PCX_NAME_BYTES - 5);
    if (line->name.size() > limit) {
        *why = "name \"" + line->name + "\" is longer than " + std::to_string(limit) + " characters";
        return ERR_INVALID;
    }
    return ERR_OK;
}

// The mode the game will apply: unlisted pictures and textures get theirs from
// the loader, not from the list.
int32_t effective_transparency(const PackListLine& line, bool has_transparent) {
    // A transparency written for a part is ignored here; the name decides alone.
    if (!line.listed) return same(line.name, "qgrass") ? TRANSPARENCY_OPAQUE : TRANSPARENCY_TOP_LEFT;
    // Textures are opaque even when the list asks for something else or the picture has
    // transparent pixels; the build step warns about both.
    if (line.kind == PICTURE_KIND_TEXTURE) return TRANSPARENCY_OPAQUE;
    if (line.transparency != LGRPACK_TRANSPARENCY_AUTO) return line.transparency;
    return has_transparent ? TRANSPARENCY_INDEX0 : TRANSPARENCY_OPAQUE;
}

// Gives the palette index that a mode makes see-through, or -1 for none. Rows run top first, so in
// a 3 by 2 picture the top-left pixel is element 0, the top-right element 2 and the bottom-right
// element 5. The indices must not be empty; the build step refuses empty pictures before calling.
int transparent_index(int32_t mode, const std::vector<uint8_t>& indices, uint32_t width) {
    switch (mode) {
    case TRANSPARENCY_INDEX0: return 0;
    case TRANSPARENCY_TOP_LEFT_OLD:
    case TRANSPARENCY_TOP_LEFT: return indices.front();
    case TRANSPARENCY_BOTTOM_RIGHT: return indices.back();
    case TRANSPARENCY_TOP_RIGHT: return indices[width - 1];
    default: return -1;
    }
}

// An empty file counts as read: only the string stream notes that nothing was copied, and the test
// at the end looks at the input stream.
bool read_text(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return !in.bad();
}

}  // namespace

// Stops at the first bad line; the lines accepted before it stay in the output, so the result is
// meaningful only on success.
ErrorCode lgrpack_parse_list(const std::string& text, std::vector<PackListLine>* lines, std::string* error) {
    lines->clear();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++number;
        // The cut comes before the split into words, so '#' cannot be part of a name or path.
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.resize(hash);
        std::istringstream words_in(raw);
        std::vector<std::string> words;
        // Extraction drops all white space, including the carriage return that a list with Windows
        // line ends leaves at the end of each line.
        for (std::string w; words_in >> w;) words.push_back(w);
        if (words.empty()) continue;
        PackListLine line;
        line.line_number = number;
        std::string why;
        if (parse_line(words, &line, &why) > 0) {
            *error = at_line(number, why);
            return ERR_INVALID;
        }
        // Names must be unique regardless of case and across all kinds: a part "Barrel" clashes
        // with a picture "barrel".
        for (const PackListLine& other : *lines) {
            if (compare_nocase(other.name.c_str(), line.name.c_str()) == 0) {
                *error = at_line(number, "\"" + line.name + "\" is already on line " + std::to_string(other.line_number));
                return ERR_INVALID;
            }
        }
        lines->push_back(std::move(line));
    }
    return ERR_OK;
}

ErrorCode lgrpack_build(const std::vector<PackListLine>& lines, const std::vector<RgbaPicture>& pictures,
                        std::vector<uint8_t>* out, std::vector<std::string>* warnings, std::string* error) {
    if (lines.size() != pictures.size()) {
        *error = "one picture is needed for every line";
        return ERR_GENERAL;
    }
    std::vector<const RgbaPicture*> all;
    for (const RgbaPicture& p : pictures) all.push_back(&p);
    Palette palette;
    quantise_build_palette(&palette, all);

    // Both arrays get their final size here. The entries hold plain pointers into the index
    // arrays, which must stay in place until the writer has run.
    std::vector<std::vector<uint8_t>> indices(lines.size());
    std::vector<LgrWriteEntry> entries(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const PackListLine& line = lines[i];
        const RgbaPicture& picture = pictures[i];
        if (picture.width == 0 || picture.height == 0) {
            *error = line.name + ": empty picture";
            return ERR_INVALID;
        }
        indices[i] = quantise_map(palette, picture);
        bool has_transparent = false;
        // Starts at the first pixel's alpha byte and steps over four bytes to the next one.
        for (size_t p = 3; p < picture.rgba.size(); p += 4) has_transparent |= picture.rgba[p] < RGBA_OPAQUE_ALPHA;

        const int32_t mode = effective_transparency(line, has_transparent);
        // Catches a requested mode that will not apply, such as 14 on a texture, which becomes 10.
        if (line.transparency != LGRPACK_TRANSPARENCY_AUTO && line.transparency != mode) {
            warnings->push_back(line.name + ": transparency " + std::to_string(line.transparency) +
                                " is replaced by " + std::to_string(mode) + " when the pack is read");
        }
        const int t = transparent_index(mode, indices[i], picture.width);
        // With transparent pixels, which were mapped to index 0, only a see-through index of 0
        // hides them. If mode 14 finds index 37 in the top-left corner, then 37 is hidden and the
        // transparent pixels show.
        if (has_transparent && t != QUANTISE_TRANSPARENT_INDEX) {
            warnings->push_back(line.name + ": transparent pixels will show (transparency " + std::to_string(mode) +
                                (mode == TRANSPARENCY_OPAQUE ? " is opaque)" : " takes an opaque corner pixel)"));
        } else if (t > QUANTISE_TRANSPARENT_INDEX) {
            warnings->push_back(line.name + ": the colour of its corner pixel (index " + std::to_string(t) +
                                ") turns transparent everywhere in it");
        }

        LgrWriteEntry& e = entries[i];
        copy_bounded(e.name, line.name.c_str());
        e.listed = line.listed;
        e.kind = line.kind;
        // Masks are written with 0 even if a caller filled in a distance.
        e.distance = line.kind == PICTURE_KIND_MASK ? 0 : line.distance;
        e.clipping = line.clipping;
        // For an unlisted picture the computed mode serves only the warnings above; the entry gets
        // a fixed value, "qgrass" included.
        e.transparency = line.listed ? mode : TRANSPARENCY_TOP_LEFT;
        e.indices = indices[i].data();
        e.width = picture.width;
        e.height = picture.height;
    }
    char message[LGR_WRITE_MESSAGE_SIZE];
    const ErrorCode err = lgr_write(out, entries.data(), int32_t(entries.size()), palette.rgb, message);
    if (err > 0) *error = message;
    return err;
}

ErrorCode lgrpack_build_files(const char* list_path, const char* folder, std::vector<uint8_t>* out,
                              std::vector<std::string>* warnings, std::string* error) {
    std::string text;
    if (!read_text(list_path, &text)) {
        *error = std::string("cannot read ") + list_path;
        return ERR_IO;
    }
    std::vector<PackListLine> lines;
    std::string why;
    if (lgrpack_parse_list(text, &lines, &why) > 0) {
        *error = std::string(list_path) + ": " + why;
        return ERR_INVALID;
    }
    std::vector<RgbaPicture> pictures(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // A path given with "file=" is used as it stands, extension included, and a missing file
        // is then reported by the loader.
        std::string path = std::string(folder) + "/";
        if (!lines[i].file.empty()) {
            path += lines[i].file;
        } else {
            const std::string stem = path + lines[i].name;
            path = stem + ".tga";
            // Opening a stream serves as the test for existence. The .tga is preferred, so a .png
            // of the same name is used only when the .tga cannot be opened.
            if (!std::ifstream(path)) path = stem + ".png";
            if (!std::ifstream(path)) {
                *error = stem + ".tga: no such picture (nor .png)";
                return ERR_NOT_FOUND;
            }
        }
        std::string load_error;
        const ErrorCode err = rgba_picture_load(&pictures[i], path.c_str(), &load_error);
        if (err > 0) {
            *error = path + ": " + load_error;
            return err;
        }
    }
    // The pictures were loaded by line index, which gives the matching order the build step relies
    // on.
    return lgrpack_build(lines, pictures, out, warnings, error);
}
