// tillgrove-server's tickets, pulls and boards against real databases: a
// SQLite file and a throwaway PostgreSQL, the server listening on loopback,
// real pulls from the headless game on the career's record submitted over HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crypto.h"
#include "pull/ghost_pull.h"
#include "raw_http.h"
#include "server_fixture.h"
#include "track_day.h"

namespace tg::server {
namespace {

// Adds nothing to ServerTest. It gives these tests a suite name of their own, which the
// instantiation near the end of the file needs in order to run each of them once per database.
class BoardsTest : public ServerTest {};

// Sends the headers of a 50 MB POST and nothing of its body: the answer must
// come from the headers alone.
std::string oversizedPostAnswer(int port, const Credentials& who) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection comes back as an empty answer. The caller's check that the answer starts
    // with "HTTP/1.1 413" then fails, so the fault shows as a failed expectation.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return "";
    }
    timeval timeout{30, 0};  // only a hang trips this
    // Once the timeout passes, recv returns -1. The read loop takes that like a closed connection,
    // and whatever had arrived by then is returned.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // The length promised is 50 x 1024 x 1024 = 52428800 bytes. The blank line ends the headers,
    // so from here the server has a complete head and a body that never comes.
    const std::string head =
        "POST /v1/pulls HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + who.player + ":" +
        who.token + "\r\nContent-Type: application/json\r\nContent-Length: 52428800\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
    // return. Without it SIGPIPE would end the whole test program.
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
        // The error comes as a JSON object, so its closing brace marks the end of what the test
        // needs. Stopping there avoids waiting for the server to close the connection, which it
        // may keep open.
        if (answer.find("}") != std::string::npos) break;
    }
    close(fd);
    return answer;
}

