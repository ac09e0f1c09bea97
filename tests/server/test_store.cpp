// The storage interface, run against both backends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include "base/strings.h"
#include "server/store.h"
#include "test_db.h"

namespace {

// Each test gets a TestDb of its own for the backend it is run with, and a Store opened on that
// database's url. The bodies reach the store through the ops() function table and hand it
// store_.db, so one body serves both backends. add_user and add_run write the rows a test needs
// and return the ids the store gave them.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDb>(GetParam());
        // Both checks are fatal: when one fails in SetUp, gtest skips the test body, so no test
        // runs on a store that did not open.
        ASSERT_TRUE(db_->ok()) << "no " << backend_name(GetParam()) << " database";
        ASSERT_EQ(store_open(&store_, db_->url.c_str(), nullptr), 0);
    }
    void TearDown() override {
        // The store handle is closed before the TestDb it was opened on goes away.
        store_close(&store_);
        db_.reset();
    }
    const StoreOps& ops() const { return *store_.ops; }

    // user_add writes the new id into u, and that is what comes back. The check is an EXPECT
    // because gtest's fatal asserts cannot be used in a function that returns a value.
    int32_t add_user(const char* name, const char* team = "", bool admin = false) {
        StoreUser u;
        copy_bounded(u.name, name);
        copy_bounded(u.team, team);
        u.admin = admin;
        copy_bounded(u.password, "$argon2id$stand-in");
        EXPECT_EQ(ops().user_add(store_.db, &u), 0);
        return u.id;
    }
    // All runs made here carry the identity 0xDEADBEEF, so runs with the same level name are on
    // the same level, and a query must use that identity to find them. Fields not set here, such
    // as battle and finished, keep StoreRun's defaults.
    int64_t add_run(int32_t kuski, const char* level, int32_t time, uint8_t pub = REPLAY_PUBLIC) {
        StoreRun r;
        r.kuski = kuski;
        r.level = level_ref_make(level, 0xDEADBEEF);
        r.time = time;
        r.date = 500000000;
        r.public_state = pub;
        // The last byte is the low eight bits of the time: 1000 gives 232.
        uint8_t bytes[3] = {1, 0, static_cast<uint8_t>(time)};
        EXPECT_EQ(ops().run_add(store_.db, &r, bytes, sizeof bytes), 0);
        return r.replay_id;
    }

    std::unique_ptr<TestDb> db_;
    Store store_;
};

// Registrations that come together share one commit: each gets its own
// answer, a taken name (already stored, or earlier in the same batch) fails
// only itself.
TEST_P(StoreTest, SeveralAccountsAreMadeInOneCommitEachWithItsOwnAnswer) {
    add_user("Ann", "Red");
    // Two entries must fail, for different reasons: "ann" meets the Ann stored above, and "DAN"
    // meets the "dan" at the head of this same batch.
    const char* names[] = {"dan", "ann", "eve", "DAN", "fay"};
    const char* teams[] = {"", "", "Blue", "", "Red"};
    std::vector<StoreUser> users(5);
    for (size_t i = 0; i < users.size(); ++i) {
        copy_bounded(users[i].name, names[i]);
        copy_bounded(users[i].team, teams[i]);
        copy_bounded(users[i].password, "$argon2id$stand-in");
    }
    ErrorCode each[5];
    // The return value speaks for the batch as a whole and is ERR_OK although two entries are
    // refused. The refusals are found only in each, at the entry's own index.
    ASSERT_EQ(ops().users_add(store_.db, users.data(), users.size(), each), ERR_OK);
    const ErrorCode expected[] = {ERR_OK, ERR_EXISTS, ERR_OK, ERR_EXISTS, ERR_OK};
    for (size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(each[i], expected[i]);
        // A refused name still finds an account, but an earlier one: "ann" would give the Ann
        // added before the batch, whose id is not that of users[1].
        if (expected[i] != ERR_OK) continue;
        StoreUser u;
        ASSERT_EQ(ops().user_by_name(store_.db, names[i], &u), ERR_OK);
        EXPECT_EQ(u.id, users[i].id);
        EXPECT_STREQ(u.team, teams[i]);
        EXPECT_EQ(u.team_id, users[i].team_id);
    }
    StoreUser ann;
    ASSERT_EQ(ops().user_by_name(store_.db, "ann", &ann), ERR_OK);
    StoreUser fay;
    ASSERT_EQ(ops().user_by_name(store_.db, "fay", &fay), ERR_OK);
    EXPECT_EQ(fay.team_id, ann.team_id) << "an existing team is found, not made twice";
}

