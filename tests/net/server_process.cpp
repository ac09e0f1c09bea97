/*
 * Starts the server binary on a loopback port that the kernel picked, then tries to connect until
 * the server accepts or the attempts run out.
 */
#include "server_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "net/proto/socket.h"

namespace {

// Up once it accepts a connection.
bool wait_until_up(uint16_t port) {
    bool up = false;
    // A refused attempt ends after about 20 ms of polling and a 10 ms pause, and the next one
    // begins with a new socket.
    for (int i = 0; i < 500 && !up; ++i) {
        int fd = NET_NO_SOCKET;
        NetResolve r;
        const addrinfo* a = nullptr;
        if (sock_resolve_begin(&r, "127.0.0.1", port) <= 0 && sock_resolve_poll(&r, &a) == ERR_OK &&
            sock_open(a, &fd) <= 0) {
            sock_connect(fd, a);
            for (int k = 0; k < 20 && !up; ++k) {
                up = sock_poll_connect(fd) == ERR_OK;
                usleep(1000);
            }
        }
        sock_close(&fd, up);
        sock_resolve_free(&r);
        if (!up) usleep(10000);
    }
    return up;
}

}  // namespace

bool server_process_start(const std::filesystem::path& binary, const std::filesystem::path& data,
                          const std::filesystem::path& log, pid_t* pid, uint16_t* port) {
    *pid = -1;
    // A free port: the kernel picks one, the server takes it over.
    int probe = NET_NO_SOCKET;
    if (sock_listen("127.0.0.1", 0, &probe) != ERR_OK) return false;
    *port = sock_local_port(probe);
    // Releases the port so that the server can listen on it.
    sock_close(&probe, false);

    const std::string listen = "127.0.0.1:" + std::to_string(*port);
    const std::string data_dir = data.string();
    const std::string log_file = log.string();
    *pid = fork();
    if (*pid < 0) return false;
    if (*pid == 0) {
        // Truncated on each start, so the log holds only the latest run given this path.
        const int fd = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(binary.c_str(), binary.c_str(), "--listen", listen.c_str(), "--data", data_dir.c_str(),
              "--open-registration", static_cast<char*>(nullptr));
        // Runs only if execl failed; the caller still gets the child's pid and must reap it.
        _exit(127);
    }
    return wait_until_up(*port);
}
