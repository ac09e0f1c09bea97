// The eev queue: the ordered game events (level joined, run begun, blocks of
// inputs, run ended) that the game controller reports to the online client.
// The online client creates and empties the queue and is its only reader;
// the game pushes onto it only while online.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "base/queue.h"
#include "sim/input_block.h"
#include "sim/level_file.h"

enum : int32_t {
    EEV_JOIN = 0,
    EEV_BEGIN = 1,
    EEV_END = 2,
    EEV_INPUTS = 4,
};

constexpr size_t EEV_INPUT_BYTES = 2048;
static_assert(INPUT_BLOCK_MAX_BYTES <= EEV_INPUT_BYTES);

// A LevelRef, as plain bytes so that the event stays a plain record.
struct EevLevel {
    char name[LEVEL_NAME_SIZE];
    uint32_t identity;
};

struct EevInputs {
    int64_t size;  // bytes of the encoded block
    uint8_t bytes[EEV_INPUT_BYTES];
};

// One event: the type at offset 0, the payload from offset 16.
struct EevEvent {
    int32_t type;
    uint8_t reserved[12];
    union {
        EevLevel join;        // EEV_JOIN: empty for an offline-directory level
        uint8_t battle;       // EEV_BEGIN: the run is on an apple battle's level
        uint8_t end_state;    // EEV_END: run state at the end
        EevInputs inputs;     // EEV_INPUTS
    };
};
static_assert(sizeof(EevEvent) == 2072);
static_assert(offsetof(EevEvent, join) == 16);
static_assert(offsetof(EevEvent, inputs) + offsetof(EevInputs, bytes) == 24);

// The queue, owned by the online client. eev_create makes it (room for 4,
// doubling when full); eev_destroy frees it; eev_clear empties it.
using EevQueue = Queue<EevEvent>;
[[nodiscard]] ErrorCode eev_create(EevQueue* queue);
void eev_destroy(EevQueue* queue);
void eev_clear(EevQueue* queue);
bool eev_empty(const EevQueue& queue);
// Takes the oldest event; false when there is none.
bool eev_pop(EevQueue* queue, EevEvent* event);
// Queues an event; "failed to push to eev queue" is logged when it cannot be
// stored (also when there is no queue or it has not been created).
[[nodiscard]] ErrorCode eev_push(EevQueue* queue, const EevEvent& event);

// The order the online client enforces when it sends, given the type of the
// last event sent (-1 none): join and begin only after nothing, a join or an
// end; end and inputs only after a begin or inputs.
bool eev_order_allows(int32_t last_sent, int32_t type);
