/*
 * Compiles a line-based level description into a LevelFile. level_source_compile cuts the text
 * into lines and words and passes each line to statement, which sets names and placement or adds
 * shapes, objects and pictures. Between an opening "polygon" or "grass" and its "end", lines go to
 * polygon_statement instead, which gathers points until finish_polygon places and stores them. One
 * Compiler carries the state through all of this, and the first failure recorded in it ends the
 * run.
 */
#include "level_source.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string_view>
#include <vector>


namespace {

// Coordinates beyond this are refused: they would not round-trip through the
// file's doubles exactly and no level needs them.
constexpr double COORD_LIMIT = 1000000.0;
// Bounds what one generator line can add: a generator puts out one point more than its steps, so
// at most 4097.
constexpr int GENERATOR_MAX_STEPS = 4096;

struct Point {
    double x, y;
};

// The state of one compile run. The level and the error must be set before the first statement;
// lines may stay null, and then no source lines are recorded.
struct Compiler {
    LevelFile* level = nullptr;
    LevelSourceError* error = nullptr;
    int line = 0;
    bool failed = false;
    // Placement of the following coordinates: p' = p * scale + offset.
    double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
    // The polygon being collected between "polygon"/"grass" and "end".
    bool in_polygon = false;
    int32_t polygon_grass = 0;
    // The line that opened the polygon, so that errors found at its end, or at the end of the
    // text, point to where it began.
    int polygon_line = 0;
    std::vector<Point> points;
    LevelSourceLines* lines = nullptr;
    // Counted as objects are added. The start and flower counts are judged only after the last
    // line, the apple count at once.
    int starts = 0, flowers = 0, apples = 0;
    bool have_title = false;
};

// Returns false in every case, so a caller can report and leave in one statement. Only the first
// failure is kept; later ones do not overwrite its line or message. Text beyond 511 characters is
// cut off. The attribute lets the compiler check the arguments against the format.
bool fail(Compiler& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool fail(Compiler& c, const char* format, ...) {
    if (c.failed) return false;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    c.failed = true;
    c.error->line = c.line;
    c.error->message = text;
    return false;
}

// Splits one line into words; a word may be a "quoted string" (no escapes).
// '#' outside quotes starts a comment.
bool split_words(Compiler& c, std::string_view line, std::vector<std::string>* words) {
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        const char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
        } else if (ch == '#') {
            break;
        } else if (ch == '"') {
            // An empty pair of quotes still gives a word, an empty one, so the word count stays
            // right.
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return fail(c, "unterminated quoted text");
            words->emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = i;
            // A quote inside a bare word does not open quoted text: ab"c d" splits into ab"c and
            // d". A '#' does end the word, even without a space before it.
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
                   line[end] != '#')
                ++end;
            words->emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool parse_number(Compiler& c, const std::string& word, const char* what, double* out) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The empty word needs its own test, because strtod stops at once on it and the end test alone
    // would accept it as 0. Trailing text as in "12x" is refused by *end, and "inf" and "nan" by
    // isfinite.
    if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
        return fail(c, "%s: expected a number, found \"%s\"", what, word.c_str());
    *out = v;
    return true;
}

bool parse_int(Compiler& c, const std::string& word, const char* what, long lo, long hi, long* out) {
    errno = 0;
    char* end = nullptr;
    // Base 10 throughout, so "010" is ten here, unlike in the id statement.
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno != 0)
        return fail(c, "%s: expected a whole number, found \"%s\"", what, word.c_str());
    if (v < lo || v > hi) return fail(c, "%s: %ld is outside %ld to %ld", what, v, lo, hi);
    *out = v;
    return true;
}

bool expect_count(Compiler& c, const std::vector<std::string>& w, size_t min, size_t max, const char* usage) {
    // The keyword in w[0] is not counted. The list must hold at least that word, or the
    // subtraction would wrap round.
    if (w.size() - 1 < min || w.size() - 1 > max) return fail(c, "usage: %s", usage);
    return true;
}