// One ticket carries the whole first half: every altered body is made from the same played pull,
// and that pull is sent unaltered afterwards. Its 201 then shows that none of the refusals spent
// the ticket, and the count taken after each shows that none stored a row.
TEST_P(BoardsTest, ARealPullIsRankedAndEveryTamperingIsRefusedWithNothingStored) {
    const Credentials ann = registerPlayer("Ann Pull");
    const Ticket t = ticket(ann);
    const std::string body = play(ann, t);
    // The played pull as parsed values. Its distance is the figure that the answer and the board
    // are held to further down.
    const Value claimed = json(body);

    // Refused, each with its reason, before the genuine pull: none of them
    // spends the ticket or stores anything.
    struct Refusal {
        const char* what;
        std::string body;
        httplib::Headers auth;
        int status;
        // A fragment looked for inside the answer's error text, so the rest of the wording may
        // change without breaking the row.
        const char* reason;
    };
    const Credentials wrong{ann.player, std::string(64, '0'), ""};
    const Refusal refusals[] = {
        {"distance raised by 0.001 ft",
         edited(body, [](PullSubmission& s) { s.distance += 0.001; }), ann.auth(), 422,
         "does not reach the distance claimed"},
        {"award raised by a point", edited(body, [](PullSubmission& s) { s.award += 1; }),
         ann.auth(), 422, "does not pay the points claimed"},
        {"one throttle sample changed",
         edited(body,
                [](PullSubmission& s) {
                    // The sample's index is read from the recording itself, out of the third entry
                    // of throttleSet. The pull played above must therefore have at least three
                    // entries there.
                    const int at = s.inputs.throttleSet[2];
                    s.inputs.throttle[static_cast<std::size_t>(at)] = 0.5;
                }),
         ann.auth(), 422, "run again"},
        {"a part that does not fit",
         edited(body,
                [](PullSubmission& s) {
                    s.setup.parts.push_back({"Cam", "Single Cast Turbo"});
                }),
         ann.auth(), 422, "does not fit the tractor"},
        {"a ratio outside the panel's range",
         edited(body,
                [](PullSubmission& s) {
                    s.setup.parts.push_back({"Adj. Trans", "Adj. Trans"});
                    s.setup.gears = {3.9, 2.0, 1.5, 1.1, 0.9, 0.7};
                }),
         ann.auth(), 422, "outside the gear panel's range"},
        {"another frame time",
         edited(body, [](PullSubmission& s) { s.inputs.frameSeconds[3] = 1.0 / 30; }), ann.auth(),
         422, "fixed 1/60 s step"},
        {"the wrong board", edited(body, [](PullSubmission& s) { s.board = 2; }), ann.auth(), 422,
         "not the board"},
        {"malformed JSON", body.substr(0, body.size() / 2), ann.auth(), 400, "malformed JSON"},
        {"a wrong token", body, wrong.auth(), 401, "wrong token"},
        {"no token", body, {}, 401, "Authorization"},
        {"a forged ticket",
         edited(body, [](PullSubmission& s) { s.ticket[s.ticket.size() - 1] ^= 1; }), ann.auth(),
         409, "unknown"},
    };
    // Status, reason and row count are all checked inside the loop, each labelled with the row's
    // description, so that a pull stored by mistake is pinned to the tampering that got through.
    for (const Refusal& r : refusals) {
        const Reply answer = post("/v1/pulls", r.body, r.auth);
        EXPECT_EQ(answer.status, r.status) << r.what << ": " << answer.body;
        EXPECT_NE(answer.error().find(r.reason), std::string::npos)
            << r.what << ": " << answer.body;
        EXPECT_EQ(storedPulls(), 0) << r.what;
    }
    EXPECT_TRUE(logged("refused pull from player " + ann.player));

    const std::string huge = oversizedPostAnswer(server_->port(), ann);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
    // when the answer begins with the status line, npos for anything else, an empty answer
    // included.
    EXPECT_EQ(huge.rfind("HTTP/1.1 413", 0), 0u) << huge;
    EXPECT_NE(huge.find("over the limit"), std::string::npos) << huge;
    EXPECT_EQ(storedPulls(), 0);

    // The genuine pull.
    const Reply accepted = submit(ann, body);
    // This is an assertion because everything below reads fields of the accepted answer and counts
    // on one stored pull.
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    const Value a = accepted.value();
    EXPECT_TRUE(a.get("accepted").asBool());
    EXPECT_TRUE(a.get("ranked").asBool());
    EXPECT_EQ(a.get("rank").asNumber(), 1);
    // The comparison is exact, with no tolerance: the distance has to survive the server's own run
    // and the trip through JSON to the last bit.
    EXPECT_EQ(a.get("distance").asNumber(), claimed.get("distance").asNumber());
    EXPECT_EQ(storedPulls(), 1);

    // The same pull again is answered as before and counts once.
    const Reply again = submit(ann, body);
    // A pull newly stored is answered 201 and a repeat 200, so the status alone tells a client
    // which of the two happened.
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_TRUE(again.value().get("duplicate").asBool());
    EXPECT_EQ(storedPulls(), 1);

    // Another player's pull on a ticket that ran out more than a week
    // before it came, and on Ann's ticket.
    const Credentials bo = registerPlayer("Bo");
    // Drawn and played before the clock moves, so that only the ticket's age is wrong when the
    // pull arrives. Eight days covers the ticket's own short life and the seven days named in the
    // refusal.
    const Ticket late = ticket(bo);
    const std::string lateBody = play(bo, late, RankedPullPlay{.varied = false});
    clock_ += 8 * DAY;
    const Reply expired = submit(bo, lateBody);
    EXPECT_EQ(expired.status, 409);
    EXPECT_NE(expired.error().find("ran out more than 7 days"), std::string::npos) << expired.body;
    // Ann's ticket is fresh and her pull on it is genuine. Only the sender differs, so the 409
    // comes from the ticket belonging to somebody else.
    const Ticket annsTicket = ticket(ann);
    const Reply notHis = submit(bo, play(ann, annsTicket));
    EXPECT_EQ(notHis.status, 409);
    EXPECT_EQ(storedPulls(), 1);

    // Bo's full-throttle pull, in time, on the board beside Ann's.
    const Reply bos = submit(bo, play(bo, ticket(bo), RankedPullPlay{.varied = false}));
    ASSERT_EQ(bos.status, 201) << bos.body;

    // Naming a player adds that player's own standing under "you", next to the list under "top".
    const Value top = board(0, ann.player);
    ASSERT_EQ(top.get("top").length(), 2u);
    bool annListed = false;
    // Lists in a Value are indexed from 1. The row is found by name because the test does not
    // assume whether Ann's varied pull or Bo's full-throttle one went further.
    for (std::size_t i = 1; i <= 2; ++i) {
        const Value& row = top.get("top").get(static_cast<double>(i));
        if (row.get("name").asString() != "Ann Pull") continue;
        annListed = true;
        EXPECT_EQ(row.get("distance").asNumber(), claimed.get("distance").asNumber());
    }
    // Without this the loop would pass even if it had skipped both rows and never compared Ann's
    // distance.
    EXPECT_TRUE(annListed);
    EXPECT_EQ(top.get("you").get("distance").asNumber(), claimed.get("distance").asNumber());
    // "you" is nil in two cases: the player named has no pull on that board, or no player was
    // named at all.
    EXPECT_TRUE(board(1, ann.player).get("you").isNil());
    EXPECT_TRUE(board(0).get("you").isNil());
}

