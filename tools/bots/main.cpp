/*
 * Turns pairs of option and value into a BotOptions, checks the numbers and hands the result to
 * bots_run, whose return value becomes the exit code. Bad arguments print the usage text and give
 * 2 before bots_run is called.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "bots.h"

namespace {

int usage() {
    std::fputs(
        "usage: vurix-bots [--host H] [--port P] [--clients N] [--seconds S] [--levels L]\n"
        "                  [--server-pid PID | --spawn PATH-TO-vurix-server] [--rec DIR] [--prefix P]\n"
        "The server must let the bots make their accounts (--open-registration) and hand\n"
        "every connection the seed the recorded rides were ridden with (--seed 0), or their\n"
        "finishes are refused as copied; --spawn starts one so, on a free port with a\n"
        "scratch data folder.\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    BotOptions o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Each option takes a value, so a lone last argument ends in the usage text whatever it
        // is; --help gets there this way.
        if (i + 1 >= argc) return usage();
        const char* v = argv[++i];
        if (!std::strcmp(a, "--host")) o.host = v;
        else if (!std::strcmp(a, "--port")) o.port = std::atoi(v);
        else if (!std::strcmp(a, "--clients")) o.clients = std::atoi(v);
        else if (!std::strcmp(a, "--seconds")) o.seconds = std::atoi(v);
        else if (!std::strcmp(a, "--levels")) o.levels = std::atoi(v);
        else if (!std::strcmp(a, "--server-pid")) o.server_pid = std::atoi(v);
        else if (!std::strcmp(a, "--spawn")) o.spawn = v;
        else if (!std::strcmp(a, "--rec")) o.rec_dir = v;
        else if (!std::strcmp(a, "--prefix")) o.prefix = v;
        else return usage();
    }
    // atoi gives 0 for text that is not a number, which the lower bounds of 1 turn away.
    if (o.clients < 1 || o.clients > 60000 || o.seconds < 1 || o.levels < 1 || o.levels > 55 || o.port < 1 ||
        o.port > 65535)
        return usage();
    return bots_run(o);
}
