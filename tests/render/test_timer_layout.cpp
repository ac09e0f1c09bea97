// The run timer's layout without GL: sizes from the screen or timersize,
// the segments each character lights, string widths, and where the time,
// the last apple's time and the apple count go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/timer_layout.h"

namespace {

// Lays out text into a roomy array and trims it to the returned count. That count can exceed the
// capacity, so the text must stay below 256 segments; a digit needs at most seven.
std::vector<SegRect> rects(const char* text, const TimerMetrics& m, float x = 0, float y = 0) {
    std::vector<SegRect> out(256);
    const int n = seg_text_layout(x, y, text, m, out.data(), int(out.size()));
    out.resize(size_t(n));
    return out;
}

// Small metrics for working positions out by hand: a character is 2 x 12 + 3 x 2 = 30 high and a
// digit advances 3 + 10 + 2 x 2 = 17. The colon's 4-high dots span 7 to 11 and 19 to 23, leaving 7
// free at both ends.
TimerMetrics simple() {
    TimerMetrics m;
    m.thick = 2;
    m.hlen = 10;
    m.vlen = 12;
    m.gap = 3;
    m.colon_low = 7;
    m.colon_high = 19;
    return m;
}

TEST(TimerMetrics, FromTheSize) {
    struct Case {
        int timersize, screen_height;
        int32_t s;
    } sizes[] = {
        {0, 1080, 1080}, {0, 200, 240}, {3, 1080, 240}, {3, 100, 240}, {50, 100, 1500}, {100, 480, 3000},
    };
    // Zero takes the screen height; any other setting here gives 30 times its value and ignores
    // the screen. Both are raised to at least 240, so 3, which would give 90, ends at 240.
    for (const Case& c : sizes) EXPECT_EQ(timer_size(c.timersize, c.screen_height), c.s) << c.timersize;

    const TimerMetrics m = timer_metrics(1080, 0);
    // Lengths are cut to whole pixels: the horizontal segment is 1080 / 48 = 22.5, kept as 22.
    EXPECT_EQ(m.thick, 2);
    EXPECT_EQ(m.hlen, 22);
    EXPECT_EQ(m.vlen, 36);
    EXPECT_EQ(m.gap, 13);
    EXPECT_EQ(m.margin, 90);
    // The quotient is 21.84, cut to 21 before the thickness comes off. The lower dot then spans 19
    // to 23 and the upper 55 to 59 of a 78-high character, so both sit 19 from their end.
    EXPECT_EQ(m.colon_low, 21 - 2);  // l = (42 x 36 + 63 x 2) / 75 = 21
    EXPECT_EQ(m.colon_high, 72 + 4 - 21);
    EXPECT_EQ(m.bottom, 6 + 72 + 60);
    EXPECT_EQ(timer_metrics(1080, 1).thick, 1);  // a set thickness wins
    EXPECT_EQ(timer_metrics(1080, 20).thick, 20);
    // At the smallest size the automatic thickness is still 1, so segments do not vanish.
    EXPECT_EQ(timer_metrics(240, 0).thick, 1);

    const TimerMetrics a = timer_metrics_small(1080, 0);
    EXPECT_EQ(a.thick, 1);
    EXPECT_EQ(a.hlen, 9);
    EXPECT_EQ(a.vlen, 14);
    EXPECT_EQ(a.gap, 5);
    // 651 / 75 is cut to 8, less a thickness of 1, giving 7.
    EXPECT_EQ(a.colon_low, (42 * 14 + 63) / 75 - 1);
    EXPECT_EQ(timer_metrics_small(1750, 0).thick, 2);
    EXPECT_EQ(timer_metrics_small(1080, 4).thick, 4);
}

TEST(TimerText, Widths) {
    const TimerMetrics m = timer_metrics(1080, 0);
    // These are advances and include the gap that follows: 39 for a digit and 17 for a colon. A
    // string's width leaves out the gap after its last character, so "01:23:45" is 6 x 39 + 2 x 17
    // - 13 = 255.
    const float digit = float(m.gap + m.hlen + 2 * m.thick), colon = float(m.gap + 2 * m.thick);
    EXPECT_FLOAT_EQ(seg_text_width("01:23:45", m), 6 * digit + 2 * colon - float(m.gap));
    EXPECT_FLOAT_EQ(seg_text_width("01:23:456", m), 7 * digit + 2 * colon - float(m.gap));
    EXPECT_FLOAT_EQ(seg_text_width("1a=2 ", m), seg_text_width("12", m));  // others take no room
    EXPECT_FLOAT_EQ(seg_text_width("", m), 0);
    // The bar's length is cut to a whole number, 79 from 79.59, before its sideways reach of about
    // 15.7 is taken from it. Rounding at another point would shift the widths below.
    const float bar = float(int((2 * m.vlen + 3 * m.thick) * 1.0203388));
    EXPECT_FLOAT_EQ(seg_text_width("/", m), float(m.thick) + bar * 0.19866933f);
    // Two digit advances, the slash with its gap, then the last gap off: 78 + 30.7 - 13, about
    // 95.7.
    EXPECT_FLOAT_EQ(seg_text_width("3/7", m), 2 * digit + float(m.gap + m.thick) + bar * 0.19866933f - float(m.gap));
}

TEST(TimerText, SegmentsOfEachDigit) {
    const TimerMetrics m = simple();
    const size_t lit[10] = {6, 2, 5, 5, 4, 5, 6, 3, 7, 6};
    for (int d = 0; d < 10; ++d) {
        const char text[2] = {char('0' + d), 0};
        EXPECT_EQ(rects(text, m).size(), lit[d]) << d;
    }
    // t = 2, a = 10, v = 12, the character at (100, 50).
    struct Want {
        float x, y, w, h;
    };
    // The order runs from bottom to top, left before right, and other tests here index into it.
    // Rows start at 50, 52, 64, 66 and 78, each one segment height above the last. Horizontal bars
    // begin one thickness in, at 102, so no two segments overlap.
    const Want eight[7] = {
        {102, 50, 10, 2},  // bottom
        {100, 52, 2, 12},  // lower left
        {112, 52, 2, 12},  // lower right
        {102, 64, 10, 2},  // middle
        {100, 66, 2, 12},  // upper left
        {112, 66, 2, 12},  // upper right
        {102, 78, 10, 2},  // top
    };
    const std::vector<SegRect> r8 = rects("8", m, 100, 50);
    ASSERT_EQ(r8.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(r8[size_t(i)].x, eight[i].x);
        EXPECT_FLOAT_EQ(r8[size_t(i)].y, eight[i].y);
        EXPECT_FLOAT_EQ(r8[size_t(i)].w, eight[i].w);
        EXPECT_FLOAT_EQ(r8[size_t(i)].h, eight[i].h);
        EXPECT_FALSE(r8[size_t(i)].slanted);
    }
    // 1 lights the two right segments; 7 the top and the two right.
    const std::vector<SegRect> r1 = rects("1", m);
    ASSERT_EQ(r1.size(), 2u);
    // The right column starts after the left thickness and the horizontal length, 2 + 10.
    EXPECT_FLOAT_EQ(r1[0].x, 12);
    EXPECT_FLOAT_EQ(r1[1].x, 12);
    const std::vector<SegRect> r7 = rects("7", m);
    ASSERT_EQ(r7.size(), 3u);
    // The top bar comes last, above two vertical segments and two thicknesses: 2 x 12 + 2 x 2 =
    // 28.
    EXPECT_FLOAT_EQ(r7[2].y, 28);
}

TEST(TimerText, ColonSlashAndSkippedCharacters) {
    const TimerMetrics m = simple();
    const std::vector<SegRect> c = rects(":", m, 10, 20);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_FLOAT_EQ(c[0].x, 10);
    // The dots start at 20 + 7 and 20 + 19, and each is a square of twice the thickness.
    EXPECT_FLOAT_EQ(c[0].y, 27);
    EXPECT_FLOAT_EQ(c[1].y, 39);
    EXPECT_FLOAT_EQ(c[0].w, 4);
    EXPECT_FLOAT_EQ(c[0].h, 4);

    const std::vector<SegRect> s = rects("/", m, 10, 20);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].slanted);
    EXPECT_FLOAT_EQ(s[0].w, 2);
    // The height is the length along the leaning bar, 30.61 cut to 30, so it differs from the
    // character's height in general.
    EXPECT_FLOAT_EQ(s[0].h, float(int((24 + 6) * 1.0203388)));

    // "1x1": the x takes no room, so the second 1 is one advance on.
    const std::vector<SegRect> r = rects("1x1", m);
    ASSERT_EQ(r.size(), 4u);
    // Each 1 yields two rectangles, so r[2] opens the second 1; the distance is one advance of 17.
    EXPECT_FLOAT_EQ(r[2].x - r[0].x, float(m.gap + m.hlen + 2 * m.thick));
    // A short output array gets what fits; the count says how many there are.
    SegRect few[3];
    // The return value is the number needed, 2 x 7, not the number written. Only the first three
    // entries may be read here.
    EXPECT_EQ(seg_text_layout(0, 0, "88", m, few, 3), 14);
}

