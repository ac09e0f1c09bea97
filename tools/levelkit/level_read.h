// What the level tools share: reading a .lev file with the game's own
// reader, so that whatever a tool accepts the game plays.
#pragma once

struct LevelFile;

// Reads the level at path into level. False after a message on standard
// error: "TOOL: cannot read ..." or "TOOL: ... is not a playable level (code)".
bool levelkit_read(const char* tool, const char* path, LevelFile* level);