TEST_P(StoreTest, AccountsAreFoundByNameWithoutCaseAndByIdAndNamesAreUnique) {
    int32_t ann = add_user("Ann", "Red", true);
    int32_t bob = add_user("bob", "Red");
    int32_t cid = add_user("cid");
    EXPECT_NE(ann, bob);

    StoreUser u;
    ASSERT_EQ(ops().user_by_name(store_.db, "aNN", &u), 0);
    EXPECT_EQ(u.id, ann);
    EXPECT_STREQ(u.name, "Ann");
    EXPECT_STREQ(u.team, "Red");
    EXPECT_TRUE(u.admin);
    EXPECT_STREQ(u.password, "$argon2id$stand-in");
    StoreUser b;
    ASSERT_EQ(ops().user_by_id(store_.db, bob, &b), 0);
    EXPECT_STREQ(b.name, "bob");
    EXPECT_EQ(b.team_id, u.team_id) << "one team row per team name";
    StoreUser c;
    ASSERT_EQ(ops().user_by_id(store_.db, cid, &c), 0);
    // cid was added with an empty team name, which reads back as team_id 0.
    EXPECT_EQ(c.team_id, 0);
    EXPECT_FALSE(c.admin);

    StoreUser dup;
    copy_bounded(dup.name, "ANN");
    copy_bounded(dup.password, "x");
    EXPECT_EQ(ops().user_add(store_.db, &dup), ERR_EXISTS);
    EXPECT_EQ(ops().user_by_name(store_.db, "nobody", &u), ERR_NOT_FOUND);
    EXPECT_EQ(ops().user_by_id(store_.db, 99999, &u), ERR_NOT_FOUND);

    std::vector<StoreUser> list;
    ASSERT_EQ(ops().user_list(store_.db, &list), 0);
    // The refused "ANN" left no row, so the count is still three. Ann, bob, cid is both the order
    // they were made in and their order by name.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].name, "Ann");
    EXPECT_STREQ(list[2].name, "cid");
}

TEST_P(StoreTest, PasswordChangeAndDeletionReachOnlyTheNamedAccount) {
    add_user("ann");
    int32_t bob = add_user("bob");
    int64_t run = add_run(bob, "hill", 1000);
    EXPECT_EQ(ops().user_set_password(store_.db, "ANN", "$new"), 0);
    EXPECT_EQ(ops().user_set_password(store_.db, "zed", "$new"), ERR_NOT_FOUND);
    StoreUser u;
    ASSERT_EQ(ops().user_by_name(store_.db, "ann", &u), 0);
    EXPECT_STREQ(u.password, "$new");
    ASSERT_EQ(ops().user_by_name(store_.db, "bob", &u), 0);
    // bob's password is read as well, since an update that touched every row would pass the check
    // on ann alone.
    EXPECT_STREQ(u.password, "$argon2id$stand-in");

    EXPECT_EQ(ops().user_delete(store_.db, "Bob"), 0);
    EXPECT_EQ(ops().user_delete(store_.db, "bob"), ERR_NOT_FOUND);
    EXPECT_EQ(ops().user_by_name(store_.db, "bob", &u), ERR_NOT_FOUND);
    StoreRun r;
    std::vector<uint8_t> data;
    EXPECT_EQ(ops().replay_get(store_.db, run, &r, &data), ERR_NOT_FOUND) << "a deleted account's runs go with it";
    EXPECT_EQ(ops().user_by_name(store_.db, "ann", &u), 0);
}