TEST_P(BoardsTest, ARestartLosesNothing) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ann, ticket(ann), RankedPullPlay{.varied = false});
    const Reply accepted = submit(ann, body);
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    // Drawn and played before the restart but sent after it, so the new server has to honour a
    // ticket it did not issue itself.
    const Ticket unused = ticket(ann);
    const std::string pending = play(ann, unused, RankedPullPlay{.varied = false});
    const Career before = career(ann);

    stopServer();
    start();

    const Value top = board(0, ann.player);
    ASSERT_EQ(top.get("top").length(), 1u);
    EXPECT_EQ(top.get("top").get(1).get("name").asString(), "Ann");
    EXPECT_EQ(top.get("you").get("rank").asNumber(), 1);
    // The token, the career, the spent ticket and the unspent one with its
    // started pull all outlive the restart.
    const Career after = career(ann);
    EXPECT_EQ(after.version, before.version);
    EXPECT_EQ(after.record, before.record);
    // A 200 means the server still knows the ticket as spent and the pull as counted. A ticket
    // forgotten in the restart could not give the answer for a repeat.
    EXPECT_EQ(submit(ann, body).status, 200);
    const Reply later = submit(ann, pending);
    EXPECT_EQ(later.status, 201) << later.body;
    EXPECT_EQ(storedPulls(), 2);
}

TEST_P(BoardsTest, TwoServersOnOneDatabaseTakeATicketOnce) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ann, ticket(ann), RankedPullPlay{.varied = false});

    // The two servers share only the database, so whatever keeps the ticket from being taken twice
    // has to work through it and not through a lock inside one process.
    const std::unique_ptr<OtherServer> other = anotherServer();

    // Each thread writes only its own slot, and the slots are read after both joins, so no lock is
    // needed. A request that gets no answer leaves 0, which the checks below reject.
    int statuses[2] = {0, 0};
    std::thread first([&] {
        httplib::Client c("127.0.0.1", server_->port());
        c.set_read_timeout(60, 0);
        if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
            statuses[0] = r->status;
    });
    std::thread second([&] {
        httplib::Client c("127.0.0.1", other->server->port());
        c.set_read_timeout(60, 0);
        if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
            statuses[1] = r->status;
    });
    first.join();
    second.join();
    // One takes it; the other hears it was taken, or, coming after, that it
    // counted already, or, while it is being checked, to come back.
    ASSERT_NE(statuses[0] == 201, statuses[1] == 201) << statuses[0] << " " << statuses[1];
    const int later = statuses[0] == 201 ? statuses[1] : statuses[0];
    EXPECT_TRUE(later == 409 || later == 200 || later == 503) << later;
    EXPECT_EQ(storedPulls(), 1);
    // The career has to move once as well: a second entry would mean the pull was credited twice
    // even though it was stored once.
    EXPECT_EQ(count("career_log WHERE kind = 'pull'"), 1);
    // The two counters add up to one, so the server that lost turned the pull away without running
    // it. Taking the ticket comes before the costly replay.
    EXPECT_EQ(server_->replays() + other->server->replays(), 1u);
}

TEST_P(BoardsTest, RequestsPastTheRateAreRefusedAndCountNothingOnAnyServer) {
    // The limit is part of the configuration given to start, so the server from the fixture's
    // set-up has to be replaced by one that allows two requests a minute.
    stopServer();
    ServerConfig config;
    config.playerPerMinute = 2;
    start(config);
    // A second server on the same database counts the same buckets.
    const std::unique_ptr<OtherServer> other = anotherServer(config);
    httplib::Client otherClient("127.0.0.1", other->server->port());

    const Credentials who = registerPlayer("Fast");
    // The first of the two requests allowed. The second goes to the other server, which uses up
    // the shared allowance with one request at each.
    ticket(who);
    auto second = otherClient.Post("/v1/tickets", who.auth(), "{}", "application/json");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 201) << second->body;
    // The third and fourth requests, one to each server. Each server has let through only one
    // ticket request itself, so both refusals depend on the count the two share.
    for (httplib::Client* c : {client_.get(), &otherClient}) {
        auto third = c->Post("/v1/tickets", who.auth(), "{}", "application/json");
        ASSERT_TRUE(third);
        EXPECT_EQ(third->status, 429);
        EXPECT_NE(third->body.find("too many"), std::string::npos);
        EXPECT_EQ(third->get_header_value("Retry-After"), "60");
    }
    // Two tickets from four requests: a refused request leaves no row behind.
    EXPECT_EQ(count("tickets"), 2);
    // A minute on, the bucket is full again.
    clock_ += 60;
    EXPECT_EQ(otherClient.Post("/v1/tickets", who.auth(), "{}", "application/json")->status, 201);
}