// Reads count words from w[first] on without checking that they exist, so callers check the word
// count first. On failure the earlier entries of out may already be written.
bool numbers(Compiler& c, const std::vector<std::string>& w, size_t first, size_t count, const char* what,
             double* out) {
    for (size_t i = 0; i < count; ++i)
        if (!parse_number(c, w[first + i], what, &out[i])) return false;
    return true;
}

// Scales first and then shifts, so the offset is in final units: with scale 2 and offset 10, x = 3
// lands at 16. The limit applies to the placed coordinate, not the written one.
bool place(Compiler& c, double x, double y, FixedVec2* out) {
    const double px = x * c.scale_x + c.offset_x;
    const double py = y * c.scale_y + c.offset_y;
    if (std::fabs(px) > COORD_LIMIT || std::fabs(py) > COORD_LIMIT)
        return fail(c, "coordinate (%g, %g) lies beyond +-%g", px, py, COORD_LIMIT);
    *out = vec2_from_doubles(px, py);
    return true;
}

bool steps_ok(Compiler& c, double steps, const char* what, int* out) {
    // Steps arrive as a double along with the other numbers of the line. The range is tested
    // before the cast, and a value such as 2.5 is refused rather than cut down.
    if (steps < 1 || steps > GENERATOR_MAX_STEPS || steps != std::floor(steps))
        return fail(c, "%s: the step count must be a whole number from 1 to %d", what, GENERATOR_MAX_STEPS);
    *out = static_cast<int>(steps);
    return true;
}

// Points on a circle from angle a0 to a1 (degrees, counter-clockwise when
// a1 > a0), both ends included.
void arc_points(std::vector<Point>* out, double cx, double cy, double rx, double ry, double a0, double a1,
                int steps) {
    // Gives steps + 1 points: 0 to 90 degrees in 2 steps yields 0, 45 and 90.
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * std::numbers::pi / 180.0;
        out->push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
}

bool set_name(Compiler& c, char* field, size_t file_bytes, const std::string& value, const char* what) {
    if (value.size() > file_bytes) return fail(c, "%s \"%s\" is longer than %zu characters", what, value.c_str(), file_bytes);
    // Clearing first keeps the tail of an earlier, longer value from showing behind a shorter one.
    // Only file_bytes bytes are written; anything after them in the field is left alone.
    std::memset(field, 0, file_bytes);
    std::memcpy(field, value.data(), value.size());
    return true;
}

// The common end of block polygons and of one-line shapes: it takes c.points, c.polygon_grass and
// c.polygon_line, and adds one polygon to the level. Errors in the vertices are reported at the
// opening line, which is why c.line is swapped for the time being.
bool finish_polygon(Compiler& c) {
    const int saved = c.line;
    c.line = c.polygon_line;
    c.in_polygon = false;
    if (c.points.size() < 3) return fail(c, "a polygon needs at least 3 vertices (has %zu)", c.points.size());
    // A vertex equal to the one before it is dropped, and so is a closing
    // vertex that repeats the first: generators meet at shared end points,
    // the file's polygons close themselves, and a zero-length edge would only
    // add a corner the wheels can catch on.
    std::vector<FixedVec2> vertices;
    vertices.reserve(c.points.size());
    for (const Point& p : c.points) {
        FixedVec2 v;
        if (!place(c, p.x, p.y, &v)) return false;
        // The comparison is between placed, converted values, so points that differ in the source
        // but convert to the same FixedVec2 merge too.
        if (vertices.empty() || !(vertices.back() == v)) vertices.push_back(v);
    }
    while (vertices.size() > 1 && vertices.front() == vertices.back()) vertices.pop_back();
    const size_t count = vertices.size();
    // Counted again because merging can shrink the list: (0,0), (1,0), (1,0), (0,0) passes the
    // first test with 4 points but leaves only 2.
    if (count < 3) return fail(c, "a polygon needs at least 3 distinct vertices (has %zu)", count);
    c.line = saved;
    if (level_add_polygon(c.level, c.polygon_grass, vertices.data(), count) > 0) return fail(c, "out of memory");
    // Added only after the polygon itself, so entry i belongs to the i-th polygon added.
    if (c.lines) c.lines->polygons.push_back(c.polygon_line);
    c.points.clear();
    return true;
}

