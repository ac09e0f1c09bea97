// Identities of the internal level files, entry n for "QWQUU0%02d" with n+1.
// The table is generated at build time from the compiled internal level files
// (their computed identities) into the vurix_internal_levels library, which
// the programs link and install at start with internal_level_identities_set.
// Until a table is installed it is empty and no reference is internal; the
// level compiler itself never needs one.
#pragma once
#include <cstdint>
#include <span>

// The table in use (empty until installed).
std::span<const uint32_t> internal_level_identities();
// Installs a table; it must outlive its use (the generated one is static).
void internal_level_identities_set(std::span<const uint32_t> identities);

// The generated table; defined only in vurix_internal_levels.
std::span<const uint32_t> internal_level_table_builtin();
