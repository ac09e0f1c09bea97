// The times tables as clients receive them (stime): the best time of each
// kuski on a level, one's own times there, and the finished-times news.
#pragma once
#include <cstdint>

#include "server/world.h"

constexpr int TIMES_TABLE_SIZE = 100;

// Time types of stime.
enum : uint8_t { TIME_BEST = 0, TIME_PERSONAL = 1, TIME_FINISHED = 2, TIME_BATTLE = 3 };
// stime flags: the entry shows its public state (to the driver), and that state.
enum : uint8_t { TIME_FLAG_MARKER = 0x02, TIME_FLAG_PUBLIC = 0x04, TIME_FLAG_PUBLIC_TO_VISIBLE = 0x08 };

// The flags of run's entry as viewer sees it.
uint8_t times_flags(const Client& viewer, const StoreRun& run);
// One entry framed for a viewer whose own run it is (own) or someone else's.
[[nodiscard]] bool times_frame(uint8_t type, const StoreTime& t, bool own, WorldFrame* f);
// One entry; with later it is news that may wait (world_send_later).
void times_send(World* w, Client* to, uint8_t type, const StoreTime& t, bool later = false);
// The best and personal tables of the level c has joined.
void times_send_tables(World* w, Client* c);
