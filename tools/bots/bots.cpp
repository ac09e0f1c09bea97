/*
 * Loads a game server with many simulated players over TCP and prints how it held up. bots_run
 * connects the bots and then loops: epoll reports the readable sockets, receive passes their bytes
 * to take_frames, and step and flush send what the clock says is due. As the bots share one
 * process, a bot that gets another's relayed block finds its send time in that driver's runs and
 * subtracts it, with no clocks to match. The order is file limit, server, connections, loop;
 * measuring starts two seconds after the last login.
 */
#include "bots.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

#include "base/strings.h"
#include "net/proto/codec.h"
#include "server/user_cmd.h"
#include "net/proto/login_hash.h"

namespace {

constexpr int64_t kBlockMs = 512;      // 256 steps of 1/500 s
constexpr int64_t kChatEveryMs = 20000;
constexpr int64_t kPauseMs = 1000;     // between runs, plus up to kBlockMs at random

// The monotonic clock does not jump when the wall time is set, so differences between two readings
// can be used as latencies and deadlines.
int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// One bot's view of one driver. blocks is the number of the next block to arrive, which pairs it
// with the same entry in the driver's list of send times.
struct Watch {
    int run = -1;  // the driver's run being timed, -1 when its start was missed
    size_t blocks = 0;
};

// One connection and its ride. Bytes of out before out_sent have gone to the socket and the rest
// still wait. next_at_us is the time of the next block while riding and of the next start while
// not.
struct Bot {
    int index = 0;
    int fd = -1;
    NetBuffers buf;
    std::vector<uint8_t> out;
    size_t out_sent = 0;
    char name[20] = {};
    bool logged_in = false;
    bool dropped = false;
    uint16_t user_id = 0;
    const RideBlocks* ride = nullptr;
    bool riding = false;
    size_t next_block = 0;
    int64_t next_at_us = 0;
    int64_t next_chat_us = 0;
    std::vector<std::vector<int64_t>> runs;  // send time of every block of every run
    std::unordered_map<uint16_t, Watch> watching;  // by driver user id
    uint32_t rng = 1;  // for the pauses
};

// Players are not in step: each bot's pause between runs varies, so that
// its blocks drift against the others' instead of arriving in bursts.
int64_t pause_us(Bot* b) {
    // The generator steps in wrapping 32-bit arithmetic. Bot 0 starts with rng 1: the step gives
    // 1015568748, shifted right by 8 that is 3967065, and modulo 512 leaves 89, so its first pause
    // is 1089 ms. The range is 1000 to 1511 ms.
    b->rng = b->rng * 1664525u + 1013904223u;
    return (kPauseMs + static_cast<int64_t>(b->rng >> 8) % kBlockMs) * 1000;
}

// blocks counts a block once when it is queued, relayed counts it once per bot that receives it: a
// block passed on to nine bots adds 1 and 9.
struct Figures {
    std::vector<int64_t> latency_us;
    uint64_t fins = 0, times = 0, refused = 0, blocks = 0, relayed = 0, chats = 0;
};

// Adds one frame to the outgoing bytes; nothing is sent until flush. A record that does not encode
// adds nothing, so out holds whole frames.
void queue(Bot* b, uint8_t code, const void* record) {
    uint8_t frame[NET_FRAME_MAX];
    uint16_t n = 0;
    if (codec_encode(NET_TO_SERVER, code, record, frame + 3, frame + sizeof frame, &n) > 0) return;
    // The header is the payload length, low byte first, then the code. The length leaves out these
    // three bytes: a payload of 300 bytes starts with 44, 1.
    frame[0] = static_cast<uint8_t>(n);
    frame[1] = static_cast<uint8_t>(n >> 8);
    frame[2] = code;
    b->out.insert(b->out.end(), frame, frame + 3 + n);
}

void flush(Bot* b) {
    while (b->out_sent < b->out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error. The default SIGPIPE
        // would end the whole process, and with it the other bots.
        ssize_t n = send(b->fd, b->out.data() + b->out_sent, b->out.size() - b->out_sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The socket's buffer is full. The unsent tail stays in out, and the next pass of the
            // main loop carries on from out_sent.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            b->dropped = true;
            return;
        }
        b->out_sent += static_cast<size_t>(n);
    }
    if (b->out_sent == b->out.size()) {
        b->out.clear();
        b->out_sent = 0;
    }
}

bool connect_bot(Bot* b, const BotOptions& o) {
    b->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(o.port));
    if (inet_pton(AF_INET, o.host.c_str(), &a.sin_addr) != 1) return false;
    // The socket is still blocking here, so connect returns a final result. It is made
    // non-blocking below, before the main loop, where one waiting bot would hold up the rest.
    if (connect(b->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    int one = 1;
    // Without this, small frames could be held back to be joined with later ones, and that wait
    // would show up in the measured latency.
    setsockopt(b->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(b->fd, F_SETFL, fcntl(b->fd, F_GETFL) | O_NONBLOCK);
    if (netbuf_init(&b->buf, NET_TO_SERVER) > 0) return false;
    std::snprintf(b->name, sizeof b->name, "%s%d", o.prefix.c_str(), b->index);
    MsgCLogin login{};
    copy_bounded(login.user, b->name);
    login_prehash(login.pwdhash, o.password.c_str());
    login.version = 2;
    // The login is just queued. The main loop flushes bots that are not logged in too, and that
    // sends it.
    queue(b, MSG_CLOGIN, &login);
    return true;
}

void start_run(Bot* b, int64_t now) {
    MsgCJoin j{};
    std::memcpy(j.level, b->ride->level.name, NET_LEVEL_NAME - 1);
    j.identity = static_cast<int32_t>(b->ride->level.identity);
    queue(b, MSG_CJOIN, &j);
    MsgCBeg beg{};
    queue(b, MSG_CBEG, &beg);
    // The new entry must exist before the first block is queued, and the watchers take its
    // position as the run's number.
    b->runs.emplace_back();
    b->riding = true;
    b->next_block = 0;
    // A block holds 512 ms of driving, so the first one is due a full block after the start and
    // not at once.
    b->next_at_us = now + kBlockMs * 1000;
}

// One bot's timed work: the next block, the end of its run, a chat line.
void step(Bot* b, int64_t now, Figures* f) {
    if (!b->logged_in || b->dropped) return;
    if (!b->riding) {
        if (now >= b->next_at_us) start_run(b, now);
        return;
    }
    // A late pass sends each block that has come due. The due time advances from the previous due
    // time, not from now, so delays do not add up. With three blocks, they are due 512, 1024 and
    // 1536 ms after the start, and the finish follows at 2048 ms.
    while (b->riding && now >= b->next_at_us) {
        if (b->next_block < b->ride->blocks.size()) {
            const std::vector<uint8_t>& block = b->ride->blocks[b->next_block++];
            MsgCInp m{};
            m.block.size = static_cast<uint16_t>(block.size());
            std::memcpy(m.block.bytes, block.data(), block.size());
            queue(b, MSG_CINP, &m);
            // Stored in the order of sending, one entry per block, so the entry's index is the
            // block's number within the run.
            b->runs.back().push_back(now);
            ++f->blocks;
            b->next_at_us += kBlockMs * 1000;
        } else {
            MsgCFin fin{};
            fin.end_state = 2;
            queue(b, MSG_CFIN, &fin);
            ++f->fins;
            b->riding = false;
            b->next_at_us = now + pause_us(b);
        }
    }
    // Reached just while a run is on, as a bot in its pause has returned above. A line that comes
    // due in a pause goes out after the next start.
    if (now >= b->next_chat_us) {
        MsgCChat c{};
        copy_bounded(c.channel, "#main");
        std::snprintf(c.text, sizeof c.text, "%s rides %s", b->name, b->ride->level.name);
        queue(b, MSG_CCHAT, &c);
        ++f->chats;
        b->next_chat_us = now + kChatEveryMs * 1000;
    }
}

void take_frames(Bot* b, std::vector<Bot>& bots, const std::unordered_map<std::string, int>& by_name,
                 std::unordered_map<uint16_t, int>* by_id, int64_t now, bool measuring, Figures* f);

// The 64 rounds keep one busy connection from starving the others. Data left over is not lost:
// epoll is level-triggered here and reports the socket again on the next pass.
void receive(Bot* b, std::vector<Bot>& bots, const std::unordered_map<std::string, int>& by_name,
             std::unordered_map<uint16_t, int>* by_id, int64_t now, bool measuring, Figures* f) {
    // Read and take frames in turns: a read may fill the receive half.
    for (int rounds = 0; rounds < 64 && !b->dropped; ++rounds) {
        uint8_t* at = nullptr;
        size_t room = 0;
        if (netbuf_recv_space(&b->buf, &at, &room) > 0 || room == 0) {
            b->dropped = true;
            return;
        }
        ssize_t n = recv(b->fd, at, room, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the server closed the connection.
        if (n <= 0) {
            b->dropped = true;
            return;
        }
        netbuf_received(&b->buf, static_cast<size_t>(n));
        take_frames(b, bots, by_name, by_id, now, measuring, f);
        // A read that did not fill the room has most likely emptied the socket, so this saves a
        // call that would return EAGAIN.
        if (static_cast<size_t>(n) < room) break;
    }
}

void take_frames(Bot* b, std::vector<Bot>& bots, const std::unordered_map<std::string, int>& by_name,
                 std::unordered_map<uint16_t, int>* by_id, int64_t now, bool measuring, Figures* f) {
    NetMessage m;
    uint8_t code = 0;
    ErrorCode e;
    while ((e = netbuf_take(&b->buf, &code, &m)) == 0) {
        switch (code) {
        case MSG_SUSER: {
            auto it = by_name.find(m.suser.name);
            // Users that are not bots of this run are skipped, so by_id holds just ids whose send
            // times are known here.
            if (it == by_name.end()) break;
            (*by_id)[m.suser.user_id] = it->second;
            // A bot is logged in when the server names it as a user. The check on logged_in keeps
            // a repeated message from resetting its timers in the middle of a run.
            if (it->second == b->index && !b->logged_in) {
                b->logged_in = true;
                b->user_id = m.suser.user_id;
                // The starts spread evenly over one block's time.
                b->next_at_us = now + static_cast<int64_t>(b->index) * kBlockMs * 1000 / static_cast<int64_t>(bots.size());
                b->rng = static_cast<uint32_t>(b->index) * 2654435761u + 1;
                // First chat lines are spread over seven slots: bot 0 speaks after about 2.86 s,
                // bot 6 after 20 s and bot 7 again with bot 0.
                b->next_chat_us = now + kChatEveryMs * 1000 * (b->index % 7 + 1) / 7;
            }
            break;
        }
        case MSG_SBEG: {
            auto it = by_id->find(m.sbeg.user_id);
            if (it == by_id->end()) break;
            Watch& w = b->watching[m.sbeg.user_id];
            // The driver's newest run is taken as the one that begins. Its entry is there already,
            // because start_run adds it before the frame leaves the process.
            w.run = static_cast<int>(bots[static_cast<size_t>(it->second)].runs.size()) - 1;
            w.blocks = 0;
            break;
        }
        case MSG_SDSTATE:
            // The blocks that follow are not counted from the run's start, so they cannot be
            // paired with send times. They go untimed until the next start is seen.
            b->watching[m.sdstate.user_id].run = -1;
            break;
        case MSG_SINP: {
            ++f->relayed;
            auto it = by_id->find(m.sinp.user_id);
            if (it == by_id->end()) break;
            Watch& w = b->watching[m.sinp.user_id];
            const Bot& driver = bots[static_cast<size_t>(it->second)];
            // Both bounds are checked because the indexes come from what the server sent. Relayed
            // block 5 of run 2 is timed against runs[2][5].
            if (w.run >= 0 && static_cast<size_t>(w.run) < driver.runs.size() &&
                w.blocks < driver.runs[static_cast<size_t>(w.run)].size()) {
                if (measuring) f->latency_us.push_back(now - driver.runs[static_cast<size_t>(w.run)][w.blocks]);
            }
            // Counted even when not measuring, or the numbering would be off for the blocks that
            // are timed later in the same run.
            ++w.blocks;
            break;
        }
        case MSG_STIME:
            // The finished-times entry of the bot's own run: its verified time.
            if (m.stime.type == 2 && !std::strcmp(m.stime.name, b->name)) ++f->times;
            break;
        case MSG_SCHAT:
            if (!std::strcmp(m.schat.channel, "server") && std::strstr(m.schat.text, "not accepted")) ++f->refused;
            if (!std::strcmp(m.schat.channel, "server") && std::strstr(m.schat.text, "Login failed")) {
                std::fprintf(stderr, "vurix-bots: %s: %s\n", b->name, m.schat.text);
                b->dropped = true;
            }
            break;
        default:
            break;
        }
    }
    // Zero is a frame and a positive result an error. A negative one ends the loop without harm to
    // the connection, and the next read goes on from there.
    if (e > 0) b->dropped = true;
}

// utime + stime of a process, in seconds.
double cpu_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The process name stands in brackets and may itself hold spaces or brackets, so the fields
    // are split from the last closing bracket on.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size()) {
        size_t sp = stat.find(' ', at);
        fields.push_back(stat.substr(at, sp - at));
        if (sp == std::string::npos) break;
        at = sp + 1;
    }
    if (fields.size() < 13) return 0;
    // fields[0] is the third field of the line, the state, which puts utime, the 14th, at 11 and
    // stime at 12. Both are in clock ticks: 250 + 50 ticks at 100 per second are 3 s.
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A line of /proc/PID/status in kB ("VmRSS", "VmHWM").
long status_kb(int pid, const char* key) {
    // The callers pass the key with its colon, so the extra 1 skips the tab after it. atol stops
    // at the unit, and a missing key gives 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
    return 0;
}

int spawn_server(const BotOptions& o, const std::string& data) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string listen = o.host + ":" + std::to_string(o.port);
        FILE* log = std::fopen((data + ".log").c_str(), "w");
        // The server's error output goes to a file beside the data directory, not in it, so the
        // clean-up in bots_run removes the two separately.
        if (log) dup2(fileno(log), 2);
        execl(o.spawn.c_str(), o.spawn.c_str(), "--listen", listen.c_str(), "--data", data.c_str(),
              "--open-registration", "--seed", "0", static_cast<char*>(nullptr));
        // Reached when execl fails. _exit leaves the child without flushing the output buffers it
        // copied from the parent, which would print their content twice.
        _exit(127);
    }
    return pid;
}

// Takes the sample at the rounded-down rank and turns microseconds into milliseconds: for 200
// samples and p 0.99, rank 197.01 becomes index 197. It reorders v, which does not change the
// result of a later call.
double percentile(std::vector<int64_t>& v, double p) {
    if (v.empty()) return 0;
    size_t k = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return static_cast<double>(v[k]) / 1000.0;
}

}  // namespace

