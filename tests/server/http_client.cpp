/*
 * Sends one request over a fresh loopback connection, collects the reply until the peer closes or
 * goes quiet, and only then splits it into status, headers and body. http_get merely composes the
 * request text for http_exchange. Its "Connection: close" matters, because without a close the
 * read ends only when the wait runs out.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

HttpAnswer http_exchange(int port, const std::string& request) {
    HttpAnswer a;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) close(fd);
        return a;
    }
    // The server may answer and close before it has read everything: a
    // refused send is fine, what came back is what counts.
    size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the test process.
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string raw;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The limit applies to each wait, not to the whole reply; running out leaves closed false.
        if (poll(&p, 1, 20000) <= 0) break;  // a generous bound against a hung server
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            a.closed = true;
            break;
        }
        raw.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    size_t head_end = raw.find("\r\n\r\n");
    // Without a complete head the status stays 0, though closed may already be set.
    if (raw.compare(0, 5, "HTTP/") != 0 || head_end == std::string::npos) return a;
    a.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
    size_t at = raw.find("\r\n") + 2;
    while (at < head_end) {
        size_t eol = raw.find("\r\n", at);
        std::string line = raw.substr(at, eol - at);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t v = line.find_first_not_of(' ', colon + 1);
            // A repeated header keeps its last value.
            a.headers[name] = v == std::string::npos ? "" : line.substr(v);
        }
        at = eol + 2;
    }
    a.body = raw.substr(head_end + 4);
    return a;
}

HttpAnswer http_get(int port, const std::string& path, const std::string& extra) {
    return http_exchange(port, "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + extra + "\r\n");
}
