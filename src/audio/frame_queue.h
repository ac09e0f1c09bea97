// The hand-over from the game to the audio thread: a single-producer,
// single-consumer ring of AudioFrame records with two atomic counters. The
// game writes a slot and publishes it; the mixer reads published slots and
// frees them. Neither side ever blocks: a full ring makes the game keep its
// frame for the next try, an empty one leaves the mixer on the last state.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/audio_frame.h"

constexpr uint32_t FRAME_QUEUE_SLOTS = 128;  // a power of two
static_assert((FRAME_QUEUE_SLOTS & (FRAME_QUEUE_SLOTS - 1)) == 0);

struct FrameQueue {
    // Written by the producer only (head) and by the consumer only (tail);
    // apart on their own cache lines so the two threads do not share one.
    alignas(64) std::atomic<uint32_t> head{0};
    alignas(64) std::atomic<uint32_t> tail{0};
    alignas(64) AudioFrame slots[FRAME_QUEUE_SLOTS];
};

// Producer side. False when the ring is full (nothing is written).
[[nodiscard]] bool frame_queue_push(FrameQueue* queue, const AudioFrame& frame);
// Consumer side: the oldest published frame, or null when there is none;
// it stays valid until frame_queue_pop.
[[nodiscard]] const AudioFrame* frame_queue_peek(FrameQueue* queue);
void frame_queue_pop(FrameQueue* queue);
// Frames waiting (either side; a snapshot that may be stale at once).
uint32_t frame_queue_size(const FrameQueue* queue);
