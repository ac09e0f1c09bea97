// A test peer that speaks the protocol from the client's side through the
// shared codec and framing over a real TCP socket: it queues messages,
// collects everything the server sends, and waits for what a test expects.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/proto/frame.h"

struct Received {
    uint8_t code;
    NetMessage m;
};

struct WireClient {
    int fd = -1;
    NetBuffers buf;
    std::vector<Received> got;
    bool closed = false;  // the server closed the connection
    bool hold = false;    // send() only queues until flush()

    // rcvbuf > 0 shrinks the socket's receive buffer (a slow reader).
    bool connect_to(int port, int rcvbuf = 0);
    ~WireClient();
    void send(uint8_t code, const void* record);
    void send_raw(const void* bytes, size_t n);
    void flush();
    // Reads what has arrived within ms milliseconds.
    void pump(int ms);
    // Pumps until pred holds for a received message (checked from `from`), up
    // to timeout_ms; returns its index or -1. The default limit only marks a
    // hang: a sanitizer build under the whole suite's load can take many times
    // the usual milliseconds, and a wait that succeeds returns at once.
    static constexpr int kHangMs = 20000;
    int wait_for(const std::function<bool(const Received&)>& pred, int timeout_ms = kHangMs, size_t from = 0);
    bool wait_closed(int timeout_ms = kHangMs);
    int count(uint8_t code) const;

    // Conveniences.
    void login(const char* user, const char* password, uint16_t version = 2);
    // Waits for a schat on channel from sender-class error/out with text; -1 when none.
    int wait_notice(const char* channel, const char* text, int timeout_ms = kHangMs);
};

// The 64-digit hash a client sends for a password.
std::string client_hash(const char* password);