TEST_P(BoardsTest, CopiesOfOneSubmissionCostOneReplayAndStoreOnePull) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ann, ticket(ann), RankedPullPlay{.varied = false});
    constexpr int COPIES = 8;
    // Sized before the threads start, so it never reallocates under them. Each thread writes a
    // separate int, which needs no lock.
    std::vector<int> statuses(COPIES, 0);
    // A starting line: each sender counts itself in and then yields until all eight have done so,
    // which makes the copies arrive as close together as the test can manage.
    std::atomic<int> ready{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < COPIES; ++i) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference and outlives the threads, which are joined below.
        senders.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server_->port());
            c.set_read_timeout(60, 0);
            c.Get("/v1/health");  // connected before the start
            ++ready;
            while (ready.load() < COPIES) std::this_thread::yield();
            if (auto r = c.Post("/v1/pulls", ann.auth(), body, "application/json"))
                statuses[static_cast<std::size_t>(i)] = r->status;
        });
    }
    for (std::thread& t : senders) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 201), 1);
    for (int status : statuses)
        EXPECT_TRUE(status == 201 || status == 200 || status == 409 || status == 503) << status;
    // Of eight copies one is run again, so the seven others were answered without the cost of a
    // replay.
    EXPECT_EQ(server_->replays(), 1u);
    EXPECT_EQ(storedPulls(), 1);
    EXPECT_EQ(count("career_log WHERE kind = 'pull'"), 1);
    // And later copies find it taken without running it.
    EXPECT_EQ(submit(ann, body).status, 200);
    EXPECT_EQ(server_->replays(), 1u);
}

TEST_P(BoardsTest, ARefusedPullLeavesItsTicketFreeForTheRealOne) {
    const Credentials ann = registerPlayer("Ann");
    const std::string body = play(ann, ticket(ann), RankedPullPlay{.varied = false});
    // The inputs stay genuine and only the claim is raised by half, so the pull can be run to its
    // end and then falls short of what it says.
    const Reply cheat = submit(ann, edited(body, [](PullSubmission& s) { s.distance *= 1.5; }));
    EXPECT_EQ(cheat.status, 422);
    // The reason, never the distance the pull does reach.
    const Value claimed = json(body);
    // The true distance is looked for in the form jsonNumber gives it. Finding it would mean a
    // cheat could learn from a refusal exactly which figure to claim.
    EXPECT_EQ(cheat.body.find(jsonNumber(claimed.get("distance").asNumber())), std::string::npos)
        << cheat.body;
    const Reply real = submit(ann, body);
    EXPECT_EQ(real.status, 201) << real.body;
    // Both submissions were run: a false distance comes to light only by replaying the inputs, so
    // the refused pull cost a replay too.
    EXPECT_EQ(server_->replays(), 2u);
}

TEST_P(BoardsTest, IdleAndSlowConnectionsLeaveABoardAnswered) {
    // The vectors own the connections and so keep them open until the test ends. A connection
    // dropped earlier would no longer weigh on the server.
    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server_->port()));
        ASSERT_TRUE(idle.back()->ok());
    }
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->port()));
        // The request stops in the middle of its Host line. Without the blank line that ends the
        // headers, the server can go on waiting for the rest.
        ASSERT_TRUE(slow.back()->send("GET /v1/boards/0 HTTP/1.1\r\nHost: x"));
    }
    // Every worker would be held by now if connections held workers.
    for (int round = 0; round < 3; ++round) {
        // Each drip ends the line before it and begins a new header without ending that one. The
        // request keeps growing and the connection stays active, yet the blank line never comes.
        for (auto& c : slow) ASSERT_TRUE(c->send("\r\nX-Drip: 1"));
        // A new connection each round, so that accepting a client is tested along with answering
        // one while the 120 others stay open.
        RawConnection asking(server_->port());
        ASSERT_TRUE(asking.send("GET /v1/boards/0 HTTP/1.1\r\nHost: x\r\n\r\n"));
        const std::optional<RawConnection::Response> r = asking.read();
        ASSERT_TRUE(r) << "round " << round;
        EXPECT_EQ(r->status, 200);
        // No pull has been submitted, so an empty list shows that the board itself was answered
        // and not just some 200.
        EXPECT_NE(r->body.find("\"top\":[]"), std::string::npos) << r->body;
    }
}

