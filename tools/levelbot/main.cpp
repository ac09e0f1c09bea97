// vurix-levelbot: finds an input sequence that finishes a level, as proof
// that the level can be finished. A beam search over short segments of held
// keys: every surviving run is extended by each key combination for a
// segment, runs that die are dropped, and the best runs by travel distance
// to the next object (untaken apples first, then a flower) survive, one per
// place and situation so the beam does not collapse onto a single line.
//
//   vurix-levelbot LEVEL.lev OUT.inputs [--beam N] [--segment N]
//                  [--max-steps N] [--seed N] [--speed PERCENT] [-v]
//
// OUT.inputs holds raw InputFrames (keys, then seed 0, per step) up to the
// finishing step, the form `vurix-tool sim` replays. Exit 0 when the level
// was finished, 1 when the search gave up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/atomic_file.h"
#include "base/files.h"
#include "level_read.h"
#include "nav_field.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/level_file.h"

namespace {

constexpr uint8_t ACTIONS[] = {
    KEY_THROTTLE,
    KEY_THROTTLE | KEY_VOLT_CCW,
    KEY_THROTTLE | KEY_VOLT_CW,
    0,
    KEY_BRAKE,
    KEY_VOLT_CCW,
    KEY_VOLT_CW,
    KEY_THROTTLE | KEY_TURN,
};
constexpr int ACTION_COUNT = int(sizeof ACTIONS);

struct Options {
    int beam = 48;
    int segment = 50;
    int64_t max_steps = 90000;
    uint32_t seed = 1;
    bool verbose = false;
    double speed = 0.1;  // weight of the speed towards the target in the score
};

struct Node {
    BikeState state;
    int parent = -1;  // index into the history of kept nodes
    uint8_t action = 0;
    int steps = 0;  // steps this node's segment took (the last may end early)
    double score = 0;
};

struct Targets {
    NavGrid grid;
    std::vector<NavField> apples;
    std::vector<NavField> flowers;
};

double field_min(const NavField& f, const NavGrid& g, const BikeState& s) {
    const RigidBody* bodies[3] = {&s.body, &s.wheel_a, &s.wheel_b};
    double best = 1e9;
    for (const RigidBody* b : bodies) best = std::min(best, nav_field_at(f, g, fixed_to_double(b->x), fixed_to_double(b->y)));
    return best;
}

// Speed of the body along the way to the target (downhill in the field):
// a run that is slower here but moving fast towards the target is often the
// one that makes it up the next slope.
double speed_towards(const NavField& f, const NavGrid& g, const BikeState& s) {
    const double x = fixed_to_double(s.body.x), y = fixed_to_double(s.body.y);
    const double h = 0.5;
    const double gx = nav_field_at(f, g, x + h, y) - nav_field_at(f, g, x - h, y);
    const double gy = nav_field_at(f, g, x, y + h) - nav_field_at(f, g, x, y - h);
    const double len = std::sqrt(gx * gx + gy * gy);
    if (!(len > 1e-6) || len > 100) return 0;
    return -(fixed_to_double(s.body.vx) * gx + fixed_to_double(s.body.vy) * gy) / len;
}

double score_of(const Targets& t, const BikeState& s, double speed_weight) {
    double best = 1e9;
    const NavField* field = nullptr;
    const uint64_t remaining = t.apples.size() - s.apples_taken;
    if (remaining > 0) {
        for (size_t i = 0; i < t.apples.size(); ++i) {
            if (s.apple_bits[i / 8] & (1u << (i % 8))) continue;
            const double d = field_min(t.apples[i], t.grid, s);
            if (d < best) best = d, field = &t.apples[i];
        }
    } else {
        for (const NavField& f : t.flowers) {
            const double d = field_min(f, t.grid, s);
            if (d < best) best = d, field = &f;
        }
    }
    const double speed = field ? speed_towards(*field, t.grid, s) : 0;
    return double(remaining) * 10000.0 + best - speed_weight * std::clamp(speed, -40.0, 40.0);
}

uint32_t next_random(uint32_t* x) {
    *x ^= *x << 13;
    *x ^= *x >> 17;
    *x ^= *x << 5;
    return *x;
}

// What makes two runs "the same situation": apples, place, heading, the
// turn and gravity. Only the best of each survives.
uint64_t situation_key(const BikeState& s) {
    const int64_t cx = int64_t(std::floor(fixed_to_double(s.body.x) / 0.6));
    const int64_t cy = int64_t(std::floor(fixed_to_double(s.body.y) / 0.6));
    const uint64_t vx = s.body.vx.raw > 0 ? 1 : 0;
    const uint64_t vy = s.body.vy.raw > 0 ? 1 : 0;
    const int64_t ang = int64_t(std::floor((fixed_to_double(s.body.angle) + 3.2) / 1.2));
    uint64_t k = uint64_t(s.apples_taken);
    k = k * 1000003 + uint64_t(cx + 100000);
    k = k * 1000003 + uint64_t(cy + 100000);
    k = k * 8 + vx * 4 + vy * 2 + ((s.flags & FLAG_TURNED) ? 1 : 0);
    k = k * 8 + uint64_t(ang);
    k = k * 4 + bike_gravity_code(s);
    return k;
}

bool write_inputs(const char* path, const std::vector<uint8_t>& keys) {
    std::vector<uint8_t> bytes(keys.size() * 2);
    for (size_t i = 0; i < keys.size(); ++i) {
        bytes[2 * i] = keys[i];
        bytes[2 * i + 1] = 0;
    }
    return write_whole_file_atomic(path, bytes.data(), bytes.size()) <= 0;
}

std::vector<uint8_t> inputs_of(const std::vector<Node>& history, int last) {
    std::vector<int> chain;
    for (int i = last; i >= 0; i = history[size_t(i)].parent) chain.push_back(i);
    std::vector<uint8_t> keys;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node& n = history[size_t(*it)];
        keys.insert(keys.end(), size_t(n.steps), ACTIONS[n.action]);
    }
    return keys;
}

