// vurix-server: the game server. Serves the online world on one port, or
// manages accounts with the "user" commands.
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/program_dirs.h"
#include "server/options.h"
#include "server/password.h"
#include "server/server.h"
#include "server/store.h"
#include "server/user_cmd.h"
#include "sim/internal_levels.h"

int main(int argc, char** argv) {
    ServerOptions options;
    if (int rc = options_parse(&options, argc, argv, stderr)) return rc;
    if (options.help) {
        options_print_help(stdout);
        return 0;
    }
    log_init();
    log_add_stream(LOG_INFO | LOG_ERROR | LOG_WARNING | LOG_TIME, stderr);
    // systemd names every unit's run in INVOCATION_ID; the unit runs the
    // server as its own system user. Started by hand as root, a fault in the
    // server would have the whole machine.
    if (geteuid() == 0 && !std::getenv("INVOCATION_ID") && !options.user_command)
        log_warning("running as root: start the server as an unprivileged user, or through the vurix-server "
                    "unit (systemctl start vurix-server), which runs it as the vurix-server user");
    if (password_start() > 0) {
        std::fputs("vurix-server: libsodium did not start\n", stderr);
        return 1;
    }
    internal_level_identities_set(internal_level_table_builtin());
    // Installed (no portable copy beside the executable), the server keeps
    // its data in the user's data folder unless --data names one.
    char program[PATH_SIZE], user_data[PATH_SIZE];
    if (!options.data_given && program_directory(program, argv[0]) && !program_directory_is_portable(program) &&
        user_data_directory_from_environment(user_data, "vurix-server")) {
        options.data_dir = user_data;
        char parent[PATH_SIZE];
        std::snprintf(parent, sizeof parent, "%s", user_data);
        path_cut_to_directory(parent);
        make_directories(parent);
    }
    if (mkdir(options.data_dir.c_str(), 0750) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "vurix-server: cannot make the data folder \"%s\": %s\n", options.data_dir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // The data folder is taken from where we were started; the resources
    // (the internal levels) from beside the executable, as the game does.
    char real[4096];
    if (realpath(options.data_dir.c_str(), real)) options.data_dir = real;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        if (char* slash = std::strrchr(exe, '/')) *slash = 0;
        if (chdir(exe) != 0) std::fprintf(stderr, "vurix-server: cannot enter \"%s\"\n", exe);
    }
    Store store;
    if (store_open(&store, options.db_url.c_str(), options.data_dir.c_str()) > 0) {
        log_free();
        return 1;
    }
    int rc;
    if (options.user_command)
        rc = user_command(&store, static_cast<int>(options.user_args.size()), options.user_args.data(), stdin, stdout,
                          stderr);
    else
        rc = server_main(options, &store) > 0 ? 1 : 0;
    store_close(&store);
    log_free();
    return rc;
}
