// Why a connection to the server could not be made, in the words the player
// reads in the notification: the stage that failed (the name lookup, the
// connect itself, or the wait for either) and the system's own code for it
// (a getaddrinfo status or an errno value).
#pragma once
#include <cstddef>

enum ConnectStage : int {
    CONNECT_STAGE_LOOKUP = 0,   // code: a getaddrinfo status (EAI_*), 0 for an empty or over-long name
    CONNECT_STAGE_CONNECT = 1,  // code: the errno of the failed connect
    CONNECT_STAGE_TIMEOUT = 2,  // code: unused
};

constexpr size_t CONNECT_FAILURE_TEXT_SIZE = 256;

// "Connection failed: no server at localhost:4000" and its kin.
void connect_failure_text(char* out, size_t size, const char* host, int port, ConnectStage stage, int code);
