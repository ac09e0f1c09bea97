/*
 * Keeps one shared view of the table; installing replaces the view without copying identities.
 */
#include "sim/internal_levels.h"

namespace {
std::span<const uint32_t> installed;
}

std::span<const uint32_t> internal_level_identities() { return installed; }

void internal_level_identities_set(std::span<const uint32_t> identities) { installed = identities; }
