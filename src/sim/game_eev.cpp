#include "sim/game_eev.h"

#include "base/allocator.h"
#include "base/log.h"

ErrorCode eev_create(RingQueue* queue) {
    if (queue->data) return ERR_OK;
    return ringqueue_init(queue, sizeof(EevEvent), 4, heap_allocator());
}

void eev_destroy(RingQueue* queue) {
    if (queue->data) ringqueue_free(queue);
    *queue = RingQueue{};
}

void eev_clear(RingQueue* queue) {
    queue->head = 0;
    queue->tail = -1;
}

bool eev_empty(const RingQueue& queue) { return ringqueue_empty(queue); }

bool eev_pop(RingQueue* queue, EevEvent* event) {
    if (!queue->data || ringqueue_empty(*queue)) return false;
    ringqueue_pop_copy(queue, event);
    return true;
}

ErrorCode eev_push(RingQueue* queue, const EevEvent& event) {
    ErrorCode err = queue && queue->data ? ringqueue_push(queue, &event) : ERR_GENERAL;
    if (err > 0) log_error("failed to push to eev queue");
    return err;
}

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
