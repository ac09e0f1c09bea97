// Headless widget tests: a font made in memory (every glyph 8 pixels wide,
// "." and "i" 4, a line 16 high) and a painter that records each fill and
// each line of text instead of drawing, so a test sees exactly what a redraw
// touches.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/font.h"
#include "ui/text_style.h"
#include "ui/widget_paint.h"

namespace widget_test {

constexpr int32_t LINE_HEIGHT = 16;
constexpr int32_t ADVANCE = 8;
constexpr int32_t NARROW = 4;  // "." and "i"

inline Font make_font() {
    Font f;
    std::strcpy(f.name, "fixed8");
    f.line_height = LINE_HEIGHT;
    for (int b = FONT_FIRST_BYTE; b < 256; ++b) {
        Glyph& g = f.glyphs[b - FONT_FIRST_BYTE];
        g.present = 1;
        g.width = 6;
        g.height = 10;
        g.xadvance = (b == '.' || b == 'i') ? NARROW : ADVANCE;
    }
    return f;
}

inline const Font& font() {
    static const Font f = make_font();
    return f;
}

inline TextStyle style(uint8_t flags = 0) {
    TextStyle s;
    s.font = &font();
    s.flags = flags;
    return s;
}

struct Op {
    bool fill;
    PixelRect rect;  // fills
    float rgba[4];   // the fill colour or the text colour
    int32_t x, y;    // text
    std::string text;
    uint8_t flags;
};

// Records while it lives.
class Recorder {
public:
    Recorder() {
        painter_ = {this, fill, text};
        widget_set_painter(&painter_);
    }
    ~Recorder() { widget_set_painter(nullptr); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<Op> ops;
    std::vector<Op> take() {
        std::vector<Op> out;
        out.swap(ops);
        return out;
    }
    // The texts drawn, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Op& op : ops)
            if (!op.fill) out.push_back(op.text);
        return out;
    }
    size_t fills() const {
        size_t n = 0;
        for (const Op& op : ops) n += op.fill;
        return n;
    }

private:
    static void fill(void* user, const Mat4&, const PixelRect& r, const float rgba[4]) {
        Op op{true, r, {}, 0, 0, {}, 0};
        std::memcpy(op.rgba, rgba, sizeof op.rgba);
        static_cast<Recorder*>(user)->ops.push_back(op);
    }
    static void text(void* user, const Mat4&, int32_t x, int32_t y, const char* t, const TextStyle& s) {
        Op op{false, {}, {}, x, y, t, s.flags};
        std::memcpy(op.rgba, s.fg, sizeof op.rgba);
        static_cast<Recorder*>(user)->ops.push_back(op);
    }
    WidgetPainter painter_{};
};

inline const Mat4& projection() {
    static const Mat4 m = mat4_identity();
    return m;
}

inline bool same_colour(const float* a, const float* b) { return std::memcmp(a, b, 4 * sizeof(float)) == 0; }

}  // namespace widget_test

#include "base/allocator.h"
#include "base/log.h"

namespace widget_test {

// The error log's lines while it lives.
class ErrorLog {
public:
    ErrorLog() {
        log_init();
        log_add_callback(LOG_ERROR, collect, &text);
    }
    ~ErrorLog() { log_free(); }
    std::string text;

private:
    static void collect(void* user, const char* line) { *static_cast<std::string*>(user) += line; }
};

// The heap, refusing any block bigger than `limit` bytes.
class TightHeap {
public:
    explicit TightHeap(size_t limit) : limit_(limit) {
        allocator_ = *heap_allocator();
        allocator_.user = this;
        allocator_.allocate = [](void* u, size_t n) { return static_cast<TightHeap*>(u)->ok(n) ? heap_allocator()->allocate(nullptr, n) : nullptr; };
        allocator_.reallocate = [](void* u, void* p, size_t n) {
            return static_cast<TightHeap*>(u)->ok(n) ? heap_allocator()->reallocate(nullptr, p, n) : nullptr;
        };
    }
    Allocator* get() { return &allocator_; }

private:
    bool ok(size_t n) const { return n <= limit_; }
    size_t limit_;
    Allocator allocator_{};
};

}  // namespace widget_test
