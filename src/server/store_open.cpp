// Choosing the storage backend from the --db URL.
#include <string>

#include "base/log.h"
#include "base/strings.h"
#include "server/store.h"

std::string store_sqlite_path(const char* url, const char* data_dir) {
    if (!has_prefix(url, "sqlite:")) return {};
    std::string path = url + 7;
    if (path.empty()) path = "vurix.db";
    // With data_dir "/srv", "sqlite:a.db" gives "/srv/a.db" and "sqlite:/tmp/a.db" stays
    // "/tmp/a.db". Without a data_dir a relative path is left to the working directory.
    if (path[0] != '/' && data_dir && data_dir[0]) path = std::string(data_dir) + "/" + path;
    return path;
}

ErrorCode store_open(Store* store, const char* url, const char* data_dir) {
    if (has_prefix(url, "sqlite:")) return store_open_sqlite(store, store_sqlite_path(url, data_dir).c_str());
    if (has_prefix(url, "postgresql://") || has_prefix(url, "postgres://")) return store_open_postgres(store, url);
    log_error("unknown database URL (use sqlite:PATH or postgresql://...)");
    return ERR_INVALID;
}

void store_close(Store* store) {
    if (store->ops) store->ops->close(store->db);
    // Clearing both makes a second close do nothing.
    store->ops = nullptr;
    store->db = nullptr;
}
