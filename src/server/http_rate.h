// A request-rate limit per client address for the web pages: a token bucket
// each, forgotten when it has been full for a while, so a crawler or a
// script in a loop slows down to the rate without starving anyone else.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

struct HttpRates {
    std::mutex lock;
    double rate = 20;   // tokens a second
    double burst = 60;  // the bucket's size
    struct Bucket {
        double tokens = 0;
        int64_t at_ms = 0;
    };
    std::unordered_map<std::string, Bucket> buckets;
    int64_t swept_ms = 0;
};

// True when address may make a request now (and counts it). rate <= 0 turns
// the limit off.
[[nodiscard]] bool http_rate_take(HttpRates* rates, const std::string& address, int64_t now_ms);
