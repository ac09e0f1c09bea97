// vurix-server as a child process of a test, on a free loopback port, with
// open registration: the end-to-end suites run the real server this way.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

// Picks a free port, starts `binary` with its data in `data` and its output
// in `log`, and waits until it accepts a connection. *pid is the child (or
// -1 when none was started) and stays the caller's to stop; false when the
// server did not come up.
bool server_process_start(const std::filesystem::path& binary, const std::filesystem::path& data,
                          const std::filesystem::path& log, pid_t* pid, uint16_t* port);
