// The seeds handed out at login: each connection's runs carry its own, so
// a run only verifies for the connection that rode it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "server_fixture.h"

namespace {

// Random seeds (no --seed): while fewer players than there are seeds are
// online, no two hold the same one, so no watcher holds a rider's.
TEST_F(ServerTest, PlayersOnlineAtOnceEachHoldASeedOfTheirOwn) {
    options_.open_registration = true;
    options_.seeds.clear();
    restart();
    // 60 players: with seeds drawn at random from the 128, two would share
    // one but for odds of one in a million.
    std::vector<std::unique_ptr<WireClient>> players;
    for (int i = 0; i < 60; ++i) {
        players.push_back(connect_raw());
        players.back()->login(("p" + std::to_string(i)).c_str(), "pw");
    }
    std::set<int> seeds;
    for (auto& p : players) {
        int at = p->wait_for([](const Received& r) { return r.code == MSG_SSEED; });
        for (const Received& r : p->got)
            if (at < 0 && r.code == MSG_SCHAT) ADD_FAILURE() << r.m.schat.text;
        ASSERT_GE(at, 0);
        int seed = p->got[size_t(at)].m.sseed.seed;
        EXPECT_LT(seed, 128) << "a seed an input block cannot carry";
        EXPECT_TRUE(seeds.insert(seed).second) << "seed " << seed << " handed out twice";
    }
}

}  // namespace
