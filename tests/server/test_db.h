// Databases for the server tests: a fresh SQLite file in a scratch folder,
// or a fresh database in the throwaway PostgreSQL cluster (the one ctest
// starts for the suite, named by VURIX_TEST_PG_STATE; run alone, the test
// binary starts its own and removes it at exit).
#pragma once
#include <memory>
#include <string>

#include "../common/temp_dir.h"
#include "server/store.h"

enum class Backend { Sqlite, Postgres };

struct TestDb {
    Backend backend;
    std::string url;   // for store_open
    std::string name;  // PostgreSQL database name
    std::unique_ptr<ScratchDir> scratch;
    explicit TestDb(Backend b);
    ~TestDb();
    bool ok() const { return !url.empty(); }
};

const char* backend_name(Backend b);

// A PostgreSQL cluster of a test's own, for outages the shared one must not
// see: halt stops it at once (as a crash would), resume starts it again on
// the same data. Its database "postgres" is the test's.
struct PrivateCluster {
    std::string state;
    std::string url;  // postgresql:///postgres?... once started
    bool start();
    bool halt();
    bool resume();
    ~PrivateCluster();
};