TEST_P(StoreTest, RunsKeepTheirReplayBytesAndHeader) {
    int32_t ann = add_user("ann");
    StoreRun r;
    r.kuski = ann;
    r.battle = 7;
    r.level = level_ref_make("QWQUU001", 0xFFFFFFF0u);  // above INT32_MAX survives
    r.time = 12345;
    r.date = 600000001;
    r.public_state = REPLAY_PRIVATE;
    std::vector<uint8_t> bytes(5000);
    // The pattern runs through all 256 byte values before it repeats, because 7 is odd. Index 10
    // would hold 70, and the next line makes it zero.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    bytes[10] = 0;  // zero bytes inside the blob
    ASSERT_EQ(ops().run_add(store_.db, &r, bytes.data(), bytes.size()), 0);
    // run_add writes the new id into r. Ids are positive and grow, so the second run's must be the
    // larger.
    EXPECT_GT(r.replay_id, 0);
    int64_t second = add_run(ann, "x", 5);
    EXPECT_GT(second, r.replay_id);

    StoreRun got;
    std::vector<uint8_t> data;
    ASSERT_EQ(ops().replay_get(store_.db, r.replay_id, &got, &data), 0);
    // Comparing the vectors checks length and content together, so a blob cut short at a zero byte
    // would fail here.
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(got.kuski, ann);
    EXPECT_EQ(got.battle, 7);
    EXPECT_STREQ(got.level.name, "QWQUU001");
    EXPECT_EQ(got.level.identity, 0xFFFFFFF0u);
    EXPECT_EQ(got.time, 12345);
    EXPECT_EQ(got.date, 600000001);
    EXPECT_EQ(got.public_state, REPLAY_PRIVATE);
    EXPECT_EQ(ops().replay_get(store_.db, second + 100, &got, &data), ERR_NOT_FOUND);
}

TEST_P(StoreTest, BestTimesHoldEachKuskisFastestRunAndPersonalTimesAllOfOnes) {
    int32_t ann = add_user("ann", "Red");
    int32_t bob = add_user("bob");
    int32_t cid = add_user("cid");
    add_run(ann, "hill", 3000);
    int64_t ann_best = add_run(ann, "hill", 2000);
    add_run(ann, "hill", 2500);
    int64_t bob_first = add_run(bob, "hill", 2200);
    add_run(bob, "hill", 2200);  // a tie: the earlier run stays the best
    add_run(cid, "other", 100);  // another level
    StoreRun apples;  // a battle run kept for its apples: not a time
    apples.kuski = cid;
    apples.level = level_ref_make("hill", 0xDEADBEEF);
    apples.time = 5;
    // With a time of 5 this run would head the table if best_times counted runs that are not
    // finished.
    apples.finished = false;
    // A null pointer with length 0 stores a run without replay bytes. replay_get below still finds
    // such a run.
    ASSERT_EQ(ops().run_add(store_.db, &apples, nullptr, 0), 0);

    std::vector<StoreTime> best;
    ASSERT_EQ(ops().best_times(store_.db, level_ref_make("hill", 0xDEADBEEF), 100, &best), 0);
    // Of the six runs on "hill" two rows remain: ann's 2000 out of 3000, 2000 and 2500, and the
    // first of bob's two at 2200. cid has no row, with one run on another level and one not
    // finished.
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].run.replay_id, ann_best);
    EXPECT_STREQ(best[0].name, "ann");
    EXPECT_NE(best[0].team_id, 0);
    EXPECT_EQ(best[1].run.replay_id, bob_first);
    EXPECT_EQ(best[1].run.time, 2200);
    StoreRun kept;
    std::vector<uint8_t> none;
    ASSERT_EQ(ops().replay_get(store_.db, apples.replay_id, &kept, &none), 0);
    EXPECT_FALSE(kept.finished);

    // Emptied first, so that the check below does not rest on best_times clearing its output.
    best.clear();
    ASSERT_EQ(ops().best_times(store_.db, level_ref_make("hill", 1), 100, &best), 0);
    EXPECT_TRUE(best.empty()) << "another identity is another level";

    std::vector<StoreTime> mine;
    // The limit of 2 cuts ann's three runs to her two fastest: 2000 and 2500 stay, 3000 drops out.
    ASSERT_EQ(ops().personal_times(store_.db, level_ref_make("hill", 0xDEADBEEF), ann, 2, &mine), 0);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].run.time, 2000);
    EXPECT_EQ(mine[1].run.time, 2500);
}

