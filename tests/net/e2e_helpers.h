// What the end-to-end suites share: vurix-server as a child process, a
// headless client's frame, a level a throttle-only ride finishes, and the
// session's user list by name.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

struct NetUser;

// vurix-server on a free loopback port, with open registration.

// Picks a free port, starts `binary` with its data in `data` and its output
// in `log`, and waits until it accepts a connection. *pid is the child (or
// -1 when none was started) and stays the caller's to stop; false when the
// server did not come up.
bool server_process_start(const std::filesystem::path& binary, const std::filesystem::path& data,
                          const std::filesystem::path& log, pid_t* pid, uint16_t* port);

// One frame of a headless client: the clock (real time), the game, the network.
void client_frame(float seconds);

// A throttle-only run must reach the flower: the x of the flower (4 or -4)
// for which a ride of the bike with the throttle held finishes the custom
// level, written to dir/probe.lev while trying; 0 when neither does.
double finishing_flower_x(const std::filesystem::path& dir);

// The session's user of that name, or null.
NetUser* user_named(const char* name);
