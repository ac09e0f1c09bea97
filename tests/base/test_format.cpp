// Exact texts of the time, age, size and duration formatting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/format.h"

namespace {

// A tick is 2 ms: 30500 ticks are 61000 ms, shown as 01:01:00. The hours field appears from
// 1800000 ticks on and may grow past two digits, digits beyond the chosen precision are cut rather
// than rounded, and a negative time is its magnitude behind a minus sign.
TEST(FormatRaceTime, MinutesHoursAndPrecision) {
    struct Case {
        int32_t ticks;
        const char* hundredths;
        const char* millis;
    };
    const Case cases[] = {
        {30500, "01:01:00", "01:01:000"},
        {0, "00:00:00", "00:00:000"},
        {1, "00:00:00", "00:00:002"},  // 2 ms truncates to 0 hundredths
        {5, "00:00:01", "00:00:010"},
        {4999, "00:09:99", "00:09:998"},
        {1799999, "59:59:99", "59:59:998"},
        {1800000, "01:00:00:00", "01:00:00:000"},
        {1830500, "01:01:01:00", "01:01:01:000"},
        {2147483647, "1193:02:47:29", "1193:02:47:294"},  // no overflow at the top
        {-500, "-00:01:00", "-00:01:000"},
    };
    for (const Case& c : cases) {
        // The longest text in the table, 1193:02:47:294, has 14 characters, so 16 bytes hold it
        // with its terminator.
        char out[16];
        format_race_time(out, sizeof out, c.ticks, false);
        EXPECT_STREQ(out, c.hundredths) << c.ticks;
        format_race_time(out, sizeof out, c.ticks, true);
        EXPECT_STREQ(out, c.millis) << c.ticks;
    }
}

// Values just below INT32_MAX stand for apple counts: the count is INT32_MAX minus the value, so
// 2147483391 gives 256. One step lower would be 257 and is formatted as a race time again.
// Negative values give an empty text.
TEST(FormatResultTime, ApplesAndEmpty) {
    const std::pair<int32_t, const char*> cases[] = {
        {2147483645, "2 apples"}, {2147483646, "1 apple"},  {2147483647, "0 apples"},
        {2147483391, "256 apples"}, {2147483390, "1193:02:46:78"}, {-1, ""},
        {INT32_MIN, ""},          {30500, "01:01:00"},
    };
    for (auto [value, want] : cases) {
        // The junk shows that an empty result is really written, not just left alone.
        char out[32] = "junk";
        format_result_time(out, sizeof out, value, false);
        EXPECT_STREQ(out, want) << value;
    }
    char out[32];
    format_result_time(out, sizeof out, 30500, true);
    EXPECT_STREQ(out, "01:01:000");
}

TEST(FormatAge, UnitsAndPlurals) {
    struct Case {
        int64_t diff;
        bool seconds;
        const char* want;
    };
    // Units are whole-number divisions, with a month of 30 days and a year of 365: 31535999 s is
    // 364 full days, hence 12 months, and one second more is 1 year. Without the seconds flag
    // anything under a minute, negative ages included, becomes <1 minute.
    const Case cases[] = {
        {61, false, "1 minute"},       {120, false, "2 minutes"},     {30, true, "30 seconds"},
        {30, false, "<1 minute"},      {1, true, "1 second"},         {0, true, "0 seconds"},
        {59, true, "59 seconds"},      {60, true, "1 minute"},        {0, false, "<1 minute"},
        {3599, false, "59 minutes"},   {3600, false, "1 hour"},       {7199, false, "1 hour"},
        {7200, false, "2 hours"},      {86399, false, "23 hours"},    {86400, false, "1 day"},
        {172799, false, "1 day"},      {172800, false, "2 days"},     {2591999, false, "29 days"},
        {2592000, false, "1 month"},   {5183999, false, "1 month"},   {5184000, false, "2 months"},
        {31535999, false, "12 months"}, {31536000, false, "1 year"},  {63072000, false, "2 years"},
        {-5, true, "-5 seconds"},      {-5, false, "<1 minute"},
    };
    for (const Case& c : cases) {
        char out[32];
        format_age(out, sizeof out, 1000000, 1000000 + c.diff, c.seconds);
        EXPECT_STREQ(out, c.want) << c.diff << (c.seconds ? " s" : "");
    }
}

TEST(FormatBytes, UnitsAndDecimals) {
    // Each text is nine characters wide, with decimals dropping from three to none as the number
    // grows. The unit is picked before rounding, so 1048575 stays in KiB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "    0 B  "},
        {1023, " 1023 B  "},
        {1024, "1.000 KiB"},
        {1536, "1.500 KiB"},
        {10 * 1024, "10.00 KiB"},
        {100 * 1024, "100.0 KiB"},
        {1000 * 1024, " 1000 KiB"},
        {1048575, " 1024 KiB"},  // 1023.999 rounds in the 0-decimal range
        {1048576, "1.000 MiB"},
        {1ull << 30, "1.000 GiB"},
        {1ull << 40, "1.000 TiB"},
        {1ull << 50, "1.000 PiB"},
        {1ull << 60, "1.000 EiB"},
        {UINT64_MAX, "16.00 EiB"},
    };
    for (auto [bytes, want] : cases) {
        char out[32];
        format_bytes(out, sizeof out, bytes);
        EXPECT_STREQ(out, want) << bytes;
    }
}