// Statements inside polygon ... end: a vertex or a generator of vertices.
bool polygon_statement(Compiler& c, const std::vector<std::string>& w) {
    const std::string& k = w[0];
    // Sized for the spiral, which takes the most numbers.
    double v[7];
    int steps = 0;
    if (k == "end") {
        if (!expect_count(c, w, 0, 0, "end")) return false;
        return finish_polygon(c);
    }
    if (k == "arc") {
        if (!expect_count(c, w, 6, 6, "arc CX CY R FROM_DEG TO_DEG STEPS")) return false;
        // The order matters: steps_ok reads v[5], which is set only once numbers has succeeded.
        if (!numbers(c, w, 1, 6, "arc", v) || !steps_ok(c, v[5], "arc", &steps)) return false;
        if (v[2] <= 0) return fail(c, "arc: the radius must be positive");
        arc_points(&c.points, v[0], v[1], v[2], v[2], v[3], v[4], steps);
        return true;
    }
    if (k == "hill") {
        // A smooth bump (half a cosine wave each side) from X0 to X1 on base Y.
        if (!expect_count(c, w, 5, 5, "hill X0 X1 Y HEIGHT STEPS")) return false;
        if (!numbers(c, w, 1, 5, "hill", v) || !steps_ok(c, v[4], "hill", &steps)) return false;
        // For X0 = 0, X1 = 10, Y = 2, HEIGHT = 3 and 4 steps the points are (0, 2), (2.5, 3.5),
        // (5, 5), (7.5, 3.5) and (10, 2). A negative height makes a dip.
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            c.points.push_back({v[0] + (v[1] - v[0]) * t, v[2] + v[3] * (1 - std::cos(2 * std::numbers::pi * t)) / 2});
        }
        return true;
    }
    if (k == "wave") {
        if (!expect_count(c, w, 6, 6, "wave X0 X1 Y AMPLITUDE PERIODS STEPS")) return false;
        if (!numbers(c, w, 1, 6, "wave", v) || !steps_ok(c, v[5], "wave", &steps)) return false;
        // PERIODS counts full sine waves over the whole width: 2 periods in 8 steps put the first
        // crest at step 1 and the first trough at step 3. With only two steps per period every
        // point falls on the base line, and the wave comes out flat.
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            c.points.push_back({v[0] + (v[1] - v[0]) * t, v[2] + v[3] * std::sin(2 * std::numbers::pi * v[4] * t)});
        }
        return true;
    }
    if (k == "spiral") {
        // An arc whose radius changes evenly from R0 to R1 on the way.
        if (!expect_count(c, w, 7, 7, "spiral CX CY R0 R1 FROM_DEG TO_DEG STEPS")) return false;
        if (!numbers(c, w, 1, 7, "spiral", v) || !steps_ok(c, v[6], "spiral", &steps)) return false;
        // Zero is allowed here, unlike for an arc, so a spiral can start or end in its centre.
        if (v[2] < 0 || v[3] < 0) return fail(c, "spiral: the radii must not be negative");
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double r = v[2] + (v[3] - v[2]) * t;
            const double a = (v[4] + (v[5] - v[4]) * t) * std::numbers::pi / 180.0;
            c.points.push_back({v[0] + r * std::cos(a), v[1] + r * std::sin(a)});
        }
        return true;
    }
    if (k == "line") {
        // Evenly spaced points from (X0, Y0) to (X1, Y1), both included.
        if (!expect_count(c, w, 5, 5, "line X0 Y0 X1 Y1 STEPS")) return false;
        if (!numbers(c, w, 1, 5, "line", v) || !steps_ok(c, v[4], "line", &steps)) return false;
        // Both ends are put out even where the neighbouring generator already gave that point;
        // finish_polygon drops the repeat.
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            c.points.push_back({v[0] + (v[2] - v[0]) * t, v[1] + (v[3] - v[1]) * t});
        }
        return true;
    }
    // Tested after the generator names, so any other two words are taken as a vertex, and a
    // misspelt name with one argument is reported as a bad number.
    if (w.size() == 2) {
        if (!numbers(c, w, 0, 2, "vertex", v)) return false;
        c.points.push_back({v[0], v[1]});
        return true;
    }
    return fail(c, "inside a polygon: expected \"X Y\", arc, spiral, hill, wave, line or end, found \"%s\"", k.c_str());
}

