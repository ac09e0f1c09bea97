// vurix-imggen IN.img OUT.tga: draws a small picture from a text description
// and writes it as an uncompressed TGA, the form the renderer reads.
//
// The description is one command a line; '#' starts a comment. Coordinates
// are pixels from the top-left corner, x to the right and y downward, as one
// reads the art. Colours are hex RRGGBB or RRGGBBAA in straight alpha.
//
//   size W H                 the picture (required first; 1..4096 each)
//   depth 24|32              bits per pixel of the file (default 32)
//   fill COLOUR              every pixel
//   rect X Y W H COLOUR      a filled rectangle (clipped to the picture)
//   checker CELL COLOUR COLOUR   a checkerboard of CELL-pixel squares
//   key CHAR COLOUR          what CHAR means in art rows
//   art X Y                  the lines up to "end" are rows of key characters,
//                            the first line at row Y; ' ' and '.' leave a
//                            pixel unchanged unless they are keys themselves
//
// The file is written bottom row first (the TGA origin at the bottom left),
// so texture row 0 is the picture's bottom row. 32-bit colours are stored
// premultiplied, which is how the renderer blends.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Picture {
    int width = 0, height = 0;
    int depth = 32;
    std::vector<Rgba> pixels;  // top row first
    std::map<char, Rgba> keys;
};

struct Failure {
    std::string message;
};

[[noreturn]] void fail(int line, const std::string& what) {
    throw Failure{"line " + std::to_string(line) + ": " + what};
}

Rgba parse_colour(const std::string& text, int line) {
    if (text.size() != 6 && text.size() != 8) fail(line, "colour must be RRGGBB or RRGGBBAA: " + text);
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) fail(line, "bad colour: " + text);
    }
    auto byte = [&](size_t at) { return uint8_t(std::strtoul(text.substr(at, 2).c_str(), nullptr, 16)); };
    Rgba c{byte(0), byte(2), byte(4), 255};
    if (text.size() == 8) c.a = byte(6);
    return c;
}

int parse_int(std::istringstream& in, int line, const char* what, int lo, int hi) {
    long v;
    if (!(in >> v)) fail(line, std::string("missing ") + what);
    if (v < lo || v > hi) fail(line, std::string(what) + " out of range");
    return int(v);
}

std::string parse_word(std::istringstream& in, int line, const char* what) {
    std::string w;
    if (!(in >> w)) fail(line, std::string("missing ") + what);
    return w;
}

void put(Picture& p, int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = c;
}

void need_size(const Picture& p, int line) {
    if (p.width == 0) fail(line, "\"size\" must come first");
}

Picture parse(std::istream& text) {
    Picture p;
    std::string raw;
    int line = 0;
    while (std::getline(text, raw)) {
        ++line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const size_t hash = raw.find('#');
        std::istringstream in(hash == std::string::npos ? raw : raw.substr(0, hash));
        std::string command;
        if (!(in >> command)) continue;
        if (command == "size") {
            if (p.width != 0) fail(line, "\"size\" given twice");
            p.width = parse_int(in, line, "width", 1, 4096);
            p.height = parse_int(in, line, "height", 1, 4096);
            p.pixels.assign(size_t(p.width) * size_t(p.height), Rgba{0, 0, 0, 0});
        } else if (command == "depth") {
            p.depth = parse_int(in, line, "depth", 24, 32);
            if (p.depth != 24 && p.depth != 32) fail(line, "depth must be 24 or 32");
        } else if (command == "fill") {
            need_size(p, line);
            Rgba c = parse_colour(parse_word(in, line, "colour"), line);
            for (Rgba& px : p.pixels) px = c;
        } else if (command == "rect") {
            need_size(p, line);
            int x = parse_int(in, line, "x", -4096, 4096), y = parse_int(in, line, "y", -4096, 4096);
            int w = parse_int(in, line, "width", 0, 4096), h = parse_int(in, line, "height", 0, 4096);
            Rgba c = parse_colour(parse_word(in, line, "colour"), line);
            for (int j = y; j < y + h; ++j) {
                for (int i = x; i < x + w; ++i) put(p, i, j, c);
            }
        } else if (command == "checker") {
            need_size(p, line);
            int cell = parse_int(in, line, "cell", 1, 4096);
            Rgba a = parse_colour(parse_word(in, line, "colour"), line);
            Rgba b = parse_colour(parse_word(in, line, "colour"), line);
            for (int j = 0; j < p.height; ++j) {
                for (int i = 0; i < p.width; ++i) put(p, i, j, ((i / cell + j / cell) & 1) ? b : a);
            }
        } else if (command == "key") {
            std::string ch = parse_word(in, line, "character");
            if (ch.size() != 1) fail(line, "a key is one character");
            p.keys[ch[0]] = parse_colour(parse_word(in, line, "colour"), line);
        } else if (command == "art") {
            need_size(p, line);
            int x = parse_int(in, line, "x", -4096, 4096), y = parse_int(in, line, "y", -4096, 4096);
            int start = line;
            bool ended = false;
            while (std::getline(text, raw)) {
                ++line;
                if (!raw.empty() && raw.back() == '\r') raw.pop_back();
                if (raw == "end") {
                    ended = true;
                    break;
                }
                for (size_t i = 0; i < raw.size(); ++i) {
                    auto key = p.keys.find(raw[i]);
                    if (key != p.keys.end()) {
                        put(p, x + int(i), y, key->second);
                    } else if (raw[i] != ' ' && raw[i] != '.') {
                        fail(line, std::string("no key for '") + raw[i] + "'");
                    }
                }
                ++y;
            }
            if (!ended) fail(start, "\"art\" without \"end\"");
        } else {
            fail(line, "unknown command \"" + command + "\"");
        }
    }
    if (p.width == 0) fail(line, "no \"size\"");
    return p;
}

std::vector<uint8_t> encode_tga(const Picture& p) {
    const int bpp = p.depth / 8;
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true colour
    out[12] = uint8_t(p.width), out[13] = uint8_t(p.width >> 8);
    out[14] = uint8_t(p.height), out[15] = uint8_t(p.height >> 8);
    out[16] = uint8_t(p.depth);
    out[17] = p.depth == 32 ? 8 : 0;  // alpha bits; origin bottom left
    out.reserve(out.size() + size_t(p.width) * size_t(p.height) * size_t(bpp));
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            if (bpp == 4) {
                auto pm = [&](uint8_t v) { return uint8_t((v * c.a + 127) / 255); };
                out.insert(out.end(), {pm(c.b), pm(c.g), pm(c.r), c.a});
            } else {
                out.insert(out.end(), {c.b, c.g, c.r});
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vurix-imggen IN.img OUT.tga\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "vurix-imggen: cannot open \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> tga;
    try {
        tga = encode_tga(parse(in));
    } catch (const Failure& f) {
        std::fprintf(stderr, "vurix-imggen: %s: %s\n", argv[1], f.message.c_str());
        return 1;
    }
    // Written beside the output and renamed over it, so a failed run never
    // leaves half a picture for the archive.
    const std::string temp = std::string(argv[2]) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(tga.data(), 1, tga.size(), f) == tga.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(temp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "vurix-imggen: cannot write \"%s\"\n", argv[2]);
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
