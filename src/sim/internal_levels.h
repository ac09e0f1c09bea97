// Identities of the internal level files, entry n for "QWQUU0%02d" with n+1.
// This table is generated from the internal level files that ship in the
// resource archive (their computed identities); until those files exist it
// is empty, and no reference is taken for an internal level.
#pragma once
#include <array>
#include <cstdint>

inline constexpr std::array<uint32_t, 0> INTERNAL_LEVEL_IDENTITIES{};