// Handles the four object kinds. Only apples may carry options; for the others the word count is
// fixed at three, so the option loop has nothing to read.
bool object_statement(Compiler& c, const std::vector<std::string>& w, uint8_t type) {
    double v[2];
    uint8_t gravity = 0, animation = 0;
    if (type != OBJECT_APPLE) {
        if (!expect_count(c, w, 2, 2, type == OBJECT_START ? "start X Y" : type == OBJECT_FLOWER ? "flower X Y" : "killer X Y"))
            return false;
    } else if (w.size() < 3) {
        return fail(c, "usage: apple X Y [up|down|left|right|none] [anim N]");
    }
    if (!numbers(c, w, 1, 2, w[0].c_str(), v)) return false;
    // Options may come in any order, and a repeated one replaces the earlier value.
    for (size_t i = 3; i < w.size(); ++i) {
        const std::string& o = w[i];
        if (o == "none") gravity = GRAVITY_NONE;
        else if (o == "up") gravity = GRAVITY_UP;
        else if (o == "down") gravity = GRAVITY_DOWN;
        else if (o == "left") gravity = GRAVITY_LEFT;
        else if (o == "right") gravity = GRAVITY_RIGHT;
        else if (o == "anim") {
            long a = 0;
            if (i + 1 >= w.size()) return fail(c, "apple: anim needs a number from 0 to 9");
            // The increment also steps over the number, so the loop does not read it as an option.
            if (!parse_int(c, w[++i], "apple anim", 0, 9, &a)) return false;
            animation = static_cast<uint8_t>(a);
        } else {
            return fail(c, "apple: unknown option \"%s\" (up, down, left, right, none, anim N)", o.c_str());
        }
    }
    // A mirrored drawing keeps its meaning: "left" still points where the
    // drawing's left went.
    if (c.scale_x < 0 && (gravity == GRAVITY_LEFT || gravity == GRAVITY_RIGHT))
        gravity = gravity == GRAVITY_LEFT ? GRAVITY_RIGHT : GRAVITY_LEFT;
    // Each axis is judged by itself: with only the y scale negative, "up" turns into "down" while
    // "left" stays.
    if (c.scale_y < 0 && (gravity == GRAVITY_UP || gravity == GRAVITY_DOWN))
        gravity = gravity == GRAVITY_UP ? GRAVITY_DOWN : GRAVITY_UP;
    FixedVec2 pos;
    if (!place(c, v[0], v[1], &pos)) return false;
    if (type == OBJECT_START) ++c.starts;
    if (type == OBJECT_FLOWER) ++c.flowers;
    // The count goes up only for apples, as the type is tested first. Exactly LEVEL_APPLE_LIMIT
    // apples are accepted; the next one fails.
    if (type == OBJECT_APPLE && ++c.apples > int(LEVEL_APPLE_LIMIT))
        return fail(c, "more than %d apples", int(LEVEL_APPLE_LIMIT));
    if (level_object_count(*c.level) >= LEVEL_OBJECT_LIMIT)
        return fail(c, "more than %d objects", int(LEVEL_OBJECT_LIMIT));
    if (level_add_object(c.level, pos, type, gravity, animation) > 0) return fail(c, "out of memory");
    // Kept in step with the level's objects, one entry for each object added.
    if (c.lines) c.lines->objects.push_back(c.line);
    return true;
}