TEST_P(StoreTest, OnlyTheDriverChangesAReplaysPublicState) {
    int32_t ann = add_user("ann");
    int32_t bob = add_user("bob");
    int64_t id = add_run(ann, "hill", 100, REPLAY_PUBLIC);
    // A replay of another driver and a replay that does not exist get the same answer,
    // ERR_NOT_FOUND.
    EXPECT_EQ(ops().replay_set_public(store_.db, id, bob, REPLAY_PRIVATE), ERR_NOT_FOUND);
    EXPECT_EQ(ops().replay_set_public(store_.db, id + 1, ann, REPLAY_PRIVATE), ERR_NOT_FOUND);
    ASSERT_EQ(ops().replay_set_public(store_.db, id, ann, REPLAY_PUBLIC_TO_VISIBLE), 0);
    StoreRun r;
    std::vector<uint8_t> data;
    ASSERT_EQ(ops().replay_get(store_.db, id, &r, &data), 0);
    EXPECT_EQ(r.public_state, REPLAY_PUBLIC_TO_VISIBLE);
}

TEST_P(StoreTest, ReopeningKeepsDataAndTwoHandlesShareOneDatabase) {
    int32_t ann = add_user("ann");
    EXPECT_EQ(ops().schema_version(store_.db), STORE_SCHEMA_VERSION);
    Store second;
    // Opened while the first handle is still open, on a database that already has its schema and a
    // user. The account must be readable through the new handle.
    ASSERT_EQ(store_open(&second, db_->url.c_str(), nullptr), 0);
    EXPECT_EQ(second.ops->schema_version(second.db), STORE_SCHEMA_VERSION);
    StoreUser u;
    ASSERT_EQ(second.ops->user_by_name(second.db, "ann", &u), 0);
    EXPECT_EQ(u.id, ann);
    StoreRun r;
    r.kuski = ann;
    r.level = level_ref_make("hill", 1);
    r.time = 77;
    ASSERT_EQ(second.ops->run_add(second.db, &r, nullptr, 0), 0);
    store_close(&second);

    // The run was written through the second handle and is read through the first, after the
    // second was closed. It has no replay bytes and still counts as a time.
    std::vector<StoreTime> best;
    ASSERT_EQ(ops().best_times(store_.db, level_ref_make("hill", 1), 10, &best), 0);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].run.time, 77);
}

// Every TEST_P above runs once per backend. The lambda ends each test's name with the backend's
// name in place of an index; gtest requires these names to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& i) { return backend_name(i.param); });

