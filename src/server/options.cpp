#include "server/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/cluster_codec.h"

namespace {

constexpr const char* kUsage =
    "usage: vurix-server [--listen HOST:PORT] [--http HOST:PORT] [--db URL] [--data DIR] [--open-registration]\n"
    "                    [--seed N] [--cluster NAME|off]\n"
    "       vurix-server --help\n"
    "       vurix-server [--db URL] [--data DIR] user add|passwd|del|list ...\n";

constexpr const char* kHelp =
    "\n"
    "  --listen HOST:PORT   where to listen (default 0.0.0.0:4000; [IPV6]:PORT, or PORT alone)\n"
    "  --http HOST:PORT     also serve the web pages (players online, best times) there\n"
    "  --db URL             sqlite:PATH (default: vurix.db in the data folder) or postgresql://...\n"
    "  --data DIR           the data folder: levels, the database file, the journal of unstored times\n"
    "  --open-registration  a first login with an unknown name makes the account\n"
    "  --seed N             hand every connection the seed N (0 to 127) instead of one of its own;\n"
    "                       for load runs with recorded rides (vurix-bots): runs can then be copied\n"
    "  --cluster NAME|off   on PostgreSQL, the servers sharing the database are one world (chat, players,\n"
    "                       times, battles); NAME (default: the host name) shows in the others' lists\n"
    "  --help               this text\n";

bool parse_port(const char* text, int* port) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Refuses empty text, trailing characters as in "40x", and numbers outside 1 to 65535.
    if (!text[0] || *end || v < 1 || v > 65535) return false;
    *port = static_cast<int>(v);
    return true;
}

}  // namespace

bool options_parse_listen(const char* text, std::string* host, int* port) {
    if (text[0] == '[') {
        const char* close = std::strchr(text, ']');
        // "[::1]:4000" gives host "::1" and port 4000; the colon must directly follow the bracket.
        if (!close || close[1] != ':') return false;
        *host = std::string(text + 1, close);
        return !host->empty() && parse_port(close + 2, port);
    }
    const char* colon = std::strrchr(text, ':');
    // A port alone leaves the host as it was.
    if (!colon) return parse_port(text, port);
    if (std::strchr(text, ':') != colon) return false;  // a bare IPv6 address needs brackets
    *host = std::string(text, colon);
    if (host->empty()) *host = "0.0.0.0";
    return parse_port(colon + 1, port);
}

int options_parse(ServerOptions* o, int argc, char** argv, FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        bool has_value = i + 1 < argc;
        if (std::strcmp(a, "user") == 0) {
            o->user_command = true;
            for (int j = i + 1; j < argc; ++j) o->user_args.push_back(argv[j]);
            return 0;
        }
        if (std::strcmp(a, "--listen") == 0 && has_value) {
            if (!options_parse_listen(argv[++i], &o->host, &o->port)) {
                std::fprintf(err, "vurix-server: bad --listen address \"%s\" (HOST:PORT)\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(a, "--http") == 0 && has_value) {
            if (!options_parse_listen(argv[++i], &o->http_host, &o->http_port)) {
                std::fprintf(err, "vurix-server: bad --http address \"%s\" (HOST:PORT)\n", argv[i]);
                return 2;
            }
            o->http = true;
        } else if (std::strcmp(a, "--db") == 0 && has_value) {
            o->db_url = argv[++i];
        } else if (std::strcmp(a, "--data") == 0 && has_value) {
            o->data_dir = argv[++i];
            o->data_given = true;
        } else if (std::strcmp(a, "--open-registration") == 0) {
            o->open_registration = true;
        } else if (std::strcmp(a, "--seed") == 0 && has_value) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (!argv[i][0] || *end || v < 0 || v > 127) {
                std::fprintf(err, "vurix-server: bad --seed \"%s\" (0 to 127)\n", argv[i]);
                return 2;
            }
            o->seeds.assign(1, static_cast<uint8_t>(v));
        } else if (std::strcmp(a, "--cluster") == 0 && has_value) {
            const char* v = argv[++i];
            if (std::strcmp(v, "off") == 0) {
                o->cluster = false;
            } else if (cluster_server_name_valid(v)) {
                o->cluster = true;
                o->cluster_name = v;
            } else {
                std::fprintf(err, "vurix-server: bad --cluster name \"%s\" (1 to 15 letters, digits, - or _)\n", v);
                return 2;
            }
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            o->help = true;
            return 0;
        } else {
            std::fputs(kUsage, err);
            return 2;
        }
    }
    return 0;
}

void options_print_help(FILE* out) {
    std::fputs(kUsage, out);
    std::fputs(kHelp, out);
}