TEST_P(BoardsTest, APlayerHoldsOnlyAFewUnspentTickets) {
    const Credentials who = registerPlayer("Shopper");
    std::vector<Ticket> held;
    for (int i = 0; i < 5; ++i) held.push_back(ticket(who));
    // Posted directly because the refusal is what is wanted here: five unspent tickets are allowed
    // and the sixth is turned down.
    const Reply sixth = post("/v1/tickets", "{}", who.auth());
    EXPECT_EQ(sixth.status, 429);
    EXPECT_NE(sixth.body.find("unspent tickets"), std::string::npos) << sixth.body;
    // A pull spends one, and one comes free.
    const Reply spent = submit(who, play(who, held[0], RankedPullPlay{.varied = false}));
    ASSERT_EQ(spent.status, 201) << spent.body;
    ticket(who);
    // Tickets that ran out count no more.
    clock_ += 601;
    // Five were held at this point, four of the first ones and the one just drawn. After 601
    // seconds all have run out, so the full five can be drawn again.
    for (int i = 0; i < 5; ++i) ticket(who);
}

// A player with points from the offer wall and `tractor` bought for them,
// its only tractor; the server started again with the award's secret.
class DayTrackTest : public ServerTest {
protected:
    // The base set-up has already started a server without the award secret. The secret is handed
    // over at start, so that server is stopped and another started with it.
    void SetUp() override {
        ServerTest::SetUp();
        stopServer();
        ServerConfig config;
        config.career.awardSecret = SECRET;
        start(config);
    }
    // Takes the path a real player takes: register, receive a signed award of 5000 points, spend
    // it on the tractor. The name becomes part of the award's id and goes into the JSON unescaped,
    // so it should be plain text and differ between the players of a test.
    Credentials withTractor(const std::string& name, const std::string& tractor) {
        const Credentials who = registerPlayer(name, false);
        const std::string body = "{\"award\":\"a-" + name +
                                 "\",\"player\":" + jsonString(who.player) + ",\"points\":5000}";
        // The signature is an HMAC over the exact bytes of the body, so the string that is signed
        // and the string that is posted must be the same one.
        const Reply paid =
            post("/v1/awards", body,
                 {{"X-Tillgrove-Signature", "sha256=" + hmacSha256Hex(SECRET, body)}});
        EXPECT_EQ(paid.status, 201) << paid.body;
        // The result is used without a check, so the tractor has to be named exactly as the
        // catalogue names it. Its class there is the category the purchase must state.
        const TractorItem* item = catalogue().tractor(tractor);
        const Reply bought =
            step(who, {.kind = CAREER_BUY, .category = item->carClass, .item = tractor});
        EXPECT_EQ(bought.status, 200) << bought.body;
        return who;
    }
    // Shared by the server's configuration and the signing above: an award is accepted only when
    // both use the same value.
    static inline const std::string SECRET = std::string(40, 's');
};

TEST_P(BoardsTest, EveryRankedPullOfABoardOnOneDayRunsOnTheSameTrack) {
    const Credentials ann = registerPlayer("Ann"), bo = registerPlayer("Bo");
    const Ticket a = ticket(ann), b = ticket(bo);
    // No ticket of the day draws another track: the same for both players
    // and all day, one for each board.
    EXPECT_EQ(a.day, "2027-01-15");
    EXPECT_EQ(b.day, a.day);
    // The whole list is compared, one seed for each board, so the two players agree on every
    // board's track and not only on the one pulled here.
    EXPECT_EQ(b.seeds, a.seeds);
    EXPECT_NE(a.seeds[0], a.seeds[1]);
    EXPECT_NE(a.seeds[1], a.seeds[2]);
    const Value shown = board(0);
    EXPECT_EQ(shown.get("day").asString(), a.day);
    EXPECT_EQ(shown.get("track").asNumber(), a.seeds[0]);

    // The same hands on the same tractor reach the same distance for both.
    const std::string annsPull = play(ann, a, RankedPullPlay{.varied = false});
    const std::string bosPull = play(bo, b, RankedPullPlay{.varied = false});
    EXPECT_EQ(json(annsPull).get("distance").asNumber(), json(bosPull).get("distance").asNumber());
    ASSERT_EQ(submit(ann, annsPull).status, 201);
    const Reply second = submit(bo, bosPull);
    ASSERT_EQ(second.status, 201) << second.body;
    EXPECT_EQ(second.value().get("rank").asNumber(), 1);  // a tie shares the rank
    EXPECT_EQ(second.value().get("rankToday").asNumber(), 1);
    const Value today = board(0, bo.player);
    ASSERT_EQ(today.get("today").length(), 2u);
    // The second row also has rank 1: equal distances share a rank in the day's list as they do in
    // the overall one.
    EXPECT_EQ(today.get("today").get(2).get("rank").asNumber(), 1);
    EXPECT_EQ(today.get("youToday").get("rank").asNumber(), 1);
    clock_ += 3600;
    EXPECT_EQ(ticket(ann).seeds, a.seeds);

    // A ticket of the day's last minutes, sent after midnight, runs on its
    // own day's track and counts there, not on the new day's ranking.
    clock_ = (utcDay(clock_) + 1) * SECONDS_A_DAY - 300;
    // The clock stands at 23:55:00, 300 seconds before midnight. The 420 seconds added below bring
    // it to 00:02:00, so the ticket is seven minutes old when its pull is sent, on the next day.
    const Ticket lastMinutes = ticket(bo);
    EXPECT_EQ(lastMinutes.seeds, a.seeds);
    const std::string latePull = play(bo, lastMinutes);
    clock_ += 420;
    const Ticket tomorrow = ticket(ann);
    EXPECT_EQ(tomorrow.day, "2027-01-16");
    EXPECT_NE(tomorrow.seeds, a.seeds);
    const Reply late = submit(bo, latePull);
    EXPECT_EQ(late.status, 201) << late.body;
    const Value next = board(0, bo.player);
    EXPECT_EQ(next.get("track").asNumber(), tomorrow.seeds[0]);
    // The late pull was accepted a moment ago, yet the new day's list is empty: a pull is filed
    // under its ticket's day, not under the day it arrives.
    EXPECT_EQ(next.get("today").length(), 0u);
    EXPECT_TRUE(next.get("youToday").isNil());
    // Three pulls are stored but the list has two rows, because Bo's two pulls share one: a board
    // lists each player once.
    EXPECT_EQ(next.get("top").length(), 2u);
    EXPECT_EQ(storedPulls(), 3);
}

