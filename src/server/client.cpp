/*
 * Spends from a token bucket that refills with elapsed time, refusing when under one token
 * remains, and counts output bytes still unsent.
 */
#include "server/client.h"

#include <algorithm>

bool rate_take(RateLimit* limit, int64_t now_ms) {
    if (now_ms > limit->at_ms) {
        limit->tokens = std::min(limit->burst, limit->tokens + limit->rate * static_cast<double>(now_ms - limit->at_ms) / 1000.0);
        limit->at_ms = now_ms;
    }
    if (limit->tokens < 1) return false;
    limit->tokens -= 1;
    return true;
}

size_t client_pending(const Client& c) { return c.out.size() - c.out_sent; }