bool parse_args(int argc, char** argv, Options* o, const char** level, const char** out) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](long lo, long hi, long* v) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            *v = std::strtol(argv[++i], &end, 10);
            return *end == '\0' && *v >= lo && *v <= hi;
        };
        long v = 0;
        if (std::strcmp(a, "--beam") == 0) {
            if (!value(1, 100000, &v)) return false;
            o->beam = int(v);
        } else if (std::strcmp(a, "--segment") == 0) {
            if (!value(1, 10000, &v)) return false;
            o->segment = int(v);
        } else if (std::strcmp(a, "--max-steps") == 0) {
            if (!value(1, 100000000, &v)) return false;
            o->max_steps = v;
        } else if (std::strcmp(a, "--seed") == 0) {
            if (!value(1, 0x7FFFFFFF, &v)) return false;
            o->seed = uint32_t(v);
        } else if (std::strcmp(a, "--speed") == 0) {
            if (!value(0, 1000, &v)) return false;
            o->speed = double(v) / 100.0;
        } else if (std::strcmp(a, "-v") == 0) {
            o->verbose = true;
        } else if (a[0] == '-') {
            return false;
        } else if (!*level) {
            *level = a;
        } else if (!*out) {
            *out = a;
        } else {
            return false;
        }
    }
    return *level && *out;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    const char* level_path = nullptr;
    const char* out_path = nullptr;
    if (!parse_args(argc, argv, &opt, &level_path, &out_path)) {
        std::fputs("usage: vurix-levelbot LEVEL.lev OUT.inputs [--beam N] [--segment N] [--max-steps N] [--seed N] [--speed PERCENT] [-v]\n",
                   stderr);
        return 2;
    }
    LevelFile level;
    if (!levelkit_read("vurix-levelbot", level_path, &level)) return 1;
    LevelCollision collision{};
    ErrorCode e = collision_build(&collision, level, INT64_MAX);
    if (e > 0) {
        std::fprintf(stderr, "vurix-levelbot: cannot build the collision data of \"%s\" (%d)\n", level_path, e);
        level_free(&level);
        return 1;
    }

    Targets targets;
    nav_grid_build(&targets.grid, level);
    targets.apples.resize(collision.apple_count);
    for (uint64_t i = 0; i < collision.apple_count; ++i)
        nav_field_build(&targets.apples[i], targets.grid, fixed_to_double(collision.apples[i].x),
                        fixed_to_double(collision.apples[i].y));
    targets.flowers.resize(collision.flower_count);
    for (uint64_t i = 0; i < collision.flower_count; ++i)
        nav_field_build(&targets.flowers[i], targets.grid, fixed_to_double(collision.flowers[i].x),
                        fixed_to_double(collision.flowers[i].y));

    std::vector<Node> history;
    Node root;
    bike_init(&root.state, collision);
    root.score = score_of(targets, root.state, opt.speed);
    history.push_back(root);
    std::vector<int> beam{0};
    uint32_t rng = opt.seed * 2654435761u + 1;
    std::vector<Node> children;
    std::unordered_map<uint64_t, size_t> best_of;
    double best_score = root.score;
    int rounds = 0;
    int found = -1;

    while (!beam.empty() && found < 0 && history[size_t(beam[0])].state.frame < opt.max_steps) {
        children.clear();
        best_of.clear();
        for (int index : beam) {
            for (int a = 0; a < ACTION_COUNT && found < 0; ++a) {
                Node child;
                child.state = history[size_t(index)].state;
                child.parent = index;
                child.action = uint8_t(a);
                const InputFrame input{ACTIONS[a], 0};
                int steps = 0;
                while (steps < opt.segment && bike_run_state(child.state) == RUN_RUNNING) {
                    bike_step(&child.state, collision, input, 0);
                    ++steps;
                }
                child.steps = steps;
                const uint32_t run = bike_run_state(child.state);
                if (run == RUN_DEAD) continue;
                if (run == RUN_FINISHED) {
                    history.push_back(child);
                    found = int(history.size() - 1);
                    break;
                }
                // A little noise keeps equally good runs from crowding out
                // the alternatives that a plain ordering would always drop.
                child.score = score_of(targets, child.state, opt.speed) + double(next_random(&rng) % 1000) * 0.0004;
                const uint64_t key = situation_key(child.state);
                auto it = best_of.find(key);
                if (it == best_of.end()) {
                    best_of.emplace(key, children.size());
                    children.push_back(child);
                } else if (child.score < children[it->second].score) {
                    children[it->second] = child;
                }
            }
        }
        if (found >= 0) break;
        std::sort(children.begin(), children.end(), [](const Node& a, const Node& b) { return a.score < b.score; });
        if (children.size() > size_t(opt.beam)) children.resize(size_t(opt.beam));
        beam.clear();
        for (Node& c : children) {
            history.push_back(c);
            beam.push_back(int(history.size() - 1));
        }
        ++rounds;
        if (!children.empty()) best_score = std::min(best_score, children[0].score);
        if (opt.verbose && rounds % 20 == 0 && !children.empty()) {
            const BikeState& s = children[0].state;
            std::fprintf(stderr, "round %d frame %lld best %.2f apples %u at (%.1f, %.1f) beam %zu\n", rounds,
                         (long long)s.frame, children[0].score, s.apples_taken, fixed_to_double(s.body.x),
                         fixed_to_double(s.body.y), children.size());
        }
    }

    int status = 1;
    if (found >= 0) {
        const std::vector<uint8_t> keys = inputs_of(history, found);
        if (write_inputs(out_path, keys)) {
            std::printf("%s: finished in %zu steps (%.2f s)\n", level_path, keys.size(), double(keys.size()) / 500.0);
            status = 0;
        } else {
            std::fprintf(stderr, "vurix-levelbot: cannot write \"%s\"\n", out_path);
        }
    } else {
        std::fprintf(stderr, "%s: not finished (best score %.2f after %d rounds)\n", level_path, best_score, rounds);
    }
    collision_release(&collision);
    level_free(&level);
    return status;
}
