// Measuring what the mixer wrote: the disk driver's raw file (interleaved
// stereo floats), loudness over a stretch, the strongest frequency, and where
// a known sound starts.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_frame.h"

namespace audio_test {

inline std::vector<float> read_raw(const std::string& path) {
    std::vector<float> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    float buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, sizeof(float), 4096, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}

// The two channels summed, per frame.
inline std::vector<float> mono(const std::vector<float>& stereo) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return out;
}

inline double rms(const std::vector<float>& s, size_t from, size_t to) {
    to = std::min(to, s.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The frequency (Hz, 1 Hz steps) in [lo, hi] with the most energy over
// [from, to), from a Hann-windowed transform evaluated bin by bin.
inline double dominant_hz(const std::vector<float>& s, size_t from, size_t to, int lo, int hi) {
    to = std::min(to, s.size());
    const size_t n = to - from;
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) w[i] = s[from + i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    double best = 0;
    int best_hz = lo;
    for (int hz = lo; hz <= hi; ++hz) {
        const double step = 2 * M_PI * hz / AUDIO_RATE;
        double re = 0, im = 0, c = 1, sn = 0;
        const double cs = std::cos(step), ss = std::sin(step);
        for (size_t i = 0; i < n; ++i) {
            re += w[i] * c;
            im += w[i] * sn;
            const double nc = c * cs - sn * ss;
            sn = sn * cs + c * ss;
            c = nc;
        }
        const double power = re * re + im * im;
        if (power > best) {
            best = power;
            best_hz = hz;
        }
    }
    return best_hz;
}

// Where in [from, to) the template t matches s best (normalised
// cross-correlation); the score goes to *score.
inline size_t best_match(const std::vector<float>& s, const std::vector<float>& t, size_t from, size_t to,
                         double* score) {
    double tt = 0;
    for (float v : t) tt += double(v) * v;
    double best = -1;
    size_t at = from;
    for (size_t k = from; k < to && k + t.size() <= s.size(); ++k) {
        double st = 0, ss = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            st += double(s[k + i]) * t[i];
            ss += double(s[k + i]) * s[k + i];
        }
        const double c = ss > 0 ? st / std::sqrt(ss * tt) : 0;
        if (c > best) {
            best = c;
            at = k;
        }
    }
    *score = best;
    return at;
}

}  // namespace audio_test
