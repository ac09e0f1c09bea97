// The HTTP side of the web pages: libmicrohttpd's daemon with its own pool
// of threads, the limits it enforces before a page runs (connections in all
// and per address, the memory of one request, which bounds its headers and
// its address, an idle timeout), the rate limit, and the answer's caching
// headers. Only GET and HEAD are answered.
#include "server/http_service.h"

#include <microhttpd.h>
#include <netdb.h>
#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/resources.h"
#include "base/stream.h"
#include "server/monotonic.h"
#include "sim/internal_levels.h"
#include "server/http_text.h"

namespace {

constexpr unsigned kConnectionLimit = 512;
constexpr unsigned kConnectionsPerAddress = 16;
constexpr size_t kRequestMemory = 16 * 1024;  // a request's headers must fit
constexpr unsigned kIdleSeconds = 15;
constexpr uint64_t kLevelFileLimit = 4194304;

// libmicrohttpd's own messages are mostly about requests it refused: at
// debug level, so that a stream of bad requests cannot fill the log.
void mhd_log(void*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    size_t n = std::strlen(text);
    while (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
    log_debug("http: %s", text);
}

std::string address_of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char host[INET6_ADDRSTRLEN] = "?";
    if (info && info->client_addr) {
        const sockaddr* a = info->client_addr;
        if (a->sa_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, host, sizeof host);
        else if (a->sa_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, host, sizeof host);
    }
    return host;
}

// FNV-1a over the body: the entity tag of an answer.
std::string etag_of(const std::string& body) {
    uint64_t h = 1469598103934665603ull;
    for (char c : body) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
    return text;
}

MHD_Result send(MHD_Connection* connection, const HttpReply& reply, const char* if_none_match) {
    const std::string etag = reply.status == 200 ? etag_of(reply.body) : std::string();
    const bool unchanged = !etag.empty() && if_none_match && etag == if_none_match;
    MHD_Response* r = MHD_create_response_from_buffer(unchanged ? 0 : reply.body.size(),
                                                      const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    MHD_add_response_header(r, "Content-Type", reply.type.c_str());
    char cache[64];
    if (reply.status != 200 || reply.max_age < 0) std::snprintf(cache, sizeof cache, "no-store");
    else if (reply.max_age == 0) std::snprintf(cache, sizeof cache, "no-cache");
    else std::snprintf(cache, sizeof cache, "public, max-age=%d", reply.max_age);
    MHD_add_response_header(r, "Cache-Control", cache);
    if (!etag.empty()) MHD_add_response_header(r, "ETag", etag.c_str());
    // Nothing on these pages runs or loads from elsewhere; say so, so that a
    // name that slipped through escaping still could not run.
    MHD_add_response_header(r, "Content-Security-Policy",
                            "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'none'; "
                            "frame-ancestors 'none'");
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
    if (reply.status == 429) MHD_add_response_header(r, "Retry-After", "1");
    if (reply.status == 405) MHD_add_response_header(r, "Allow", "GET, HEAD");
    if (!reply.download_name.empty()) {
        const std::string disposition = "attachment; filename=\"" + reply.download_name + "\"";
        MHD_add_response_header(r, "Content-Disposition", disposition.c_str());
    }
    MHD_Result rc = MHD_queue_response(connection, unchanged ? MHD_HTTP_NOT_MODIFIED : static_cast<unsigned>(reply.status), r);
    MHD_destroy_response(r);
    return rc;
}

void plain(HttpReply* reply, int status, const char* text) {
    reply->status = status;
    reply->type = "text/plain; charset=utf-8";
    reply->body = text;
}

MHD_Result answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, size_t* upload_size, void** con_cls) {
    HttpService* s = static_cast<HttpService*>(cls);
    HttpReply reply;
    if (!*con_cls) {
        // The headers alone. A request that carries a body is refused here,
        // before any of it is read; the others are answered on the next
        // call, when libmicrohttpd knows the request is complete and can
        // keep the connection for the next one.
        static int seen;
        *con_cls = &seen;
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        const bool body = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding") ||
                          (length && std::strcmp(length, "0") != 0);
        if (!body) return MHD_YES;
        plain(&reply, 413, "Requests here carry no body.\n");
        return send(connection, reply, nullptr);
    }
    if (*upload_size) {
        *upload_size = 0;  // not reached: a body is refused with the headers
        return MHD_YES;
    }
    HttpRequest request;
    request.address = address_of(connection);
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
        plain(&reply, 405, "Only GET and HEAD are served here.\n");
        return send(connection, reply, nullptr);
    }
    if (!http_rate_take(&s->rates, request.address, monotonic_ms())) {
        plain(&reply, 429, "Too many requests; try again in a moment.\n");
        return send(connection, reply, nullptr);
    }
    request.path = url;
    const char* sort = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "sort");
    if (sort) request.sort = sort;
    http_route(s, request, &reply);
    return send(connection, reply, MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match"));
}

// The internal levels' files from the resource archive, by level key.
void read_internal_levels(HttpService* s) {
    std::span<const uint32_t> ids = internal_level_identities();
    for (size_t i = 0; i < ids.size(); ++i) {
        char name[LEVEL_NAME_SIZE], file[32];
        std::snprintf(name, sizeof name, "QWQUU0%02d", static_cast<int>(i + 1));
        std::snprintf(file, sizeof file, "%s.lev", name);
        Stream st;
        if (resource_open(&st, file) > 0) continue;
        uint64_t size = 0;
        std::string bytes;
        if (stream_size(&st, &size) <= 0 && size <= kLevelFileLimit) {
            bytes.resize(size);
            if (stream_read(&st, bytes.data(), size) > 0) bytes.clear();
        }
        stream_close(&st);
        if (!bytes.empty()) s->internal_files[level_key(level_ref_make(name, ids[i]))] = std::move(bytes);
    }
}

}  // namespace

ErrorCode http_start(HttpService* s, const HttpOptions& options) {
    s->options = options;
    s->rates.rate = options.rate;
    s->rates.burst = options.burst;
    s->level_dir = options.data_dir + "/levels";
    read_internal_levels(s);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(options.port);
    if (getaddrinfo(options.host.empty() ? nullptr : options.host.c_str(), service.c_str(), &hints, &list) != 0 ||
        !list) {
        log_error("cannot resolve the web address %s", options.host.c_str());
        return ERR_RESOLVE;
    }
    if (sql_pool_open(&s->db, options.db_url.c_str(), options.data_dir.c_str(), options.threads) > 0) {
        freeaddrinfo(list);
        return ERR_IO;
    }
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
    if (list->ai_family == AF_INET6) flags |= MHD_USE_IPv6;
    s->daemon = MHD_start_daemon(
        flags, static_cast<uint16_t>(options.port), nullptr, nullptr, answer, s, MHD_OPTION_EXTERNAL_LOGGER, mhd_log,
        nullptr, MHD_OPTION_SOCK_ADDR, list->ai_addr,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(options.threads), MHD_OPTION_CONNECTION_LIMIT,
        kConnectionLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kConnectionsPerAddress,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestMemory, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
        MHD_OPTION_END);
    freeaddrinfo(list);
    if (!s->daemon) {
        log_error("cannot serve the web pages on %s port %d", options.host.c_str(), options.port);
        sql_pool_close(&s->db);
        return ERR_IO;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(s->daemon, MHD_DAEMON_INFO_BIND_PORT);
    s->port = info ? info->port : options.port;
    return ERR_OK;
}

void http_stop(HttpService* s) {
    if (s->daemon) MHD_stop_daemon(s->daemon);
    s->daemon = nullptr;
    sql_pool_close(&s->db);
}