TEST(StoreOpen, UnknownUrlsAndNewerSchemasAreRefused) {
    Store s;
    EXPECT_EQ(store_open(&s, "mysql://x", nullptr), ERR_INVALID);
    EXPECT_EQ(s.ops, nullptr);
    TestDb db(Backend::Sqlite);
    ASSERT_TRUE(db.ok());
    // This open creates the schema, and with it the schema_version table that is changed by hand
    // below.
    ASSERT_EQ(store_open(&s, db.url.c_str(), nullptr), 0);
    store_close(&s);
    // A later server migrated this file further: this one must not touch it.
    sqlite3* raw = nullptr;
    // substr(7) drops the "sqlite:" prefix, seven characters, and leaves the plain path that
    // sqlite3_open takes.
    ASSERT_EQ(sqlite3_open(db.url.substr(7).c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_EQ(store_open(&s, db.url.c_str(), nullptr), ERR_UNSUPPORTED);
}

TEST(StoreOpen, AnOlderDatabaseIsMigratedKeepingItsRuns) {
    TestDb db(Backend::Sqlite);
    ASSERT_TRUE(db.ok());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.url.substr(7).c_str(), &raw), SQLITE_OK);
    // Only the first migration is applied, matching the version 1 recorded below. The text is run
    // on a raw SQLite handle, so it is asked for in the form SQLite takes.
    std::string v1 = store_migration_sql(STORE_MIGRATIONS[0].sql, false);
    ASSERT_EQ(sqlite3_exec(raw, v1.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // These inserts may name only columns that the first migration creates. The run's kuski is 1,
    // the id of the first user put into the empty table.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                           "INSERT INTO schema_version VALUES (1);"
                           "INSERT INTO users (name, name_key, password, created) VALUES ('ann', 'ann', 'x', 0);"
                           "INSERT INTO replays (kuski, battle, level_name, level_identity, time, date, public, data)"
                           " VALUES (1, -1, 'hill', 7, 1234, 0, 1, x'00')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    Store s;
    ASSERT_EQ(store_open(&s, db.url.c_str(), nullptr), 0);
    // Opening brought the version up to date, and the old run must still be found by its level
    // name and identity and count as a time.
    EXPECT_EQ(s.ops->schema_version(s.db), STORE_SCHEMA_VERSION);
    std::vector<StoreTime> best;
    ASSERT_EQ(s.ops->best_times(s.db, level_ref_make("hill", 7), 10, &best), 0);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].run.time, 1234);
    store_close(&s);
}

TEST(StoreOpen, SqliteUrlsAreTakenInsideTheDataFolder) {
    ScratchDir dir;
    Store s;
    // A url with nothing after "sqlite:" takes the default file name, vurix.db, inside the given
    // folder.
    ASSERT_EQ(store_open(&s, "sqlite:", dir.path.c_str()), 0);
    store_close(&s);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "vurix.db"));
    ASSERT_EQ(store_open(&s, "sqlite:other.db", dir.path.c_str()), 0);
    store_close(&s);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "other.db"));
}

TEST(StoreNames, AccountAndTeamNameRules) {
    struct Case {
        const char* name;
        bool user_ok;
        bool team_ok;
    };
    // The pairs sit on the limits. An account name has 1 to 19 characters, a team name 0 to 7:
    // "Team123" passes as both, "Team1234" is one too long for a team. Spaces, quotes and tabs are
    // refused in both.
    const Case cases[] = {
        {"", false, true},          {"ann", true, true},          {"Team123", true, true},
        {"Team1234", true, false},  {"nineteen_chars_abcd", true, false}, {"twenty_chars_abcdefg", false, false},
        {"a b", false, false},      {"a\"b", false, false},       {"a'b", false, false},
        {"tab\t", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store_user_name_valid(c.name), c.user_ok) << c.name;
        EXPECT_EQ(store_team_name_valid(c.name), c.team_ok) << c.name;
    }
}

}  // namespace

TEST(StoreUrl, SqlitePathAsOpened) {
    struct Case {
        const char* url;
        const char* data_dir;
        const char* path;
    };
    // A relative name is put under the data folder, an absolute path ignores it, and without a
    // folder the name stands alone. A url of another kind gives an empty path.
    const Case cases[] = {
        {"sqlite:", "data", "data/vurix.db"},
        {"sqlite:", nullptr, "vurix.db"},
        {"sqlite:games.db", "/srv/v", "/srv/v/games.db"},
        {"sqlite:/var/lib/v.db", "data", "/var/lib/v.db"},
        {"postgresql://host/db", "data", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(store_sqlite_path(c.url, c.data_dir), c.path) << c.url;
}