int bots_run(const BotOptions& options) {
    // A copy, because server_pid is filled in below when the server is started here. A pid already
    // given in the options lets a server started elsewhere be measured too.
    BotOptions o = options;
    codec_init();
    std::vector<RideBlocks> rides;
    if (!rides_load(o.rec_dir, o.levels, &rides)) return 1;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Each bot needs a descriptor; 64 more are left for other files. 1000 clients ask for 1064,
    // cut to the hard limit. This comes before the fork, so a spawned server inherits the limit.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, static_cast<rlim_t>(o.clients) + 64);
    setrlimit(RLIMIT_NOFILE, &files);

    std::string data;
    if (!o.spawn.empty()) {
        char templ[] = "/tmp/vurix_bots_XXXXXX";
        if (!mkdtemp(templ)) return 1;
        data = templ;
        o.server_pid = spawn_server(o, data);
        // Tries a throwaway connection up to 200 times with 25 ms between tries, about 5 s of
        // waiting. Each try uses a new socket, as one whose connect failed cannot be relied on for
        // another.
        for (int i = 0; i < 200; ++i) {  // until it listens
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(o.port));
            inet_pton(AF_INET, o.host.c_str(), &a.sin_addr);
            bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (up) break;
            usleep(25000);
        }
    }

    std::vector<Bot> bots(static_cast<size_t>(o.clients));
    std::unordered_map<std::string, int> by_name;
    std::unordered_map<uint16_t, int> by_id;  // user ids are the server's: one map for all bots
    for (size_t i = 0; i < bots.size(); ++i) {
        Bot& b = bots[i];
        b.index = static_cast<int>(i);
        // Rides are dealt out in turn: with three rides, bots 0, 3 and 6 share the first.
        b.ride = &rides[i % rides.size()];
        if (!connect_bot(&b, o)) {
            std::fprintf(stderr, "vurix-bots: bot %zu cannot connect to %s:%d\n", i, o.host.c_str(), o.port);
            b.dropped = true;
        }
        by_name[b.name] = b.index;
    }

    Figures f;
    int64_t start = now_us();
    int64_t end = start + static_cast<int64_t>(o.seconds) * 1000000;
    int64_t measure_from = 0;  // once every bot is in
    double cpu_at_measure = -1;  // the server's CPU seconds when measuring began; -1 not yet
    double own_cpu_at_measure = 0;
    int ep = epoll_create1(EPOLL_CLOEXEC);
    for (Bot& b : bots) {
        if (b.dropped) continue;
        epoll_event ev{};
        ev.events = EPOLLIN;
        // The event carries the bot's index, which leads back to it in bots; the vector keeps its
        // size for the whole run.
        ev.data.u32 = static_cast<uint32_t>(b.index);
        epoll_ctl(ep, EPOLL_CTL_ADD, b.fd, &ev);
    }
    std::vector<epoll_event> events(1024);
    while (now_us() < end) {
        // Waits at most 1 ms, so that step sees due blocks on time even when no data comes in.
        int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 1);
        int64_t now = now_us();
        bool measuring = measure_from && now >= measure_from;
        // The clock is read again for every bot: a pass over a thousand
        // bots can take a while, and a ride timed from a stale clock would
        // send its blocks faster than real time.
        for (int k = 0; k < n; ++k) {
            Bot& b = bots[events[static_cast<size_t>(k)].data.u32];
            if (!b.dropped) receive(&b, bots, by_name, &by_id, now_us(), measuring, &f);
        }
        size_t in = 0;
        for (size_t i = 0; i < bots.size(); ++i) {
            Bot& b = bots[i];
            if (b.dropped) continue;
            now = now_us();
            step(&b, now, &f);
            flush(&b);
            in += b.logged_in && !b.dropped;
        }
        // Dropped bots are not in the count, so if one is lost before the others are in, measuring
        // never starts and the report has no latency or CPU figures.
        if (!measure_from && in == bots.size()) {
            measure_from = now + 2000000;  // after the first blocks settle
            std::printf("all %zu clients logged in after %.1f s\n", in, static_cast<double>(now - start) / 1e6);
            std::fflush(stdout);
        }
        // Runs once, on the first pass after the settling time; the readings are the base that is
        // subtracted at the end.
        if (measure_from && cpu_at_measure < 0 && now >= measure_from) {
            cpu_at_measure = o.server_pid ? cpu_seconds(o.server_pid) : 0;
            own_cpu_at_measure = cpu_seconds(static_cast<int>(getpid()));
        }
    }
    int64_t stop = now_us();
    close(ep);
    size_t held = 0;
    for (const Bot& b : bots) held += b.logged_in && !b.dropped;

    // CPU shares are taken over the measured part only: from 2 s after every
    // bot was in to the end. A run that ended before has none.
    double measured = cpu_at_measure >= 0 ? static_cast<double>(stop - measure_from) / 1e6 : 0;
    double cpu = -1, own_cpu = -1;
    long rss = 0, hwm = 0;
    if (measured > 0) {
        // CPU seconds per second of wall time: 3 s used in 10 s is 0.3, printed as 30.0%. It can
        // pass 100% when several threads are at work.
        own_cpu = std::max(0.0, (cpu_seconds(static_cast<int>(getpid())) - own_cpu_at_measure) / measured);
        if (o.server_pid) cpu = std::max(0.0, (cpu_seconds(o.server_pid) - cpu_at_measure) / measured);
    }
    // Read while the server still runs, as its entries under /proc go away once it has ended and
    // been waited for.
    if (o.server_pid) {
        rss = status_kb(o.server_pid, "VmRSS:");
        hwm = status_kb(o.server_pid, "VmHWM:");
    }
    std::printf("clients held      %zu of %d\n", held, o.clients);
    std::printf("blocks sent       %llu, relayed to watchers %llu\n", static_cast<unsigned long long>(f.blocks),
                static_cast<unsigned long long>(f.relayed));
    if (f.latency_us.empty())
        std::printf("relay latency     no samples: the run was too short (measuring starts 2 s after every client "
                    "is in; give more --seconds)\n");
    else
        std::printf("relay latency     p50 %.2f ms, p99 %.2f ms (%zu samples)\n", percentile(f.latency_us, 0.5),
                    percentile(f.latency_us, 0.99), f.latency_us.size());
    std::printf("runs finished     %llu sent, %llu verified times back, %llu refused\n",
                static_cast<unsigned long long>(f.fins), static_cast<unsigned long long>(f.times),
                static_cast<unsigned long long>(f.refused));
    if (o.server_pid && cpu >= 0)
        std::printf("server            %.1f%% of one core (%.1f%% per 1000 clients), %ld kB resident (peak %ld kB, "
                    "%.1f kB per client)\n",
                    cpu * 100, cpu * 100 * 1000.0 / o.clients, rss, hwm, static_cast<double>(hwm) / o.clients);
    else if (o.server_pid)
        std::printf("server            CPU not measured: the run was too short; %ld kB resident (peak %ld kB)\n", rss,
                    hwm);
    if (own_cpu >= 0) std::printf("these bots        %.1f%% of one core\n", own_cpu * 100);
    for (Bot& b : bots) {
        if (b.fd >= 0) close(b.fd);
        netbuf_free(&b.buf);
    }
    // A server that was not started here is left running. The wait comes before the removal, so
    // the server no longer writes to the directory while it is deleted.
    if (!o.spawn.empty()) {
        kill(o.server_pid, SIGTERM);
        int status = 0;
        waitpid(o.server_pid, &status, 0);
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
        std::filesystem::remove(data + ".log", ec);
    }
    // Success means that each bot was logged in and connected at the end; the latency and the
    // refused runs do not change the exit code.
    return held == bots.size() ? 0 : 1;
}
