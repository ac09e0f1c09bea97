// Password hashing and the account commands of vurix-server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <sodium.h>

#include "server/password.h"
#include "server/user_cmd.h"
#include "net/proto/login_hash.h"
#include "test_db.h"

namespace {

// A password goes through two layers: login_prehash makes the 64-digit text a client sends, and
// password_hash wraps that text in a salted hash for the store. password_check takes the stored
// form first and the received text second.
TEST(Password, StoredHashIsSaltedArgon2idOfTheReceivedHash) {
    ASSERT_EQ(password_start(), 0);
    char received[65];
    login_prehash(received, "hunter2");
    EXPECT_TRUE(password_received_valid(received));
    char a[STORE_HASH_SIZE], b[STORE_HASH_SIZE];
    ASSERT_EQ(password_hash(a, sizeof a, received, PasswordCost::Minimum), 0);
    ASSERT_EQ(password_hash(b, sizeof b, received, PasswordCost::Minimum), 0);
    // The ten characters compared are the algorithm tag alone; the parameters, salt and digest
    // after it are left out.
    EXPECT_EQ(std::strncmp(a, "$argon2id$", 10), 0);
    EXPECT_STRNE(a, b) << "every hash has its own salt";
    // The received hash is enough to pass password_check, so the stored form must not contain it.
    EXPECT_EQ(std::strstr(a, received), nullptr);
    EXPECT_TRUE(password_check(a, received));
    EXPECT_TRUE(password_check(b, received));
    char other[65];
    login_prehash(other, "hunter3");
    EXPECT_FALSE(password_check(a, other));
    // Text that is no encoded hash counts as a mismatch rather than as an error of its own.
    EXPECT_FALSE(password_check("garbage", received));
}

// The stored hashes are libsodium's encoded form both ways: hashes stored
// before (libsodium's own, Argon2id or Argon2i) still let their players in,
// and libsodium accepts the ones made now, at both costs.
TEST(Password, HashesAreInterchangeableWithLibsodiumsEncodedForm) {
    ASSERT_EQ(password_start(), 0);
    char received[65], other[65];
    login_prehash(received, "hunter2");
    login_prehash(other, "hunter3");
    char id_hash[crypto_pwhash_STRBYTES], i_hash[crypto_pwhash_STRBYTES];
    // The length 64 leaves the terminator out. The verify calls below pass 64 too; hashing 65
    // bytes on one side would make the two disagree.
    ASSERT_EQ(crypto_pwhash_str_alg(id_hash, received, 64, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    // libsodium takes no fewer than 3 passes for Argon2i, so the general minimum used above would
    // be refused here.
    ASSERT_EQ(crypto_pwhash_str_alg(i_hash, received, 64, 3, crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2I13),
              0);
    for (const char* stored : {static_cast<const char*>(id_hash), static_cast<const char*>(i_hash)}) {
        SCOPED_TRACE(stored);
        EXPECT_TRUE(password_check(stored, received));
        EXPECT_FALSE(password_check(stored, other));
    }
    for (PasswordCost cost : {PasswordCost::Minimum, PasswordCost::Interactive}) {
        char ours[STORE_HASH_SIZE];
        ASSERT_EQ(password_hash(ours, sizeof ours, received, cost), 0);
        SCOPED_TRACE(ours);
        EXPECT_EQ(crypto_pwhash_str_verify(ours, received, 64), 0);
        EXPECT_NE(crypto_pwhash_str_verify(ours, other, 64), 0);
        // Zero means that the passes and memory written in the hash equal the ones given.
        // Interactive is thus 2 passes and 19 << 20 = 19922944 bytes (19 MiB).
        EXPECT_EQ(crypto_pwhash_str_needs_rehash(ours, cost == PasswordCost::Minimum ? crypto_pwhash_OPSLIMIT_MIN : 2,
                                                 cost == PasswordCost::Minimum ? crypto_pwhash_MEMLIMIT_MIN : 19u << 20),
                  0)
            << "the cost is the one asked for";
        // A damaged hash is refused, not crashed on.
        std::string cut(ours, std::strlen(ours) - 5);
        // The encoded form ends with the digest, so dropping five characters leaves the tag,
        // parameters and salt readable and damages only the digest.
        EXPECT_FALSE(password_check(cut.c_str(), received));
    }
}

TEST(Password, ClientHashIsUpperHexSha256OfSaltAndPasswordCut) {
    char h[65];
    login_prehash(h, "");
    // SHA-256 of "Tq7Wn2Lx".
    EXPECT_EQ(std::strlen(h), 64u);
    // The client's digits are upper case; a lower-case digit would change the text that gets
    // hashed for the store.
    for (const char* p = h; *p; ++p) EXPECT_TRUE((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F'));
    // The joined text is cut at 73 characters: 65 of the password count.
    std::string long_pw(80, 'x');
    char cut[65], full[65];
    login_prehash(full, long_pw.c_str());
    login_prehash(cut, long_pw.substr(0, 65).c_str());
    EXPECT_STREQ(full, cut);
    // The salt has 8 characters, so 65 of the password fill the 73 exactly and 80 are cut to the
    // same text. With 64 the text is 72 long and hashes differently, which pins the cut to one
    // position.
    login_prehash(cut, long_pw.substr(0, 64).c_str());
    EXPECT_STRNE(full, cut);
    struct Case {
        const char* text;
        bool ok;
    };
    // The last two cases fail for one reason each: 64 characters ending in a 'g', and 63
    // characters that are all hex digits.
    const Case cases[] = {{h, true},
                          {"", false},
                          {"0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdeg", false},
                          {"0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcde", false}};
    for (const Case& c : cases) EXPECT_EQ(password_received_valid(c.text), c.ok) << c.text;
}

// Runs a user command with `input` on standard input.
struct CommandRun {
    // What user_command returned: 0 for done, 1 for a request that was refused, 2 for a command
    // line it could not use.
    int rc;
    std::string out, err;
};

// args is taken by value because argv needs writable char pointers; they point into these strings,
// which live until the function returns. The first argument is the command itself, with no program
// name before it.
CommandRun run_command(Store* store, std::vector<std::string> args, const std::string& input) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FILE* in = tmpfile();
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    std::fputs(input.c_str(), in);
    // Writing left the position at the end; without the rewind the command would read an empty
    // input.
    std::rewind(in);
    CommandRun r;
    r.rc = user_command(store, static_cast<int>(argv.size()), argv.data(), in, out, err);
    auto slurp = [](FILE* f) {
        std::string s;
        std::rewind(f);
        // An int, so that the byte 0xFF stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
        std::fclose(f);
        return s;
    };
    std::fclose(in);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

TEST(UserCommand, AddPasswdDelListWorkWithPasswordsFromStandardInput) {
    ASSERT_EQ(password_start(), 0);
    TestDb db(Backend::Sqlite);
    Store store;
    ASSERT_EQ(store_open(&store, db.url.c_str(), nullptr), 0);

    CommandRun r = run_command(&store, {"add", "Ann", "--team", "Red", "--admin"}, "secret\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("added user Ann"), std::string::npos);
    // The account was added as "Ann" and is looked up as "ann": the lookup ignores case, while the
    // listing below still shows the name as it was typed.
    StoreUser u;
    ASSERT_EQ(store.ops->user_by_name(store.db, "ann", &u), 0);
    EXPECT_TRUE(u.admin);
    EXPECT_STREQ(u.team, "Red");
    char received[65];
    login_prehash(received, "secret");
    EXPECT_TRUE(password_check(u.password, received));
    EXPECT_EQ(std::strstr(u.password, "secret"), nullptr);

    EXPECT_EQ(run_command(&store, {"add", "ann"}, "x\n").rc, 1) << "names are unique without case";
    ASSERT_EQ(run_command(&store, {"passwd", "ANN"}, "better\n").rc, 0);
    // Read again after the change, so that the check runs against the hash now stored and not the
    // one of "secret".
    ASSERT_EQ(store.ops->user_by_name(store.db, "ann", &u), 0);
    login_prehash(received, "better");
    EXPECT_TRUE(password_check(u.password, received));

    ASSERT_EQ(run_command(&store, {"add", "bob"}, "pw\n").rc, 0);
    r = run_command(&store, {"list"}, "");
    ASSERT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("Ann\tRed\tadmin\n"), std::string::npos) << r.out;
    // Fields are separated by tabs. Without a team the second field is empty, and without admin
    // rights there is no third one.
    EXPECT_NE(r.out.find("bob\t\n"), std::string::npos) << r.out;
    ASSERT_EQ(run_command(&store, {"del", "bob"}, "").rc, 0);
    // The account is already gone, so the same command now answers 1.
    EXPECT_EQ(run_command(&store, {"del", "bob"}, "").rc, 1);
    store_close(&store);
}

TEST(UserCommand, RefusesBadInputWithoutTouchingAccounts) {
    TestDb db(Backend::Sqlite);
    Store store;
    ASSERT_EQ(store_open(&store, db.url.c_str(), nullptr), 0);
    struct Case {
        std::vector<std::string> args;
        const char* input;
        int rc;
    };
    const Case cases[] = {
        {{}, "", 2},
        {{"add"}, "", 2},
        {{"add", "ann", "--bogus"}, "pw\n", 2},
        {{"add", "has space"}, "pw\n", 1},
        {{"add", "twenty_chars_abcdefg"}, "pw\n", 1},
        {{"add", "ann", "--team", "toolongteam"}, "pw\n", 1},
        {{"add", "ann"}, "", 1},  // no password
        {{"passwd", "nobody"}, "pw\n", 1},
        {{"list", "extra"}, "", 2},
        {{"frobnicate", "x"}, "", 2},
    };
    for (const Case& c : cases) {
        CommandRun r = run_command(&store, c.args, c.input);
        EXPECT_EQ(r.rc, c.rc) << (c.args.empty() ? "" : c.args[0]) << ": " << r.err;
    }
    // One look after the whole table is enough: an account left behind by any of the refused "add"
    // lines would still be listed.
    std::vector<StoreUser> users;
    ASSERT_EQ(store.ops->user_list(store.db, &users), 0);
    EXPECT_TRUE(users.empty());
    store_close(&store);
}

}  // namespace