bool picture_name(Compiler& c, char (&field)[LEVEL_PICTURE_NAME_SIZE], const std::string& value, const char* what) {
    // The file holds 10 bytes; keep one for the terminator so every reader
    // sees a proper name.
    if (value.size() > LEVEL_PICTURE_NAME_SIZE - 1)
        return fail(c, "%s name \"%s\" is longer than %d characters", what, value.c_str(), LEVEL_PICTURE_NAME_SIZE - 1);
    // The array is passed by reference, so sizeof covers the whole field and not a pointer.
    // Clearing all of it leaves a zero after even the longest name.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, value.data(), value.size());
    return true;
}

// picture NAME X Y [distance D] [clip u|g|s]
// texture TEXTURE MASK X Y [distance D] [clip u|g|s]
bool picture_statement(Compiler& c, const std::vector<std::string>& w, bool texture) {
    LevelPicture p;
    const size_t fixed_words = texture ? 5 : 4;
    if (w.size() < fixed_words)
        return fail(c, texture ? "usage: texture TEXTURE MASK X Y [distance D] [clip u|g|s]"
                               : "usage: picture NAME X Y [distance D] [clip u|g|s]");
    double v[2];
    if (texture) {
        if (!picture_name(c, p.texture, w[1], "texture") || !picture_name(c, p.mask, w[2], "mask")) return false;
        if (!numbers(c, w, 3, 2, "texture", v)) return false;
        // Defaults that the options below may replace: a texture starts at distance 600 clipped to
        // the ground, a picture at 500 unclipped.
        p.distance = 600;
        p.clipping = 1;
    } else {
        if (!picture_name(c, p.name, w[1], "picture")) return false;
        if (!numbers(c, w, 2, 2, "picture", v)) return false;
        p.distance = 500;
        p.clipping = 0;
    }
    // Options are pairs of key and value, hence the step of 2. A key at the end of the line has no
    // value and is refused before w[i + 1] is read.
    for (size_t i = fixed_words; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) return fail(c, "%s: \"%s\" needs a value", w[0].c_str(), w[i].c_str());
        const std::string& key = w[i];
        const std::string& value = w[i + 1];
        if (key == "distance") {
            long d = 0;
            if (!parse_int(c, value, "distance", 1, 999, &d)) return false;
            p.distance = static_cast<int32_t>(d);
        } else if (key == "clip") {
            if (value == "u" || value == "unclipped") p.clipping = 0;
            else if (value == "g" || value == "ground") p.clipping = 1;
            else if (value == "s" || value == "sky") p.clipping = 2;
            else return fail(c, "clip: expected u, g or s (unclipped, ground, sky), found \"%s\"", value.c_str());
        } else {
            return fail(c, "%s: unknown option \"%s\" (distance, clip)", w[0].c_str(), key.c_str());
        }
    }
    if (!place(c, v[0], v[1], &p.pos)) return false;
    if (level_picture_count(*c.level) >= LEVEL_PICTURE_LIMIT)
        return fail(c, "more than %d pictures", int(LEVEL_PICTURE_LIMIT));
    if (level_add_picture(c.level, p) > 0) return fail(c, "out of memory");
    return true;
}

