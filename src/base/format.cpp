// Time stamps and the text forms of clock times, run times, ages, byte sizes
// and durations.
#include "base/format.h"

#include <cstdio>
#include <cstring>

#include "base/strings.h"

uint32_t timestamp_now() {
    // The subtraction runs in 64 bits and the result is kept modulo 2^32, so a clock set before
    // 2010 yields a very large stamp, not a negative one.
    return static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr)) - TIMESTAMP_EPOCH);
}

time_t timestamp_to_time(uint32_t timestamp) {
    // Widened first, because a large stamp plus the epoch would overflow 32 bits.
    return static_cast<time_t>(static_cast<int64_t>(timestamp) + TIMESTAMP_EPOCH);
}

void format_clock(char* buffer, size_t size, uint32_t timestamp, const char* format) {
    if (size == 0) return;
    buffer[0] = '\0';
    const time_t t = timestamp_to_time(timestamp);
    struct tm local;
    if (!localtime_r(&t, &local)) return;
    char text[64];
    // strftime returns 0 when the text does not fit and leaves the array unspecified, so it is
    // emptied before the copy. The 64-byte array limits the result to 63 characters however large
    // the caller's buffer is.
    if (std::strftime(text, sizeof text, format, &local) == 0) text[0] = '\0';
    copy_bounded(buffer, text, size);
}

// One tick is 2 ms. For example, 30617 ticks are 61234 ms, giving "01:01:234" with milliseconds
// and "01:01:23" without, since hundredths are truncated, not rounded.
void format_race_time(char* buffer, size_t size, int32_t ticks, bool milliseconds) {
    if (size == 0) return;
    // Work on the magnitude in 64 bits: ticks * 2 overflows int32 near the top.
    int64_t ms = static_cast<int64_t>(ticks) * 2;
    const char* sign = "";
    if (ms < 0) {
        sign = "-";
        ms = -ms;
    }
    // Hours are not wrapped: the extreme tick counts reach 1193 hours, so this field can grow to
    // four digits.
    const int64_t hours = ms / 3600000;
    const int minutes = static_cast<int>(ms / 60000 % 60);
    const int seconds = static_cast<int>(ms / 1000 % 60);
    const int millis = static_cast<int>(ms % 1000);
    if (ms >= 3600000) {
        if (milliseconds) {
            std::snprintf(buffer, size, "%s%02d:%02d:%02d:%03d", sign, static_cast<int>(hours),
                          minutes, seconds, millis);
        } else {
            std::snprintf(buffer, size, "%s%02d:%02d:%02d:%02d", sign, static_cast<int>(hours),
                          minutes, seconds, millis / 10);
        }
    } else if (milliseconds) {
        std::snprintf(buffer, size, "%s%02d:%02d:%03d", sign, minutes, seconds, millis);
    } else {
        std::snprintf(buffer, size, "%s%02d:%02d:%02d", sign, minutes, seconds, millis / 10);
    }
}

void format_result_time(char* buffer, size_t size, int32_t value, bool milliseconds) {
    if (size == 0) return;
    if (value < 0) {
        buffer[0] = '\0';
    } else if (value > 2147483390) {
        // The top of the range encodes "finished with apples missing".
        if (value == 2147483646) {
            copy_bounded(buffer, "1 apple", size);
        } else {
            std::snprintf(buffer, size, "%d apples", 2147483647 - value);
        }
    } else {
        format_race_time(buffer, size, value, milliseconds);
    }
}

namespace {

void print_count(char* buffer, size_t size, int64_t diff, int64_t unit, const char* name) {
    // Singular only when the truncated quotient is exactly 1: with a unit of 60, 119 gives "1
    // minute" and 120 gives "2 minutes". Zero and negative values take the plural.
    const bool one = diff >= unit && diff < 2 * unit;
    std::snprintf(buffer, size, "%lld %s%s", static_cast<long long>(diff / unit), name,
                  one ? "" : "s");
}

}  // namespace

void format_age(char* buffer, size_t size, int64_t start, int64_t now, bool seconds_precision) {
    if (size == 0) return;
    const int64_t diff = now - start;
    // A start later than now gives a negative count of seconds here, but "<1 minute" without
    // seconds precision.
    if (seconds_precision && diff <= 59) {
        print_count(buffer, size, diff, 1, "second");
    } else if (diff < 60) {
        copy_bounded(buffer, "<1 minute", size);
    } else if (diff < 3600) {
        print_count(buffer, size, diff, 60, "minute");
    } else if (diff < 86400) {
        print_count(buffer, size, diff, 3600, "hour");
    } else if (diff >= 31536000) {
        print_count(buffer, size, diff, 31536000, "year");
    } else if (diff >= 2592000) {
        print_count(buffer, size, diff, 2592000, "month");
    } else {
        print_count(buffer, size, diff, 86400, "day");
    }
}

void format_bytes(char* buffer, size_t size, uint64_t bytes) {
    if (size == 0) return;
    static const char* const kUnits[] = {"B  ", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int rank = 0;
    while (rank < 6 && bytes >= (1ull << (10 * (rank + 1)))) ++rank;
    const double value = static_cast<double>(bytes) / static_cast<double>(1ull << (10 * rank));
    // Fewer decimals as the value grows keep the number about five characters wide: 1536 bytes
    // give "1.500 KiB". From 1000 to 1023 there are none, and the width pads on the left.
    int decimals = 0;
    if (rank > 0) {
        if (value < 10) {
            decimals = 3;
        } else if (value < 100) {
            decimals = 2;
        } else if (value < 1000) {
            decimals = 1;
        }
    }
    std::snprintf(buffer, size, "%5.*f %s", decimals, value, kUnits[rank]);
}

void format_duration(char* buffer, size_t size, int64_t fixed_seconds) {
    if (size == 0) return;
    static const char* const kUnits[] = {"s ", "ms", "us", "ns"};
    // The magnitude in double; a raw of INT64_MIN still has an exact magnitude there.
    const double raw = static_cast<double>(fixed_seconds);
    // The input is fixed point with 32 fraction bits, so 2^31 is half a second and prints as
    // "500.000 ms". Zero never reaches 1 and ends as "0.000 ns".
    double magnitude = (raw < 0 ? -raw : raw) / 4294967296.0;
    int unit = 0;
    while (magnitude < 1.0 && unit < 3) {
        magnitude *= 1000.0;
        ++unit;
    }
    std::snprintf(buffer, size, "%.3f %s", fixed_seconds < 0 ? -magnitude : magnitude,
                  kUnits[unit]);
}