// The split's signs: a minus is the middle segment, a plus crosses it with
// an upright bar of the same length; both advance like a digit.
TEST(TimerText, PlusAndMinus) {
    const TimerMetrics m = simple();
    const std::vector<SegRect> minus = rects("-", m, 10, 20);
    const std::vector<SegRect> eight_middle = rects("8", m, 10, 20);
    ASSERT_EQ(minus.size(), 1u);
    EXPECT_FLOAT_EQ(minus[0].x, eight_middle[3].x);
    EXPECT_FLOAT_EQ(minus[0].y, eight_middle[3].y);
    EXPECT_FLOAT_EQ(minus[0].w, eight_middle[3].w);
    const std::vector<SegRect> plus = rects("+", m, 10, 20);
    ASSERT_EQ(plus.size(), 2u);
    // With the character at (10, 20) the minus covers x 12 to 22 and y 34 to 36, so both bars of
    // the plus must be centred on (17, 35).
    EXPECT_FLOAT_EQ(plus[1].h, plus[0].w);
    EXPECT_FLOAT_EQ(plus[1].x + plus[1].w / 2, plus[0].x + plus[0].w / 2);
    EXPECT_FLOAT_EQ(plus[1].y + plus[1].h / 2, plus[0].y + plus[0].h / 2);
    EXPECT_FLOAT_EQ(seg_text_width("+1", m), seg_text_width("11", m));

    TimerSettings st;
    // One time unit is 2 ms, and digits past the hundredths are cut, not rounded: 1234 is 2.468 s
    // and shows as 02:46. The sign is written apart from the magnitude, so -52 shows as 00:10
    // behind a minus.
    const TimerText behind = timer_split_line(1234, st, 768);
    EXPECT_STREQ(behind.text, "+00:02:46");
    const TimerText ahead = timer_split_line(-52, st, 768);
    EXPECT_STREQ(ahead.text, "-00:00:10");
    EXPECT_FLOAT_EQ(ahead.x, float(timer_metrics(timer_size(0, 768), 1).margin));
}

