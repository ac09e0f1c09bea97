/*
 * Decides whether a client address may make a request now, from a token bucket per address that
 * refills by elapsed time, all under one mutex.
 */
#include "server/http_rate.h"

#include <algorithm>

namespace {

constexpr size_t kSweepAbove = 4096;
constexpr int64_t kSweepEveryMs = 10000;

}  // namespace

bool http_rate_take(HttpRates* r, const std::string& address, int64_t now_ms) {
    if (r->rate <= 0) return true;
    std::lock_guard<std::mutex> hold(r->lock);
    // Sweeping walks the whole map under the lock, hence both the size and the time condition.
    if (r->buckets.size() > kSweepAbove && now_ms - r->swept_ms > kSweepEveryMs) {
        // A bucket that would be full again tells nothing: drop it.
        const int64_t refill_ms = static_cast<int64_t>(r->burst / r->rate * 1000) + 1;
        std::erase_if(r->buckets, [&](const auto& e) { return now_ms - e.second.at_ms > refill_ms; });
        r->swept_ms = now_ms;
    }
    auto [it, fresh] = r->buckets.try_emplace(address);
    HttpRates::Bucket& b = it->second;
    // A new address starts full; at rate 20, a known one regains 2 tokens in 100 ms, up to burst.
    if (fresh) b.tokens = r->burst;
    else b.tokens = std::min(r->burst, b.tokens + static_cast<double>(now_ms - b.at_ms) * r->rate / 1000.0);
    b.at_ms = now_ms;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}
