// Time stamps (seconds since 2010-01-01 00:00:00 UTC) and the formatting of
// clock times, race times, ages, byte sizes and durations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr int64_t TIMESTAMP_EPOCH = 1262304000;  // 2010-01-01 in Unix time

uint32_t timestamp_now();
time_t timestamp_to_time(uint32_t timestamp);
void format_clock(char* buffer, size_t size, uint32_t timestamp, const char* format);  // <= 63 chars
void format_race_time(char* buffer, size_t size, int32_t ticks, bool milliseconds);  // <= 15 chars
void format_result_time(char* buffer, size_t size, int32_t value, bool milliseconds);
void format_age(char* buffer, size_t size, int64_t start, int64_t now, bool seconds_precision);
void format_bytes(char* buffer, size_t size, uint64_t bytes);
void format_duration(char* buffer, size_t size, int64_t fixed_seconds);