TEST(TimerLayout, LinesOfOneTimer) {
    struct Case {
        const char* what;
        TimerInput in;
        bool timerms;
        std::vector<std::string> texts;
    };
    // A total of -1 means no apple count at all, while 0 taken out of 3 still shows "0/3".
    auto input = [](int64_t time, int64_t apple, int64_t taken, int64_t total, bool left) {
        TimerInput in;
        in.time = time;
        in.apple_time = apple;
        in.apples_taken = taken;
        in.apples_total = total;
        in.left = left;
        return in;
    };
    // The same 2 ms unit applies throughout: 12345 is 24.690 s, and 5001 is 10.002 s. The hour
    // field appears only once it is needed. The held time is 2147483647 units, or 4294967.294 s,
    // which is 1193 h 2 min 47.29 s.
    const Case cases[] = {
        {"no apple line", input(12345, 0, 0, -1, false), false, {"00:24:69"}},
        {"milliseconds", input(12345, 0, 0, -1, false), true, {"00:24:690"}},
        {"apples, none taken", input(12345, 0, 0, 3, false), false, {"00:24:69", "0/3"}},
        {"an apple taken", input(12345, 5000, 2, 3, false), false, {"00:24:69", "00:10:00", "2/3"}},
        {"apple time in milliseconds", input(12345, 5001, 1, 12, false), true, {"00:24:690", "00:10:002", "1/12"}},
        {"left: never an apple line", input(500, 100, 1, 3, true), false, {"00:01:00"}},
        {"an hour and more", input(1800000 + 250, 0, 0, -1, false), false, {"01:00:00:50"}},
        {"times past int32 are held at its end", input(int64_t(1) << 40, 0, 0, -1, false), false,
         {"1193:02:47:29"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimerSettings st;
        st.timerms = c.timerms;
        const TimerLayout l = timer_layout(c.in, st, 1920, 1080);
        // Stops the test on a wrong count, as the loop below would index past c.texts.
        ASSERT_EQ(size_t(l.count), c.texts.size());
        for (int i = 0; i < l.count; ++i) EXPECT_STREQ(l.lines[i].text, c.texts[size_t(i)].c_str());
    }
}

TEST(TimerLayout, Placement) {
    TimerSettings st;
    st.timerthick = 0;
    TimerInput in;
    in.time = 12345;
    in.apples_taken = 1;
    in.apple_time = 100;
    in.apples_total = 7;
    const TimerLayout r = timer_layout(in, st, 1920, 1080);
    ASSERT_EQ(r.count, 3);
    const TimerMetrics m = timer_metrics(1080, 0), a = timer_metrics_small(1080, 0);
    const float width = seg_text_width("00:24:69", m);
    // The time is 255 wide, so it starts at 1920 - 255 - 90 = 1575.
    EXPECT_FLOAT_EQ(r.lines[0].x, 1920 - width - 90);
    EXPECT_FLOAT_EQ(r.lines[0].y, float(1080 - 3 * 2 - 2 * 36 - 60));
    EXPECT_EQ(r.lines[0].metrics.hlen, m.hlen);
    // y grows upwards, so the second row has the smaller value: 942 - (2 x 14 + 3 x 1 + 3 x 5) =
    // 896.
    const float y2 = r.lines[0].y - float(2 * a.vlen + 3 * a.thick + 3 * a.gap);
    EXPECT_FLOAT_EQ(r.lines[1].x, r.lines[0].x);  // the apple's time under the time
    EXPECT_FLOAT_EQ(r.lines[1].y, y2);
    EXPECT_EQ(r.lines[1].metrics.hlen, a.hlen);
    // The count is aligned by its right edge, which lies one small gap, 5, beyond the right edge
    // of the time. A longer count therefore grows to the left.
    EXPECT_FLOAT_EQ(r.lines[2].x, r.lines[0].x + width + float(a.gap) - seg_text_width("1/7", a));
    EXPECT_FLOAT_EQ(r.lines[2].y, y2);

    // The apple fields are still set, yet only the time remains, and it starts at the margin.
    in.left = true;
    const TimerLayout l = timer_layout(in, st, 1920, 1080);
    ASSERT_EQ(l.count, 1);
    EXPECT_FLOAT_EQ(l.lines[0].x, 90);

    // timersize sets the size whatever the screen; 3 is the smallest, 240.
    st.timersize = 3;
    const TimerLayout small = timer_layout(in, st, 640, 2000);
    EXPECT_EQ(small.lines[0].metrics.hlen, 240 / 48);
    EXPECT_FLOAT_EQ(small.lines[0].x, 20);
    // Only the metrics come from timersize; the position is still measured down from the real
    // screen height: 2000 - 3 - 16 - 13 = 1968.
    EXPECT_FLOAT_EQ(small.lines[0].y, float(2000 - 3 * 1 - 2 * 8 - 13));
}

}  // namespace
