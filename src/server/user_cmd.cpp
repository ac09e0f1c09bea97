/*
 * Runs one account command against the store and returns its exit code. user_command picks the
 * subcommand and checks the arguments, and it asks for a password only once the name has been
 * looked up. new_password reads the text through read_secret and hashes it in two stages. Prompts
 * and failures go to err, so out carries results only.
 */
#include "server/user_cmd.h"
#include "net/proto/login_hash.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/strings.h"
#include "server/password.h"

namespace {

constexpr const char* kUsage =
    "usage: vurix-server [--db URL] [--data DIR] user add NAME [--team T] [--admin]\n"
    "       vurix-server [--db URL] [--data DIR] user passwd NAME\n"
    "       vurix-server [--db URL] [--data DIR] user del NAME\n"
    "       vurix-server [--db URL] [--data DIR] user list\n";

int usage(FILE* err) {
    std::fputs(kUsage, err);
    return 2;
}

// Reads up to a newline and drops one trailing carriage return, so "abc\r\n" gives "abc". An empty
// line still counts as read, and so does a last line without a newline. The result is false when
// the input ends with nothing in the line.
bool read_line(FILE* in, std::string* line) {
    line->clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return c != EOF || !line->empty();
}

// One line without echo when `in` is a terminal.
bool read_secret(FILE* in, FILE* prompt_out, const char* prompt, std::string* line) {
    int fd = fileno(in);
    termios old{};
    // Piped input, or a terminal whose settings cannot be read, is read without a prompt and
    // without touching the echo.
    bool tty = isatty(fd) && tcgetattr(fd, &old) == 0;
    if (tty) {
        std::fputs(prompt, prompt_out);
        std::fflush(prompt_out);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards what was typed before the prompt, so it does not end up in the
        // password.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    bool ok = read_line(in, line);
    // The old settings come back even when the read failed. The newline stands in for the user's
    // own, which was not echoed.
    if (tty) {
        tcsetattr(fd, TCSAFLUSH, &old);
        std::fputc('\n', prompt_out);
    }
    return ok;
}

// The stored form of a new password typed by the admin.
int new_password(FILE* in, FILE* err, char (&stored)[STORE_HASH_SIZE]) {
    std::string first, second;
    if (!read_secret(in, err, "Password: ", &first) || first.empty()) {
        std::fputs("vurix-server: no password given\n", err);
        return 1;
    }
    // The second entry catches typing errors nobody could see. Piped input is one line, so it is
    // not asked to repeat it.
    if (isatty(fileno(in))) {
        if (!read_secret(in, err, "Again: ", &second) || second != first) {
            std::fputs("vurix-server: the passwords differ\n", err);
            return 1;
        }
    }
    char received[65];
    // Only this prehash goes into password_hash, so a later check against the stored form has to
    // start from the same prehash.
    login_prehash(received, first.c_str());
    // The typed text is no longer needed once the prehash exists. sodium_memzero is used because a
    // plain memset of a dying buffer may be optimised away.
    sodium_memzero(first.data(), first.size());
    sodium_memzero(second.data(), second.size());
    if (password_hash(stored, sizeof stored, received) > 0) {
        std::fputs("vurix-server: out of memory while hashing the password\n", err);
        return 1;
    }
    return 0;
}

}  // namespace

int user_command(Store* store, int argc, char** argv, FILE* in, FILE* out, FILE* err) {
    if (argc < 1) return usage(err);
    const char* sub = argv[0];
    if (std::strcmp(sub, "list") == 0) {
        if (argc != 1) return usage(err);
        std::vector<StoreUser> users;
        if (store->ops->user_list(store->db, &users) > 0) return 1;
        for (const StoreUser& u : users)
            std::fprintf(out, "%d\t%s\t%s%s\n", u.id, u.name, u.team, u.admin ? "\tadmin" : "");
        return 0;
    }
    if (argc < 2) return usage(err);
    const char* name = argv[1];
    if (std::strcmp(sub, "add") == 0) {
        StoreUser u;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--admin") == 0) {
                // Options may come in either order. A --team with no value after it falls through
                // to the usage error.
                u.admin = true;
            } else if (std::strcmp(argv[i], "--team") == 0 && i + 1 < argc) {
                const char* team = argv[++i];
                if (!store_team_name_valid(team)) {
                    std::fprintf(err, "vurix-server: invalid team name \"%s\" (at most 7 characters, no spaces)\n", team);
                    return 1;
                }
                copy_bounded(u.team, team);
            } else {
                return usage(err);
            }
        }
        if (!store_user_name_valid(name)) {
            std::fprintf(err, "vurix-server: invalid user name \"%s\" (1 to 19 characters, no spaces)\n", name);
            return 1;
        }
        copy_bounded(u.name, name);
        StoreUser existing;
        // Codes above 0 are failures, so a successful lookup means the name is taken. Looking
        // before the prompt spares the admin typing a password for nothing.
        if (store->ops->user_by_name(store->db, name, &existing) <= 0) {
            std::fprintf(err, "vurix-server: user \"%s\" already exists\n", name);
            return 1;
        }
        if (int rc = new_password(in, err, u.password)) return rc;
        ErrorCode e = store->ops->user_add(store->db, &u);
        // The name may have been taken while the password was being typed, so the insert can still
        // report it.
        if (e == ERR_EXISTS) {
            std::fprintf(err, "vurix-server: user \"%s\" already exists\n", name);
            return 1;
        }
        if (e > 0) return 1;
        std::fprintf(out, "added user %s (kuski %d)\n", u.name, u.id);
        return 0;
    }
    // The remaining subcommands take a name and nothing else. An unknown word with one argument
    // reaches the usage error at the end.
    if (argc != 2) return usage(err);
    if (std::strcmp(sub, "passwd") == 0) {
        StoreUser existing;
        if (store->ops->user_by_name(store->db, name, &existing) > 0) {
            std::fprintf(err, "vurix-server: no user \"%s\"\n", name);
            return 1;
        }
        char stored[STORE_HASH_SIZE];
        if (int rc = new_password(in, err, stored)) return rc;
        if (store->ops->user_set_password(store->db, name, stored) > 0) return 1;
        std::fprintf(out, "password of %s changed\n", existing.name);
        return 0;
    }
    if (std::strcmp(sub, "del") == 0) {
        // The delete reports an unknown name itself, so no lookup comes first.
        ErrorCode e = store->ops->user_delete(store->db, name);
        if (e == ERR_NOT_FOUND) {
            std::fprintf(err, "vurix-server: no user \"%s\"\n", name);
            return 1;
        }
        if (e > 0) return 1;
        std::fprintf(out, "deleted user %s\n", name);
        return 0;
    }
    return usage(err);
}
