// The dstate record: a 276-byte little-endian snapshot of a BikeState, the
// seek points of replays and the state sent over the network for spying.
// The step-factor generator and the apple count are not stored: the
// generator is reseeded before use (records are taken at multiples of 256
// steps) and the count follows from the apple bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include "sim/bike.h"

constexpr size_t DSTATE_SIZE = 276;

// Writes the record into buffer (at least DSTATE_SIZE bytes); returns DSTATE_SIZE.
size_t dstate_write(const BikeState& state, uint8_t* buffer);
// Restores a state from a record (DSTATE_SIZE bytes): rng 0, apples_taken
// the number of set apple bits.
void dstate_read(BikeState* state, const uint8_t* buffer);