TEST_P(DayTrackTest, PullsAtTheStopTieAt500FeetAndRankByTheirTime) {
    // Two Super Stock tractors that both get there, one sooner.
    const Credentials ann = withTractor("Ann", "Stainless Diesel"),
                      bo = withTractor("Bo", "White Lightning"),
                      cy = withTractor("Cy", "Stainless Diesel");
    const RankedPullPlay flatOut{.varied = false};
    const std::string annsPull = play(ann, ticket(ann), flatOut);
    const std::string bosPull = play(bo, ticket(bo), flatOut);
    const std::string cysPull = play(cy, ticket(cy), flatOut);
    // All three have to reach the stop exactly and carry a time. Otherwise distance would decide
    // the order and the ranking by time would go untested.
    for (const std::string* pull : {&annsPull, &bosPull, &cysPull}) {
        EXPECT_EQ(json(*pull).get("distance").asNumber(), HARD_STOP_DISTANCE);
        EXPECT_TRUE(json(*pull).get("stopSeconds").isNumber()) << *pull;
    }
    const double annsTime = json(annsPull).get("stopSeconds").asNumber();
    const double bosTime = json(bosPull).get("stopSeconds").asNumber();
    // With equal times all three would share a rank, and the expectations below, which put Bo
    // either ahead of the others or behind them, would mean nothing.
    ASSERT_NE(annsTime, bosTime);

    // The time is verified as the distance is.
    const std::string honest = play(bo, ticket(bo), flatOut);
    // Two false claims about the time: one that is a hundredth of a second too good, and one that
    // leaves it out although the pull reached the stop. The honest version is never sent, so the
    // board ends with three pulls.
    for (const auto& edit : std::vector<std::function<void(PullSubmission&)>>{
             [](PullSubmission& s) { *s.stopSeconds -= 0.01; },
             [](PullSubmission& s) { s.stopSeconds.reset(); }}) {
        const Reply refused = submit(bo, edited(honest, edit));
        EXPECT_EQ(refused.status, 422);
        EXPECT_NE(refused.error().find("the stop"), std::string::npos) << refused.body;
    }

    for (const auto& [who, pull] : {std::pair{&ann, &annsPull}, {&bo, &bosPull}, {&cy, &cysPull}}) {
        const Reply accepted = submit(*who, *pull);
        ASSERT_EQ(accepted.status, 201) << accepted.body;
    }
    // Shorter first; the same time shares a rank.
    const Value top = board(2, bo.player);
    ASSERT_EQ(top.get("top").length(), 3u);
    // Which tractor is quicker is left to the simulation. Ann and Cy play the same tractor the
    // same way, so they share a time whichever way it falls.
    const bool annFirst = annsTime < bosTime;
    for (std::size_t i = 1; i <= 3; ++i) {
        const Value& row = top.get("top").get(static_cast<double>(i));
        EXPECT_EQ(row.get("distance").asNumber(), HARD_STOP_DISTANCE);
        const bool isBo = row.get("name").asString() == "Bo";
        EXPECT_EQ(row.get("stopSeconds").asNumber(), isBo ? bosTime : annsTime);
        // If Ann is quicker, she and Cy share rank 1 and Bo is 3, since a shared rank uses up the
        // next one. If Bo is quicker, he is 1 and the other two share 2.
        EXPECT_EQ(row.get("rank").asNumber(), isBo ? (annFirst ? 3 : 1) : (annFirst ? 1 : 2));
    }
    EXPECT_EQ(top.get("you").get("rank").asNumber(), annFirst ? 3 : 1);
    EXPECT_EQ(top.get("you").get("stopSeconds").asNumber(), bosTime);
}

