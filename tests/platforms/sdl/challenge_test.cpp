// A challenge link opens the ghost pull in the real desktop window: a real
// tillgrove-server on loopback holds Ada's ranked pull; the desktop program,
// started under Xvfb with --challenge, fetches it, offers it, and its pull is
// raced beside Ada's to the distance the server verified, ranked against it.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/number_text.h"
#include "common/file_store.h"
#include "common/online_client.h"
#include "data/catalogue.h"
#include "data/json.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/pull_replay.h"
#include "support/real_server.h"
#include "support/temp_dir.h"

namespace tg {
namespace {

bool haveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

Value json(const std::string& text) {
    std::string error;
    std::optional<Value> v = parseJson(text, error);
    EXPECT_TRUE(v) << error << ": " << text;
    return v.value_or(Value());
}

std::string fileText(const std::string& path) {
    return readWholeFile(path).value_or("");
}

TEST(DesktopChallenge, ALinkOpensTheGhostPullInTheWindowAndItIsRacedToItsVerifiedDistance) {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh)";
    const TempDir dir;
    RealServer server(TG_SERVER_PROGRAM, dir.path());
    ASSERT_NE(server.address(), "") << server.log();
    const std::optional<ServerAddress> address = parseServerAddress(server.address(), nullptr);
    ASSERT_TRUE(address);
    httplib::Client http("127.0.0.1", address->port);
    http.set_read_timeout(60, 0);
    auto player = [&](const std::string& name) {
        auto r =
            http.Post("/v1/players", "{\"name\":" + jsonString(name) + "}", "application/json");
        EXPECT_TRUE(r && r->status == 201);
        const Value v = json(r ? r->body : "");
        return std::make_pair(v.get("player").asString(), v.get("token").asString());
    };

    // Ada's ranked pull on today's Hot Farm track.
    const auto [ada, adaToken] = player("Ada");
    const httplib::Headers adaAuth{{"Authorization", "Bearer " + ada + ":" + adaToken}};
    auto ticket = http.Post("/v1/tickets", adaAuth, "{}", "application/json");
    ASSERT_TRUE(ticket && ticket->status == 201);
    const Value t = json(ticket->body);
    RankedPullPlay play;
    play.ticket = t.get("ticket").asString();
    play.seed = static_cast<std::uint32_t>(t.get("seeds").get(1).asNumber());
    auto accepted = http.Post("/v1/pulls", adaAuth, playRankedPull(play), "application/json");
    ASSERT_TRUE(accepted && accepted->status == 201) << (accepted ? accepted->body : "");
    const std::string id = json(accepted->body).get("pull").asString();
    const double verified = json(accepted->body).get("distance").asNumber();

    // The desktop's player, known to the server, with a Hot Farm tractor.
    const std::string storage = dir.path() + "/storage";
    ASSERT_TRUE(makeDirectories(storage));
    const auto [bo, boToken] = player("Desk Bo");
    ASSERT_TRUE(writeWholeFileAtomically(
        storage + "/" + ONLINE_PLAYER_FILE,
        "server " + address->text() + "\nplayer " + bo + "\ntoken " + boToken + "\nname Desk Bo\n",
        nullptr));
    {
        HeadlessPlatform writer(storage);
        PlayerRecord record;
        record.cars().set("Big Yeller", defaultVehicleSave());
        record.addCarPartsBin("Big Yeller");
        record.setSelectedCar("Big Yeller");
        ASSERT_TRUE(record.save(writer));
    }
    // The offer comes once the pull is fetched; full throttle from its
    // countdown on, the replay skipped, to the result board.
    const std::string script = dir.path() + "/challenge.script";
    std::ofstream(script) << "await @Pull\ntap @Pull\nframes 2\ndown @throttleTop\n"
                             "await @skip 6000\nup @throttleTop\ntap @skip\n"
                             "await @exitPostRace\nprint ghost\n";
    const std::string link = address->text() + "/?challenge=" + id;
    // A small window: nothing here is about the picture.
    const std::string command = "ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 640x400x24' '" +
                                std::string(TG_PROGRAM) + "' --window 640x384 --assets '" +
                                TG_ASSETS_DIR + "' --storage '" + storage + "' --old-storage '" +
                                dir.path() + "/old' --server '" + address->text() +
                                "' --challenge '" + link + "' --script '" + script + "' > '" +
                                dir.path() + "/out.txt' 2>&1";
    const int status = std::system(command.c_str());
    const std::string out = fileText(dir.path() + "/out.txt");
    ASSERT_TRUE(WIFEXITED(status)) << out;
    ASSERT_EQ(WEXITSTATUS(status), 0) << out;

    EXPECT_NE(out.find("Pull against Ada: Big Yeller"), std::string::npos) << out;
    std::ostringstream ghost;
    ghost << "ghost Ada maxDistance " << formatNumber(verified) << " ended 1 practice 0";
    EXPECT_NE(out.find(ghost.str()), std::string::npos) << out;

    // Ranked, naming the pull it raced: on the server already, or still on
    // its way in the queue beside the save when the window closed.
    const std::string queued = fileText(storage + "/" + ONLINE_QUEUE_FILE);
    auto board = http.Get("/v1/boards/0");
    ASSERT_TRUE(board && board->status == 200);
    const bool sent = board->body.find("\"name\":\"Desk Bo\"") != std::string::npos;
    EXPECT_TRUE(sent || queued.find("\"against\":\"" + id + "\"") != std::string::npos)
        << board->body << "\n"
        << queued;
}

}  // namespace
}  // namespace tg
