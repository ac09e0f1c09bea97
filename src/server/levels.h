// The server's own copies of the levels its players ride: the internal
// levels from vurix.res and the external levels kept in the data folder as
// "levels/NAME_IDENTITY.lev" (the identity in 8 hexadecimal digits), so two
// different levels of one name live side by side. Loaded levels stay in
// memory with their collision data for re-simulating runs.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_names.h"  // level_name_allowed: the name rules the client uses too

constexpr uint64_t SERVER_LEVEL_FILE_LIMIT = 4194304;

struct ServerLevel {
    LevelRef ref;
    LevelFile file;
    LevelCollision collision{};
    std::vector<uint8_t> bytes;  // the file, for downloads
    ~ServerLevel();
};

struct LevelStore {
    std::string dir;  // the data folder's "levels"
    std::map<std::pair<std::string, uint32_t>, std::unique_ptr<ServerLevel>> loaded;
};

// Makes the folder when missing.
[[nodiscard]] ErrorCode level_store_start(LevelStore* store, const std::string& data_dir);
// The level of a reference: from memory, the internal levels or the folder.
// ERR_NOT_FOUND when the server does not have it; ERR_INVALID when its file
// is damaged.
[[nodiscard]] ErrorCode level_store_get(LevelStore* store, const LevelRef& ref, const ServerLevel** out);
// The newest stored level of a name (any identity), for downloads by name.
[[nodiscard]] ErrorCode level_store_find_name(LevelStore* store, const char* name, const ServerLevel** out);
// Checks received file bytes (the level-name rules, the size, a level that
// reads and whose identity is ref's) and keeps them. ERR_NAME for a bad name,
// ERR_CAPACITY too big, ERR_INVALID not a level or another identity, ERR_IO
// not written.
[[nodiscard]] ErrorCode level_store_add(LevelStore* store, const LevelRef& ref, const uint8_t* data, size_t size);