// Makes a whole polygon from one line by filling in the same fields a polygon block would and then
// calling finish_polygon. The current placement therefore applies: uneven scales turn a circle
// into an ellipse.
bool shape_statement(Compiler& c, const std::vector<std::string>& w) {
    const bool circle = w[0] == "circle";
    std::vector<Point> pts;
    double v[4];
    size_t used;
    if (circle) {
        if (w.size() < 5) return fail(c, "usage: circle CX CY R STEPS [grass]");
        if (!numbers(c, w, 1, 4, "circle", v)) return false;
        int steps = 0;
        if (!steps_ok(c, v[3], "circle", &steps)) return false;
        if (steps < 3) return fail(c, "circle: at least 3 steps");
        if (v[2] <= 0) return fail(c, "circle: the radius must be positive");
        // With 4 steps this gives 0, 90, 180, 270 and 360 degrees, and four corners remain once
        // the last is removed. Taking it off by position does not depend on the sine of 360
        // degrees coming out as exactly 0.
        arc_points(&pts, v[0], v[1], v[2], v[2], 0, 360, steps);
        pts.pop_back();  // the last point repeats the first
        used = 5;
    } else {
        if (w.size() < 5) return fail(c, "usage: rect X0 Y0 X1 Y1 [grass]");
        if (!numbers(c, w, 1, 4, "rect", v)) return false;
        if (v[0] == v[2] || v[1] == v[3]) return fail(c, "rect: the rectangle is empty");
        // Goes round the corners in order. X0 may be larger than X1, or Y0 than Y1; that only
        // changes the direction of travel.
        pts = {{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}};
        used = 5;
    }
    int32_t grass = 0;
    if (w.size() == used + 1 && w[used] == "grass") grass = 1;
    else if (w.size() != used) return fail(c, "%s: unexpected \"%s\"", w[0].c_str(), w[used].c_str());
    c.points = std::move(pts);
    c.polygon_grass = grass;
    c.polygon_line = c.line;
    return finish_polygon(c);
}

// Sends one non-empty line to its handler. The polygon test comes first, so inside a block the
// names below are not recognised, and neither scale nor offset can change halfway through a
// polygon.
bool statement(Compiler& c, const std::vector<std::string>& w) {
    if (c.in_polygon) return polygon_statement(c, w);
    const std::string& k = w[0];
    LevelFile& l = *c.level;
    if (k == "title") {
        if (!expect_count(c, w, 1, 1, "title \"TEXT\"")) return false;
        c.have_title = true;
        return set_name(c, l.title, LEVEL_TITLE_FILE_BYTES - 1, w[1], "title");
    }
    // The && keeps w[1] from being read when the count is wrong. The numbers are the longest names
    // accepted, in characters.
    if (k == "lgr") return expect_count(c, w, 1, 1, "lgr NAME") && set_name(c, l.lgr_name, 15, w[1], "lgr");
    if (k == "ground") return expect_count(c, w, 1, 1, "ground NAME") && set_name(c, l.ground_name, 9, w[1], "ground");
    if (k == "sky") return expect_count(c, w, 1, 1, "sky NAME") && set_name(c, l.sky_name, 9, w[1], "sky");
    if (k == "id") {
        if (!expect_count(c, w, 1, 1, "id NUMBER")) return false;
        errno = 0;
        char* end = nullptr;
        // Base 0 accepts 0x10 as 16 and reads 010 as octal 8. strtoull also takes a minus sign and
        // wraps the value, so -18446744073709551615 would arrive as 1; hence the test for '-'.
        const unsigned long long v = std::strtoull(w[1].c_str(), &end, 0);
        if (w[1].empty() || *end || errno || v > 0xFFFFFFFFull || w[1][0] == '-')
            return fail(c, "id: expected a number from 0 to 4294967295, found \"%s\"", w[1].c_str());
        l.level_id = static_cast<uint32_t>(v);
        return true;
    }
    if (k == "scale") {
        if (!expect_count(c, w, 1, 2, "scale S | scale SX SY")) return false;
        double v[2];
        if (!numbers(c, w, 1, w.size() - 1, "scale", v)) return false;
        // One factor serves both axes. A negative factor is allowed and mirrors the drawing.
        if (w.size() == 2) v[1] = v[0];
        if (v[0] == 0 || v[1] == 0) return fail(c, "scale: a factor of 0 flattens everything");
        // Replaces the earlier scale rather than multiplying it, and leaves the offset as it was.
        // What has already been added does not move.
        c.scale_x = v[0];
        c.scale_y = v[1];
        return true;
    }
    if (k == "offset") {
        if (!expect_count(c, w, 2, 2, "offset X Y")) return false;
        double v[2];
        if (!numbers(c, w, 1, 2, "offset", v)) return false;
        // Also absolute: a second offset does not add to the first, and "offset 0 0" returns to
        // the origin.
        c.offset_x = v[0];
        c.offset_y = v[1];
        return true;
    }
    if (k == "polygon" || k == "grass") {
        if (!expect_count(c, w, 0, 0, k == "polygon" ? "polygon (vertices follow, then end)" : "grass (vertices follow, then end)"))
            return false;
        c.in_polygon = true;
        c.polygon_grass = k == "grass" ? 1 : 0;
        c.polygon_line = c.line;
        // Drops any points left over, so the block starts from an empty list.
        c.points.clear();
        return true;
    }
    if (k == "circle" || k == "rect") return shape_statement(c, w);
    if (k == "start") return object_statement(c, w, OBJECT_START);
    if (k == "flower") return object_statement(c, w, OBJECT_FLOWER);
    if (k == "apple") return object_statement(c, w, OBJECT_APPLE);
    if (k == "killer") return object_statement(c, w, OBJECT_KILLER);
    if (k == "picture") return picture_statement(c, w, false);
    if (k == "texture") return picture_statement(c, w, true);
    if (k == "end") return fail(c, "\"end\" without a polygon");
    return fail(c, "unknown statement \"%s\"", k.c_str());
}

}  // namespace