TEST_P(BoardsTest, ABoardPullIsPublicWholeAndRunsAgainAsAGhostToItsDistance) {
    const Credentials ann = registerPlayer("Ann");
    const Ticket t = ticket(ann);
    const std::string body = play(ann, t);
    const Reply accepted = submit(ann, body);
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    const std::string id = accepted.value().get("pull").asString();
    // The public id is the ticket's text up to its first dot, so the rest of the ticket is not
    // given out with the pull.
    EXPECT_EQ(id, t.text.substr(0, t.text.find('.')));
    EXPECT_EQ(board(0).get("top").get(1).get("pull").asString(), id);

    // Sent without credentials: anyone who has the id can fetch the pull.
    const Reply fetched = get("/v1/pulls/" + id);
    ASSERT_EQ(fetched.status, 200) << fetched.body;
    GhostPull ghost;
    std::string error;
    ASSERT_TRUE(decodeGhostPull(fetched.body, ghost, error)) << error;
    EXPECT_EQ(ghost.id, id);
    EXPECT_EQ(ghost.name, "Ann");
    EXPECT_EQ(ghost.day, t.day);
    EXPECT_EQ(ghost.seed, t.seeds[0]);
    EXPECT_EQ(ghost.distance, json(body).get("distance").asNumber());
    EXPECT_TRUE(fetched.value().get("today").asBool());
    // The run gets its own copy, so the ghost decoded above stays as it was for the comparisons
    // that follow.
    GhostRun run(std::make_shared<GhostPull>(ghost));
    run.runToEnd();
    // An exact match: the simulation is repeatable, and the published inputs, set-up and seed are
    // enough to reach the same distance with one update for each recorded input.
    EXPECT_EQ(run.maxDistance(), ghost.distance);
    EXPECT_EQ(run.updates(), static_cast<int>(ghost.inputs.size()));

    // A long id that no pull has and one of only three characters get the same answer.
    for (const std::string& missing : {std::string(32, '0'), std::string("abc")})
        EXPECT_EQ(get("/v1/pulls/" + missing).status, 404) << missing;
}

TEST_P(BoardsTest, ItCountsThePullsOfOthersThatBeatAChallengeOnItsTrack) {
    const Credentials ann = registerPlayer("Ann"), bo = registerPlayer("Bo"),
                      cy = registerPlayer("Cy");
    const Reply accepted = submit(ann, play(ann, ticket(ann)));
    ASSERT_EQ(accepted.status, 201) << accepted.body;
    const std::string challenge = accepted.value().get("pull").asString();
    // Plays a new ticket for the player, marks the pull as an answer to the challenge and returns
    // whether it beat it. The ticket is drawn at the moment of the call, so moving the clock
    // between calls changes the track. A pull that beats nothing is still accepted with 201.
    auto against = [&](const Credentials& who, RankedPullPlay how) {
        const std::string body =
            edited(play(who, ticket(who), how), [&](PullSubmission& s) { s.against = challenge; });
        const Reply r = submit(who, body);
        EXPECT_EQ(r.status, 201) << r.body;
        return r.value().get("beat").asBool();
    };
    const RankedPullPlay flatOut{.varied = false};
    EXPECT_TRUE(against(bo, flatOut));    // further, on the same track
    EXPECT_FALSE(against(cy, {}));        // the same hands: a dead heat beats nothing
    EXPECT_FALSE(against(ann, flatOut));  // her own does not count
    clock_ += SECONDS_A_DAY;
    EXPECT_FALSE(against(cy, flatOut));  // another day's track
    const Reply fetched = get("/v1/pulls/" + challenge);
    ASSERT_EQ(fetched.status, 200);
    // Four pulls named the challenge and only Bo's counts: Cy's first was a tie, Ann's was her
    // own, and Cy's second ran on another day's track.
    EXPECT_EQ(fetched.value().get("beaten").asNumber(), 1);
    EXPECT_FALSE(fetched.value().get("today").asBool());
}

