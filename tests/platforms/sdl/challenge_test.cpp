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
#include "common/scratch_directory.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/json.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "headless/pull_replay.h"
#include "support/ranked_pull.h"
#include "support/real_server.h"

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
    ASSERT_TRUE(haveXvfb()) << "xvfb-run is not installed (scripts/install-deps.sh shots)";
    const ScratchDirectory dir("tillgrove-challenge-");
    ASSERT_NE(dir.path(), "");
    RealServer server(TG_SERVER_PROGRAM, dir.path());
    ASSERT_NE(server.address(), "") << server.log();
    const std::optional<ServerAddress> address = parseServerAddress(server.address(), nullptr);
    ASSERT_TRUE(address);
    httplib::Client http("127.0.0.1", address->port);
    http.set_read_timeout(60, 0);
    struct Player {
        std::string id, token, device;
        httplib::Headers auth;
    };
    int steps = 0;
    // A new career that has bought Big Yeller, as a device would have.
    auto player = [&](const std::string& name) {
        auto r =
            http.Post("/v1/players", "{\"name\":" + jsonString(name) + "}", "application/json");
        EXPECT_TRUE(r && r->status == 201);
        const Value v = json(r ? r->body : "");
        Player p{
            v.get("player").asString(), v.get("token").asString(), v.get("device").asString(), {}};
        p.auth = {{"Authorization", "Bearer " + p.id + ":" + p.token}};
        auto bought = http.Post(
            "/v1/career/actions?id=c" + std::to_string(++steps), p.auth,
            encodeCareerAction({.kind = CAREER_BUY, .category = "Hot Farm", .item = "Big Yeller"}),
            "application/json");
        EXPECT_TRUE(bought && bought->status == 200) << (bought ? bought->body : "");
        return p;
    };
    auto career = [&](const Player& p) {
        auto r = http.Get("/v1/career", p.auth);
        EXPECT_TRUE(r && r->status == 200);
        return json(r ? r->body : "");
    };

    // Ada's ranked pull on today's Hot Farm track.
    const Player ada = player("Ada");
    auto ticket = http.Post("/v1/tickets", ada.auth, "{}", "application/json");
    ASSERT_TRUE(ticket && ticket->status == 201);
    const Value t = json(ticket->body);
    RankedPullPlay play;
    play.ticket = t.get("ticket").asString();
    play.seed = static_cast<std::uint32_t>(t.get("seeds").get(1).asNumber());
    play.record = parseSaveText(career(ada).get("record").asString())->record;
    const RankedPullOutcome outcome = playRankedPullOutcome(play);
    for (const std::string& command : outcome.commands) {
        if (command.rfind("careerAction ", 0) != 0) continue;
        auto r = http.Post("/v1/career/actions?id=c" + std::to_string(++steps), ada.auth,
                           command.substr(13), "application/json");
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "");
    }
    auto accepted = http.Post("/v1/pulls", ada.auth, outcome.submission, "application/json");
    ASSERT_TRUE(accepted && accepted->status == 201) << (accepted ? accepted->body : "");
    const std::string id = json(accepted->body).get("pull").asString();
    const double verified = json(accepted->body).get("distance").asNumber();

    // The desktop's career, known to the server, with a Hot Farm tractor.
    const std::string storage = dir.path() + "/storage";
    ASSERT_TRUE(makeDirectories(storage));
    const Player bo = player("Desk Bo");
    const Value held = career(bo);
    ASSERT_TRUE(writeWholeFileAtomically(storage + "/" + ONLINE_PLAYER_FILE,
                                         "server " + address->text() + "\nplayer " + bo.id +
                                             "\ntoken " + bo.token + "\nname Desk Bo\ndevice " +
                                             bo.device + "\ncareer " +
                                             formatNumber(held.get("version").asNumber()) + "\n",
                                         nullptr));
    {
        HeadlessPlatform writer(storage);
        PlayerRecord record;
        ASSERT_TRUE(
            record.replaceWith(writer, parseSaveText(held.get("record").asString())->record));
        ASSERT_TRUE(record.save(writer));
        ASSERT_EQ(record.selectedCar(), "Big Yeller");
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
