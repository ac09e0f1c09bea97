/*
 * Keeps two growing byte buffers, one for encoded input blocks and one for dstate records, and a
 * seek index that ties positions in both to a step number. Both buffers grow through
 * replay_reserve, and each append reserves its room before it moves a length, so a failed append
 * leaves the recorded data as it was. replay_append_dstate takes its position from play_frame and
 * read_pos, which replay_append_block moves to the end, so a snapshot has to follow the block that
 * led to it.
 */
#include "sim/replay.h"

#include <cstdlib>
#include <cstring>

#include "base/allocator.h"
#include "base/log.h"
#include "sim/dstate.h"

ErrorCode replay_reserve(uint8_t** data, uint64_t* capacity, uint64_t needed) {
    // A null buffer is allocated whatever the capacity says. Example of growth: with 16384 bytes
    // and 14000 in use, a block of 500 needs 14000 + 500 + 2048 = 16548, so the buffer becomes
    // 32768.
    if (needed <= *capacity && *data) return ERR_OK;
    uint64_t size = next_pow2(needed);
    if (size == 0) return ERR_MEMORY;
    Allocator* a = heap_allocator();
    void* grown = a->reallocate(a->user, *data, size);
    // The caller's pointer and capacity change only after success, so on failure it still owns the
    // old buffer.
    if (!grown) return ERR_MEMORY;
    *data = static_cast<uint8_t*>(grown);
    *capacity = size;
    return ERR_OK;
}

// Overwrites the object without releasing anything, so a replay that still holds buffers must go
// through replay_destroy first.
ErrorCode replay_init(Replay* replay) {
    *replay = Replay{};
    Allocator* a = heap_allocator();
    replay->input_data = static_cast<uint8_t*>(a->allocate(a->user, REPLAY_INPUT_CAPACITY));
    replay->dstate_data = static_cast<uint8_t*>(a->allocate(a->user, REPLAY_DSTATE_CAPACITY));
    // One check covers all three parts, because replay_destroy skips null buffers and an index
    // that is not ready.
    if (!replay->input_data || !replay->dstate_data ||
        replay->seek_index.init(REPLAY_SEEK_POINTS) > 0) {
        replay_destroy(replay);
        return ERR_MEMORY;
    }
    replay->input_capacity = REPLAY_INPUT_CAPACITY;
    replay->dstate_capacity = REPLAY_DSTATE_CAPACITY;
    replay_clear(replay);
    return ERR_OK;
}

void replay_destroy(Replay* replay) {
    Allocator* a = heap_allocator();
    if (replay->input_data) a->release(a->user, replay->input_data);
    if (replay->dstate_data) a->release(a->user, replay->dstate_data);
    if (replay->seek_index.ready()) replay->seek_index.free();
    // Cleared pointers make a second call release nothing.
    replay->input_data = nullptr;
    replay->dstate_data = nullptr;
    replay->input_capacity = 0;
    replay->dstate_capacity = 0;
    replay->input_len = replay->dstate_len = replay->read_pos = 0;
}

void replay_clear(Replay* replay) {
    replay->level = LevelRef{};
    replay->kuski = 0;
    replay->play_frame = 0;
    replay->frames = 0;
    replay->end_state = 0;
    replay->options = 0;
    replay->result = REPLAY_NO_RESULT;
    replay->seek_index.clear();
    replay->read_pos = 0;
    replay->input_len = 0;
    replay->dstate_len = 0;
    replay->last_seek_frame = 0;
    replay->block_prev = InputFrame{};
    // The old inputs stay in the block array; the zero length marks them as unused.
    replay->block_len = 0;
    replay->block_pos = 0;
}

ErrorCode replay_append_block(Replay* replay, const uint8_t* bytes, uint64_t size, uint64_t n) {
    // The slack is also the limit for one block, so an oversized one is refused before any memory
    // is touched.
    if (size > REPLAY_INPUT_SLACK ||
        replay_reserve(&replay->input_data, &replay->input_capacity,
                       replay->input_len + size + REPLAY_INPUT_SLACK) > 0) {
        log_error("failed to append input to rec");
        return ERR_MEMORY;
    }
    std::memcpy(replay->input_data + replay->input_len, bytes, size);
    replay->frames += static_cast<int64_t>(n);
    replay->input_len += size;
    replay->play_frame = replay->frames;
    replay->read_pos = replay->input_len;
    return ERR_OK;
}

ErrorCode replay_append_dstate(Replay* replay, const uint8_t* record, InputFrame prev_input) {
    if (replay_reserve(&replay->dstate_data, &replay->dstate_capacity,
                       replay->dstate_len + DSTATE_SIZE + REPLAY_DSTATE_SLACK) > 0) {
        log_error("failed to append dstate to rec");
        return ERR_MEMORY;
    }
    SeekPoint point{};
    point.frame = replay->play_frame;
    point.input_pos = static_cast<int64_t>(replay->read_pos);
    point.dstate_pos = static_cast<int64_t>(replay->dstate_len);
    point.prev_input = prev_input;
    // The index entry goes in before the record is copied: if the push fails, dstate_len has not
    // moved and the next record takes the same place.
    if (replay->seek_index.push(point) > 0) {
        log_error("failed to append dstate to rec");
        return ERR_MEMORY;
    }
    std::memcpy(replay->dstate_data + replay->dstate_len, record, DSTATE_SIZE);
    replay->dstate_len += DSTATE_SIZE;
    replay->last_seek_frame = point.frame;
    return ERR_OK;
}

void replay_set_header(Replay* replay, const LevelRef& level, int32_t kuski, int32_t end_state,
                       int32_t result, int32_t options) {
    replay->level = level;
    replay->kuski = kuski;
    replay->end_state = end_state;
    replay->result = result;
    replay->options = options;
}

ErrorCode replay_copy(Replay* dst, const Replay* src) {
    if (dst == src) return ERR_OK;
    // Reserve everything first, so a failure leaves dst as it was.
    if (replay_reserve(&dst->input_data, &dst->input_capacity, src->input_len + REPLAY_INPUT_SLACK) > 0 ||
        replay_reserve(&dst->dstate_data, &dst->dstate_capacity, src->dstate_len + REPLAY_DSTATE_SLACK) > 0)
        return ERR_MEMORY;
    // The resize is the last step that can fail; up to here only dst's capacities may have grown.
    uint64_t points = src->seek_index.size();
    if (dst->seek_index.resize(points) > 0) return ERR_MEMORY;
    if (points) std::memcpy(dst->seek_index.data(), src->seek_index.data(), points * sizeof(SeekPoint));
    if (src->input_len) std::memcpy(dst->input_data, src->input_data, src->input_len);
    if (src->dstate_len) std::memcpy(dst->dstate_data, src->dstate_data, src->dstate_len);
    dst->level = src->level;
    dst->kuski = src->kuski;
    dst->play_frame = src->play_frame;
    dst->frames = src->frames;
    dst->end_state = src->end_state;
    dst->options = src->options;
    dst->result = src->result;
    dst->read_pos = src->read_pos;
    // Lengths are copied but capacities are not, since dst keeps its own buffers, which may be
    // larger than those of src.
    dst->input_len = src->input_len;
    dst->dstate_len = src->dstate_len;
    dst->play_state = src->play_state;
    dst->last_seek_frame = src->last_seek_frame;
    std::memcpy(dst->block, src->block, sizeof dst->block);
    dst->block_prev = src->block_prev;
    dst->block_len = src->block_len;
    dst->block_pos = src->block_pos;
    return ERR_OK;
}
