/*
 * Wraps the generic queue for game events: creating twice or destroying an uncreated queue does no
 * harm, and popping or pushing before creation just fails.
 */
#include "sim/game_eev.h"

#include "base/log.h"

ErrorCode eev_create(EevQueue* queue) {
    if (queue->ready()) return ERR_OK;
    return queue->init(4);
}

void eev_destroy(EevQueue* queue) {
    if (queue->ready()) queue->free();
    *queue = EevQueue{};
}

void eev_clear(EevQueue* queue) { queue->clear(); }

bool eev_empty(const EevQueue& queue) { return queue.empty(); }

bool eev_pop(EevQueue* queue, EevEvent* event) { return queue->ready() && queue->pop(event); }

ErrorCode eev_push(EevQueue* queue, const EevEvent& event) {
    ErrorCode err = queue && queue->ready() ? queue->push(event) : ERR_GENERAL;
    if (err > 0) log_error("failed to push to eev queue");
    return err;
}

// After a begin, inputs or an end may follow, but a second begin is refused until an end has been
// sent.
bool eev_order_allows(int32_t last_sent, int32_t type) {
    switch (type) {
        case EEV_JOIN:
        case EEV_BEGIN:
            return last_sent == -1 || last_sent == EEV_JOIN || last_sent == EEV_END;
        case EEV_END:
        case EEV_INPUTS:
            return last_sent == EEV_BEGIN || last_sent == EEV_INPUTS;
        default:
            return false;
    }
}