// Resets the error and the line table, then initialises the level and fills it. If level_init
// fails, ERR_MEMORY comes back with an empty error; every later failure gives ERR_INVALID with a
// line and message. The level is not freed here on failure, so it may hold the parts added before
// the error.
ErrorCode level_source_compile(const char* text, size_t size, LevelFile* level, LevelSourceError* error,
                               LevelSourceLines* lines) {
    *error = LevelSourceError{};
    if (lines) *lines = LevelSourceLines{};
    if (level_init(level) > 0) return ERR_MEMORY;
    Compiler c;
    c.level = level;
    c.error = error;
    c.lines = lines;
    std::string_view all(text, size);
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < all.size() && !c.failed) {
        size_t nl = all.find('\n', pos);
        // The last line counts even without a newline after it.
        if (nl == std::string_view::npos) nl = all.size();
        ++c.line;
        // The number parsers take a NUL for the end of the word, so "12", a NUL and more text
        // would pass as 12.
        if (all.substr(pos, nl - pos).find('\0') != std::string_view::npos) {
            fail(c, "the line holds a NUL byte");
            break;
        }
        // The result can be ignored because c.failed carries it to the loop condition. Blank and
        // comment lines give no words and are skipped, though they are still counted.
        if (split_words(c, all.substr(pos, nl - pos), &words) && !words.empty()) statement(c, words);
        pos = nl + 1;
    }
    if (!c.failed && c.in_polygon) {
        // By now c.line is the last line of the text, so the message is moved to the opening line.
        c.line = c.polygon_line;
        fail(c, "polygon without \"end\"");
    }
    if (!c.failed) {
        c.line = 0;
        if (!c.have_title) fail(c, "the level has no title");
        else if (c.starts != 1) fail(c, "a level needs exactly one start (has %d)", c.starts);
        else if (c.flowers < 1) fail(c, "a level needs at least one flower");
        else if (level_polygon_count(*level) == 0) fail(c, "the level has no polygons");
        else if (level_vertex_count(*level) > LEVEL_VERTEX_LIMIT)
            fail(c, "more than %d vertices in all", int(LEVEL_VERTEX_LIMIT));
    }
    return c.failed ? ERR_INVALID : ERR_OK;
}