TEST(FormatDuration, ScalesToUnit) {
    // Raw values count 2^-32 s: 8589935 / 2^32 is about 0.002 s, hence 2.000 ms. The unit follows
    // the magnitude, so negative values scale like positive ones; for INT64_MIN that magnitude,
    // 2^63, does not fit int64_t.
    const std::pair<int64_t, const char*> cases[] = {
        {6442450944, "1.500 s "},          // 1.5 s
        {4294967296, "1.000 s "},          // exactly one second
        {8589935, "2.000 ms"},             // 2 ms
        {2147484, "500.000 us"},           // 0.5 ms
        {1, "0.233 ns"},                   // one raw unit, still below 1 ns
        {0, "0.000 ns"},
        {-6442450944, "-1.500 s "},
        {-8589935, "-2.000 ms"},
        {INT64_MIN, "-2147483648.000 s "},
    };
    for (auto [raw, want] : cases) {
        char out[40];
        format_duration(out, sizeof out, raw);
        EXPECT_STREQ(out, want) << raw;
    }
}

TEST(FormatClock, LocalTimeOfStoredStamp) {
    const char* old = std::getenv("TZ");
    // setenv may invalidate the pointer from getenv, so the value is copied first; later, old just
    // tells set from unset.
    const std::string saved = old ? old : "";
    // Stamps are shown in local time, so the zone is fixed for the expected texts to hold on any
    // machine. The checks below are EXPECTs, which carry on after a failure, so the zone is still
    // restored at the end.
    setenv("TZ", "UTC0", 1);
    tzset();
    struct Case {
        uint32_t stamp;
        const char* format;
        const char* want;
    };
    const Case cases[] = {
        {0, "%Y-%m-%d %H:%M", "2010-01-01 00:00"},
        {86400 + 3661, "%H:%M:%S", "01:01:01"},
        {0, "%H:%M", "00:00"},
    };
    for (const Case& c : cases) {
        char out[64];
        format_clock(out, sizeof out, c.stamp, c.format);
        EXPECT_STREQ(out, c.want);
    }
    char small[4];
    format_clock(small, sizeof small, 0, "%H:%M");
    EXPECT_STREQ(small, "00:");
    char out[128];
    // The buffer could hold 70 characters, so the limit of 63 is format_clock's own. The length is
    // pinned here, not the text.
    format_clock(out, sizeof out, 0, std::string(70, 'x').c_str());  // too long for 63
    EXPECT_LE(std::string(out).size(), 63u);
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Timestamp, EpochIs2010) {
    // 2010-01-01 UTC is 14610 days after the Unix epoch, and 14610 * 86400 = 1262304000.
    EXPECT_EQ(timestamp_to_time(0), static_cast<time_t>(1262304000));
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const int64_t stamp = timestamp_now();
    // The clock is read twice, and a second may tick over between the reads.
    EXPECT_LE(std::llabs(now - TIMESTAMP_EPOCH - stamp), 2);
}

}  // namespace
