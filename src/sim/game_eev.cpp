/*
 * Holds the single event queue and guards access to it: a null data pointer means it has not been
 * created. The order check stands apart from the queue, so pushing never consults it.
 */
#include "sim/game_eev.h"

#include "base/allocator.h"
#include "base/log.h"

namespace {

RingQueue g_eev;

}  // namespace

ErrorCode eev_create() {
    // A second call keeps the existing queue and the events in it.
    if (g_eev.data) return ERR_OK;
    return ringqueue_init(&g_eev, sizeof(EevEvent), 4, heap_allocator());
}

void eev_destroy() {
    if (g_eev.data) ringqueue_free(&g_eev);
    // Leaves data null, so eev_create can run again.
    g_eev = RingQueue{};
}

void eev_clear() {
    g_eev.head = 0;
    g_eev.tail = -1;
}

RingQueue* eev_queue() { return &g_eev; }

bool eev_empty() { return ringqueue_empty(g_eev); }

bool eev_pop(EevEvent* event) {
    if (!g_eev.data || ringqueue_empty(g_eev)) return false;
    ringqueue_pop_copy(&g_eev, event);
    return true;
}

ErrorCode eev_push(const EevEvent& event) {
    ErrorCode err = g_eev.data ? ringqueue_push(&g_eev, &event) : ERR_GENERAL;
    if (err > 0) log_error("failed to push to eev queue");
    return err;
}

bool eev_order_allows(int32_t last_sent, int32_t type) {
    // Join, begin, inputs, end passes in that order; an end straight after a join does not.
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