TEST_P(BoardsTest, AnOlderDatabaseKeepsItsPullsAndBringsTheirOvershootBackToTheStop) {
    stopServer();
    // The location is kept in where_ as well as opened here, so that the server started further
    // down works on this same database.
    std::unique_ptr<Database> db = openDatabase(where_ = freshDatabase(GetParam(), dir_));
    ASSERT_FALSE(where_.empty());
    ASSERT_EQ(migrate(*db, 1), 1);
    // These rows are written in the layout of schema version 1, so they have to go in before the
    // second migration.
    db->run("INSERT INTO players (id, token_hash, name, created) VALUES ('p', 'h', 'Old', 0)");
    db->run("INSERT INTO tickets (id, player, seed, expires, used) VALUES ('t', 'p', 7, 0, 1)");
    db->run(
        "INSERT INTO pulls (ticket, player, board, distance, created) VALUES ('t', 'p', 2, "
        "500.148, 0)");
    // Called without a target, migrate goes all the way to the newest version and returns the
    // version it reached.
    EXPECT_EQ(migrate(*db), newestSchemaVersion());
    EXPECT_EQ(*db->run("SELECT distance FROM pulls").rows.at(0).at(0), "500");
    // The test itself writes nothing to bests. The row has to be derived from the old pull, and
    // from its corrected distance: 500, not 500.148.
    EXPECT_EQ(*db->run("SELECT best FROM bests").rows.at(0).at(0), "500");
    EXPECT_EQ(*db->run("SELECT pull FROM bests").rows.at(0).at(0), "t");
    start();
    const Value top = board(2);
    ASSERT_EQ(top.get("top").length(), 1u);
    EXPECT_EQ(top.get("top").get(1).get("distance").asNumber(), HARD_STOP_DISTANCE);
    // Kept before pulls were kept whole: on the board, but not raced.
    EXPECT_TRUE(top.get("top").get(1).get("pull").isNil());
    EXPECT_EQ(get("/v1/pulls/t").status, 404);
}

// Each BoardsTest case runs twice, and the lambda puts the parameter into the test's name, so a
// failure report says which database it happened on.
INSTANTIATE_TEST_SUITE_P(Databases, BoardsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });
// Instantiation goes by suite and is not inherited, so DayTrackTest needs its own line. Without it
// its tests would not run against either database.
INSTANTIATE_TEST_SUITE_P(Databases, DayTrackTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(ServerKey, MadeOnceWithOwnerOnlyModeAndRefusedWhenOthersMayReadIt) {
    const ScratchDirectory dir("tg-key-test-");
    const std::string path = dir.path() + "/server.key";
    std::string error;
    const std::optional<std::string> made = loadOrCreateKey(path, error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(made->size(), 64u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also holds and leaves the nine permission
    // bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The second call finds the file and returns the same key. A new key on each start would not
    // match anything made with the old one.
    EXPECT_EQ(loadOrCreateKey(path, error), made);
    // Read permission for group and others is enough for a refusal, though the key in the file is
    // unchanged. The error tells the operator which command puts it right.
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(loadOrCreateKey(path, error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos);
}

// The offer wall's secret is a setting the operator writes; never made here.
TEST(ServerKey, TheAwardsSecretIsReadOnlyFromAnOwnerOnlyFileOfEnoughCharacters) {
    const ScratchDirectory dir("tg-secret-test-");
    const std::string path = dir.path() + "/awards.secret";
    std::string error;
    EXPECT_FALSE(loadSecretFile(path, error));  // missing: not made
    EXPECT_FALSE(std::filesystem::exists(path));
    struct Case {
        const char* text;
        mode_t mode;
        const char* refusal;  // "" when read
    };
    // The first text is exactly 32 characters plus a newline, so it sits on the lower limit and
    // shows that the newline is not counted as part of the secret. The second has the same 32
    // characters but may be read by the group, which alone gets it refused.
    for (const Case& c : {Case{"0123456789abcdef0123456789abcdef\n", 0600, ""},
                          Case{"0123456789abcdef0123456789abcdef", 0640, "chmod 600"},
                          Case{"short\n", 0600, "fewer than 32"}}) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove(path);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the mode is set and the file is read back.
        std::ofstream(path) << c.text;
        chmod(path.c_str(), c.mode);
        // Cleared so that a message left by an earlier case cannot satisfy the check on this one.
        error.clear();
        const std::optional<std::string> secret = loadSecretFile(path, error);
        if (c.refusal[0] == '\0') {
            ASSERT_TRUE(secret) << error;
            EXPECT_EQ(*secret, "0123456789abcdef0123456789abcdef");
        } else {
            EXPECT_FALSE(secret);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace tg::server
