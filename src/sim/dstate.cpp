// Field by field, in record order: flags, frame, the three bodies, head,
// head velocity, the volt and turn bookkeeping, brake offsets, the last apple
// frame and the apple bits.
#include "sim/dstate.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace {

// A write cursor: each call stores its value at p and advances p, so the order of the calls is the
// record layout. Shifting out the low byte first makes the bytes independent of the host's byte
// order; 276 is stored as 20, 1, 0, 0.
struct Out {
    uint8_t* p;
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
    }
    void i64(int64_t v) {
        const uint64_t u = static_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) *p++ = static_cast<uint8_t>(u >> (8 * i));
    }
    void fixed(Fixed f) { i64(f.raw); }
    void body(const RigidBody& b) {
        for (Fixed f : {b.x, b.y, b.angle, b.vx, b.vy, b.omega}) fixed(f);
    }
};

// The mirror of Out. Bytes are gathered from the highest down, and body must list its fields in
// the same order as Out::body.
struct In {
    const uint8_t* p;
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
        p += 4;
        return v;
    }
    int64_t i64() {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        p += 8;
        return static_cast<int64_t>(v);
    }
    Fixed fixed() { return Fixed{i64()}; }
    void body(RigidBody* b) {
        for (Fixed* f : {&b->x, &b->y, &b->angle, &b->vx, &b->vy, &b->omega}) *f = fixed();
    }
};

// In order: flags, frame, three bodies of six values, head and head velocity, seven single values,
// apple bits: 4 + 8 + 144 + 32 + 56 + 32 = 276. The check covers the total only; a swapped order
// in the writer or reader would pass it.
constexpr size_t kRecordBytes = 4 + 8 + 3 * 6 * 8 + 4 * 8 + 7 * 8 + 32;
static_assert(kRecordBytes == DSTATE_SIZE);
static_assert(sizeof(BikeState::apple_bits) == 32);

}  // namespace

size_t dstate_write(const BikeState& s, uint8_t* buffer) {
    Out out{buffer};
    out.u32(s.flags);
    out.i64(s.frame);
    out.body(s.body);
    out.body(s.wheel_a);
    out.body(s.wheel_b);
    out.fixed(s.head.x);
    out.fixed(s.head.y);
    out.fixed(s.head_vel.x);
    out.fixed(s.head_vel.y);
    out.fixed(s.volt_saved_cw);
    out.fixed(s.volt_saved_ccw);
    out.i64(s.last_volt_frame);
    out.i64(s.last_turn_frame);
    out.fixed(s.brake_offset_a);
    out.fixed(s.brake_offset_b);
    out.i64(s.last_apple_frame);
    // The bits are already bytes, so they are copied unchanged.
    std::memcpy(out.p, s.apple_bits, sizeof s.apple_bits);
    out.p += sizeof s.apple_bits;
    return static_cast<size_t>(out.p - buffer);
}

// Reads must follow dstate_write call for call, since the record carries no tags or field offsets.
void dstate_read(BikeState* s, const uint8_t* buffer) {
    In in{buffer};
    s->flags = in.u32();
    s->rng = 0;
    s->frame = in.i64();
    in.body(&s->body);
    in.body(&s->wheel_a);
    in.body(&s->wheel_b);
    s->head.x = in.fixed();
    s->head.y = in.fixed();
    s->head_vel.x = in.fixed();
    s->head_vel.y = in.fixed();
    s->volt_saved_cw = in.fixed();
    s->volt_saved_ccw = in.fixed();
    s->last_volt_frame = in.i64();
    s->last_turn_frame = in.i64();
    s->brake_offset_a = in.fixed();
    s->brake_offset_b = in.fixed();
    s->last_apple_frame = in.i64();
    std::memcpy(s->apple_bits, in.p, sizeof s->apple_bits);
    // Recounted from the bits, so the two cannot disagree: bytes 3 and 1 followed by zeros give 3
    // apples.
    uint32_t taken = 0;
    for (uint8_t byte : s->apple_bits) taken += static_cast<uint32_t>(std::popcount(byte));
    s->apples_taken = taken;
}
