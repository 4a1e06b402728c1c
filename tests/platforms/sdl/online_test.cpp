// The online boards' client against a real HTTP server started here, over
// loopback, through the desktop's worker thread.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/file_store.h"
#include "common/native_side.h"
#include "common/online_client.h"
#include "common/scratch_directory.h"
#include "contract/submission.h"
#include "contract/track_randomness.h"
#include "data/json.h"
#include "data/player_record.h"
#include "headless/headless_platform.h"
#include "sdl/desktop_options.h"
#include "sdl/http_worker.h"

namespace tg {
namespace {

// The one pull the test server keeps whole.
inline constexpr const char* PULL_ID = "0123456789abcdef0123456789abcdef";
// Long enough for any loopback answer; only a hang reaches it.
inline constexpr auto WATCHDOG = std::chrono::seconds(60);  // only a hang reaches it

// A pull server as the API describes it, small enough to read: players,
// tickets, pulls (answered from a script of statuses) and boards.
class TestServer {
public:
    // Registers the handlers before the port is opened, so no request can meet a missing route.
    // They run on the HTTP library's threads while the test runs on its own, so what both touch is
    // read and written under mutex_.
    TestServer() {
        // A body that is not JSON, a missing name and a name that is not a string all end as an
        // empty optional, and so in the same 400 as a name against the rules.
        server_.Post("/v1/players", [this](const httplib::Request& q, httplib::Response& r) {
            std::string error;
            const std::optional<Value> v = parseJson(q.body, error);
            const Value* field = v ? v->find("name") : nullptr;
            std::optional<std::string> name;
            if (field != nullptr && field->isString()) name = field->asString();
            // "Taken" passes displayNameProblem, so it gets past the client's own check and lets a
            // test reach a refusal that comes from the server.
            if (!name || !displayNameProblem(*name).empty() || *name == "Taken") {
                r.status = 400;
                r.set_content("{\"error\":\"the name is not allowed\"}", "application/json");
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // The number of names so far is the player's number: the first to register becomes p1
            // with secret1, the second p2 with secret2. Refused names returned above and use up no
            // number.
            names_.push_back(*name);
            r.status = 201;
            r.set_content("{\"player\":\"p" + std::to_string(names_.size()) +
                              "\",\"token\":\"secret" + std::to_string(names_.size()) +
                              "\",\"device\":\"d1\",\"name\":" + jsonString(*name) + "}",
                          "application/json");
        });
        server_.Post("/v1/signin", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The whole body is upper-cased before the search, so "good-code" typed in small
            // letters matches GOOD-CODE.
            std::string body = q.body;
            for (char& ch : body)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (body.find("GOOD-CODE") == std::string::npos) {
                r.status = 400;
                r.set_content("{\"error\":\"the code is not known\"}", "application/json");
                return;
            }
            r.status = 201;
            r.set_content(
                "{\"player\":\"p9\",\"token\":\"secret9\",\"device\":\"d2\",\"name\":\"Ada\"}",
                "application/json");
        });
        server_.Post("/v1/signin-codes", [this](const httplib::Request& q, httplib::Response& r) {
            if (!authorised(q, r)) return;
            r.status = 201;
            r.set_content("{\"code\":\"ABCD-EFGH\",\"expires\":1}", "application/json");
        });
        // The career: a version that the steps and pulls taken move on, and
        // answers scripted by the test.
        server_.Get("/v1/career", [this](const httplib::Request& q, httplib::Response& r) {
            if (!authorised(q, r)) return;
            std::lock_guard<std::mutex> lock(mutex_);
            // Counts looks that passed the token check, so a test can wait until the client has
            // asked for the career again.
            ++careerLooks_;
            // A client that names the current version in "since" gets no record back, just the
            // version and the changes. With version_ at 4, since=4 leaves the record out, while
            // since=3 or no "since" sends it.
            const bool since =
                q.has_param("since") && q.get_param_value("since") == std::to_string(version_);
            // The record travels as serialised text inside a JSON string, hence jsonString around
            // it. changes_ goes in as it stands, between the brackets.
            r.set_content("{\"version\":" + std::to_string(version_) +
                              (since ? std::string()
                                     : ",\"record\":" + jsonString(serializeRecord(record_).text)) +
                              ",\"changes\":[" + changes_ + "]}",
                          "application/json");
        });
        server_.Post("/v1/career/actions", [this](const httplib::Request& q, httplib::Response& r) {
            if (!authorised(q, r)) return;
            std::lock_guard<std::mutex> lock(mutex_);
            // The step is noted before it is answered, so tries that end in 503 or 409 are listed
            // too. An entry reads "<id> base=<version> <body>", and the tests cut it at its first
            // space.
            steps_.push_back(q.get_param_value("id") + " base=" + q.get_param_value("base") + " " +
                             q.body);
            answerStep(r);
        });
        server_.Post("/v1/tickets", [this](const httplib::Request& q, httplib::Response& r) {
            if (!authorised(q, r)) return;
            std::lock_guard<std::mutex> lock(mutex_);
            ++tickets_;
            r.status = 201;
            // Without an expiry set by the test, a ticket lasts 600 seconds by the server's own
            // clock_, which stands still until setClock moves it.
            const double expires = ticketExpires_ ? *ticketExpires_ : clock_ + 600;
            const std::string n = std::to_string(tickets_);
            // The ticket's number is appended to each seed as text: ticket 1 has seeds 1001, 2001
            // and 3001 for boards 0, 1 and 2, and ticket 2 has 1002, 2002 and 3002. A seed in a
            // test thus tells both the board and the ticket. The expiry is cast to a whole number
            // because std::to_string would write a double with six decimals.
            r.set_content("{\"ticket\":\"t" + n + "\",\"day\":\"2027-01-15\",\"seeds\":[100" + n +
                              ",200" + n + ",300" + n + "],\"expires\":" +
                              std::to_string(static_cast<long long>(expires)) + "}",
                          "application/json");
        });
        server_.Post("/v1/pulls", [this](const httplib::Request& q, httplib::Response& r) {
            if (!authorised(q, r)) return;
            std::lock_guard<std::mutex> lock(mutex_);
            // Noted before the answer is chosen, so pulls() counts the tries that are turned away
            // as well.
            pulls_.push_back(q.body);
            r.status = 201;
            // One scripted status is used up per pull. Once the script is empty, pulls are
            // accepted.
            if (!pullStatuses_.empty()) {
                r.status = pullStatuses_.front();
                pullStatuses_.pop_front();
            }
            if (r.status == 201) {
                // An accepted pull moves the career on by one, as an accepted step does, and the
                // answer names the version before and after so the client can follow.
                ++version_;
                r.set_content(
                    "{\"accepted\":true,\"board\":1,\"distance\":150.5,\"rank\":3,"
                    "\"version\":" +
                        std::to_string(version_) + ",\"previous\":" + std::to_string(version_ - 1) +
                        "}",
                    "application/json");
            } else {
                // The status is repeated in the reason, so a test can tell which refusal a message
                // came from.
                r.set_content("{\"error\":\"reason " + std::to_string(r.status) + "\"}",
                              "application/json");
            }
        });
        server_.Get(R"(/v1/boards/(\d+))", [this](const httplib::Request& q, httplib::Response& r) {
            const std::string board = q.matches[1];
            // Boards are public. This counts the requests that bring a token all the same, and a
            // test expects none.
            if (q.has_header("Authorization")) ++boardsWithToken_;
            // The asking player has a place just when the query names p1, the first to register.
            // Otherwise "you" is null.
            const bool you = q.get_param_value("player") == "p1";
            r.set_content("{\"board\":" + board + ",\"day\":\"2027-01-15\",\"track\":77" +
                              ",\"top\":[{\"rank\":1,\"name\":\"Ada " + board +
                              "\",\"distance\":201.25},{\"rank\":2,\"name\":\"Bo\",\"distance\":"
                              "150.5,\"pull\":\"not an id\"}],\"you\":" +
                              (you ? "{\"rank\":2,\"distance\":150.5}" : "null") +
                              ",\"today\":[{\"rank\":1,\"name\":\"Cy\",\"distance\":500,"
                              "\"stopSeconds\":9.4166,\"pull\":\"" +
                              PULL_ID + "\"}],\"youToday\":null}",
                          "application/json");
        });
        // Knows one pull, PULL_ID, and answers 404 for other ids. It touches no member, so it
        // needs no lock.
        server_.Get(R"(/v1/pulls/([0-9a-f]+))",
                    [](const httplib::Request& q, httplib::Response& r) {
                        if (q.matches[1] != PULL_ID) {
                            r.status = 404;
                            r.set_content("{\"error\":\"no such pull\"}", "application/json");
                            return;
                        }
                        r.set_content(std::string("{\"pull\":\"") + PULL_ID + "\",\"name\":\"Cy\"}",
                                      "application/json");
                    });
        // Binding comes before the thread starts, so the port is known here and address() is right
        // as soon as the constructor returns. A port picked by the system keeps test runs from
        // colliding.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The loop after this waits until the server is running. Without it a first request could
        // come too early, and a stop() right after construction could find nothing to stop and
        // leave the join waiting.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes the listening call return, and only then can the join finish. Both come before
    // the members are destroyed, so no handler runs on a dead mutex or list.
    ~TestServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    ServerAddress address() const {
        // The optional is opened unchecked because plain http to this machine is an accepted
        // address.
        return *parseServerAddress("http://127.0.0.1:" + std::to_string(port_), nullptr);
    }
    // Replaces what is left of the script. The statuses are used from the front, one per pull, and
    // then pulls are accepted again.
    void answerPulls(std::deque<int> statuses) {
        std::lock_guard<std::mutex> lock(mutex_);
        pullStatuses_ = std::move(statuses);
    }
    // Sets the clock that later tickets expire by. Leaving out ticketExpires also clears an expiry
    // set earlier, which brings back clock_ + 600.
    void setClock(double now, std::optional<double> ticketExpires = std::nullopt) {
        std::lock_guard<std::mutex> lock(mutex_);
        clock_ = now;
        ticketExpires_ = ticketExpires;
    }
    // Returns a copy made under the lock, so the test can go through it while a handler adds to
    // the original.
    std::vector<std::string> pulls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pulls_;
    }
    int tickets() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tickets_;
    }
    // Needs no lock: the counter is atomic, and the board handler changes it without taking
    // mutex_.
    int boardsWithToken() const { return boardsWithToken_.load(); }
    // The career: steps answered in turn by these statuses (200 by default;
    // 409 refuses with the record), its record and what changed elsewhere.
    void answerSteps(std::deque<int> statuses) {
        std::lock_guard<std::mutex> lock(mutex_);
        stepStatuses_ = std::move(statuses);
    }
    // changes is the inside of a JSON array, objects separated by commas without the brackets.
    // Nothing checks it against version, so the test must make the two agree.
    void setCareer(int version, Value record, std::string changes = "") {
        std::lock_guard<std::mutex> lock(mutex_);
        version_ = version;
        record_ = std::move(record);
        changes_ = std::move(changes);
    }
    std::vector<std::string> steps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return steps_;
    }
    int careerLooks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return careerLooks_;
    }
    std::vector<std::string> names() {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_;
    }

private:
    // Called with mutex_ already held by the handler. It must not lock it again, since a
    // std::mutex taken twice by one thread is undefined behaviour.
    void answerStep(httplib::Response& r) {
        const int status = stepStatuses_.empty() ? 200 : stepStatuses_.front();
        if (!stepStatuses_.empty()) stepStatuses_.pop_front();
        r.status = status;
        // Only an accepted step moves the version. A 409 leaves it and sends the record back, so
        // the client can see where the career really stands, and other statuses carry just a
        // reason.
        if (status == 200) {
            ++version_;
            r.set_content("{\"accepted\":true,\"version\":" + std::to_string(version_) +
                              ",\"previous\":" + std::to_string(version_ - 1) + "}",
                          "application/json");
        } else if (status == 409) {
            r.set_content(
                "{\"error\":\"Bought on another device: 250 points were spent there\","
                "\"refused\":true,\"version\":" +
                    std::to_string(version_) +
                    ",\"record\":" + jsonString(serializeRecord(record_).text) + "}",
                "application/json");
        } else {
            r.set_content("{\"error\":\"step reason " + std::to_string(status) + "\"}",
                          "application/json");
        }
    }
    // Looks at the shape of the header only: it must begin with "Bearer p" and hold ":secret"
    // further on, as in "Bearer p1:secret1". Whether the number and the secret belong together is
    // not checked. On failure the 401 is already written, so a handler just returns.
    bool authorised(const httplib::Request& q, httplib::Response& r) {
        const std::string auth = q.get_header_value("Authorization");
        if (auth.rfind("Bearer p", 0) == 0 && auth.find(":secret") != std::string::npos)
            return true;
        r.status = 401;
        r.set_content("{\"error\":\"who are you\"}", "application/json");
        return false;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards the members below that handlers and tests share, apart from the atomic counter.
    std::mutex mutex_;
    std::vector<std::string> names_, pulls_;
    std::deque<int> pullStatuses_, stepStatuses_;
    std::vector<std::string> steps_;
    int version_ = 0;
    // The career's record, sent with a look at the career and with a refused step. It begins as a
    // new player's record at version 0.
    Value record_ = PlayerRecord::defaultRecord();
    std::string changes_;
    int careerLooks_ = 0;
    int tickets_ = 0;
    std::atomic<int> boardsWithToken_{0};
    // The same start as the fixture's now_, so a new ticket is fresh by the client's clock too. A
    // test that moves one far has to move the other.
    double clock_ = 1000000;
    std::optional<double> ticketExpires_;
};

// Stands in for the screen and the player: it notes what it is asked to show and answers at once
// from lists the test fills. The answer callbacks run inside the call, so a whole chain of
// questions can finish before the first call returns.
struct Effects : NativeEffects {
    std::vector<std::string> toasts, logs, copied;
    // The choice panels as shown: title, lines and buttons, and what
    // pressing one does. `holdChoices` keeps each open; else it is closed
    // at once, as a player who only looks.
    struct Choices {
        std::string title;
        std::vector<PanelLine> lines, buttons;
        std::function<void(const std::string&)> chosen;
    };
    std::vector<Choices> choices;
    bool holdChoices = false;
    void showChoices(const std::string& title, const std::vector<PanelLine>& lines,
                     const std::vector<PanelLine>& buttons,
                     std::function<void(const std::string&)> chosen) override {
        // Noted before chosen is called, because the callback may itself show another panel, which
        // must come after this one in the list.
        choices.push_back({title, lines, buttons, chosen});
        if (!holdChoices) chosen("");
    }
    // The lines of the panel last shown. At least one must have been shown, since back() on an
    // empty vector is undefined.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const PanelLine& l : choices.back().lines) out.push_back(l.text);
        return out;
    }
    // Presses the button that reports `action` on the panel last shown.
    void press(const std::string& action) {
        // A copy, because chosen may show a new panel, and the push into choices can move or free
        // the entry that is being used.
        Choices shown = choices.back();
        // A button can stand beside a line or at the panel's foot, so both lists are searched. An
        // action on an entry without button text does not count, as the player could not press it.
        bool found = false;
        for (const auto* list : {&shown.lines, &shown.buttons})
            for (const PanelLine& l : *list)
                found = found || (!l.button.empty() && l.action == action);
        // A failed ASSERT leaves press() but not the calling test, which goes on with the panel
        // unpressed.
        ASSERT_TRUE(found) << "no button for " << action << " on " << shown.title;
        shown.chosen(action);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> panels;
    std::vector<std::string> prompts;
    std::deque<std::optional<std::string>> answers;  // what the player types, in turn
    void copyToClipboard(const std::string& text, std::function<void(bool)> done) override {
        copied.push_back(text);
        done(true);
    }
    void openUrl(const std::string&) override {}
    void toast(const std::string& text) override { toasts.push_back(text); }
    void showPanel(const std::string& title, const std::vector<std::string>& lines) override {
        panels.emplace_back(title, lines);
    }
    void log(const std::string& line) override { logs.push_back(line); }
    void askText(const std::string&, const std::string& prompt, std::size_t,
                 std::function<void(std::optional<std::string>)> done) override {
        prompts.push_back(prompt);
        // When the list has run out, the player backs out: nullopt is given instead of a text.
        std::optional<std::string> a = answers.empty() ? std::nullopt : answers.front();
        // Taken off the list before done runs, because done may ask again after a refused name and
        // must then get the next answer.
        if (!answers.empty()) answers.pop_front();
        done(a);
    }
    std::vector<std::string> choicePrompts;
    std::deque<std::optional<std::size_t>> picks;  // what the player picks, in turn
    void askChoice(const std::string&, const std::string& prompt, const std::vector<std::string>&,
                   std::function<void(std::optional<std::size_t>)> done) override {
        choicePrompts.push_back(prompt);
        // As with typed answers: an empty list means backing out, and the pick is removed before
        // done can ask anything further.
        std::optional<std::size_t> p = picks.empty() ? std::nullopt : picks.front();
        if (!picks.empty()) picks.pop_front();
        done(p);
    }
};

// Each Client made here is one run of the game. Runs share the folder, the clock now_, the log and
// the list of adopted records, so a test can end one client, make another and see what was kept on
// disk.
class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_.path();
        // An empty path means no scratch folder could be made. The test stops here rather than
        // write its files elsewhere.
        ASSERT_FALSE(dir_.empty());
    }

    struct Client {
        // Declared before online, which is built on it: members are destroyed in reverse order, so
        // the worker is still there while the client shuts down.
        std::unique_ptr<HttpWorker> http;
        std::unique_ptr<OnlineClient> online;
    };
    Client make(const ServerAddress& address) {
        Client c;
        c.http = std::make_unique<HttpWorker>(address);
        // Made with the first client and kept for later ones. Until then files_ is null, so a test
        // must call make() before it uses *files_.
        if (!files_) files_ = std::make_unique<HeadlessPlatform>(dir_);
        OnlineStorage storage{dir_, *files_};
        // The clock is a callback that reads now_ when it is called. A test that moves now_
        // therefore moves the client's time at once, while real time passing does not.
        c.online = std::make_unique<OnlineClient>(
            address, *c.http, storage, [this] { return now_; },
            [this](const std::string& line) { logs_.push_back(line); });
        // The game's side of taking the server's record: refused while a
        // pull is on, as the game refuses it.
        c.online->setAdopter([this](const Value& record, const std::string& notice) {
            // False tells the client that the record was not taken. It has to keep it and offer it
            // again later.
            if (pullOn_) return false;
            adopted_.push_back({record, notice});
            return true;
        });
        c.online->start();
        return c;
    }
    // Runs frames until `done` holds; false when the watchdog ran out.
    template <typename F>
    bool pump(OnlineClient& online, F done) {
        // Uses the real clock, not now_, which stands still unless a test moves it and would never
        // end the wait.
        const auto give_up = std::chrono::steady_clock::now() + WATCHDOG;
        // done is asked before the first update(), so a condition that already holds costs no
        // frame. The short sleep gives the worker and server threads time to answer.
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            online.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Must be called while the server is up. It returns when the player exists and the career is
    // linked, so steps queued afterwards are not ignored.
    void registerAs(OnlineClient& online, const std::string& name) {
        bool answered = false;
        // Begins as a text, not as "", so the check for no error below cannot pass unless the
        // callback really ran.
        std::string error = "unanswered";
        online.registerPlayer(name, [&](const std::string& e, bool) {
            answered = true;
            error = e;
        });
        ASSERT_TRUE(pump(online, [&] { return answered; }));
        ASSERT_EQ(error, "");
        // The career is taken from the server before anything is sent.
        ASSERT_TRUE(pump(online, [&] { return online.careerLinked(); }));
    }
    std::string file(const char* name) {
        return readWholeFile(dir_ + "/" + name).value_or("<none>");
    }
    // Searches the whole log since the test began, across clients. A wait on a text that was
    // logged earlier ends at once.
    bool logged(const std::string& part) const {
        for (const std::string& l : logs_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // Declared before files_, so the folder is destroyed after the storage that works in it.
    ScratchDirectory scratch_;
    std::string dir_;
    double now_ = 1000000;  // unix seconds, as the server's clock
    std::vector<std::string> logs_;
    struct Adopted {
        Value record;
        std::string notice;
    };
    std::vector<Adopted> adopted_;
    // Set by a test to play a pull in progress, during which the adopter refuses records.
    bool pullOn_ = false;
    std::unique_ptr<HeadlessPlatform> files_;  // the storage the clients share
};

TEST(ServerAddressTest, OnlyTlsOrThisMachineIsAccepted) {
    struct Case {
        const char* text;
        const char* origin;  // "" when refused
        const char* base;
    };
    // An origin spells out its port even when the text leaves it to the scheme: 80 for http, 443
    // for https. Scheme and host are put in small letters, and a closing slash goes, so
    // "/tillgrove/" becomes "/tillgrove" and "/" becomes "". The name 127.0.0.1.example.org is
    // refused because it merely begins like the loopback address and can belong to any machine.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
        {"http://localhost", "http://localhost:80", ""},
        {"HTTP://LocalHost:9/", "http://localhost:9", ""},
        {"http://[::1]:5000", "http://[::1]:5000", ""},
        {"https://pulls.example.org", "https://pulls.example.org:443", ""},
        {"https://example.org:8443/tillgrove/", "https://example.org:8443", "/tillgrove"},
        {"http://example.org", "", ""},     // a token in the clear over a network
        {"http://192.168.1.2:80", "", ""},  // the same on a LAN
        {"http://127.0.0.1.example.org", "", ""},
        {"ftp://127.0.0.1", "", ""},
        {"127.0.0.1:8080", "", ""},
        {"https://", "", ""},
        {"https://user@example.org", "", ""},
        {"https://example.org:0", "", ""},
        {"https://example.org:70000", "", ""},
        {"https://example.org:", "", ""},
        {"https://exa mple.org", "", ""},
        {"https://example.org/?q=1", "", ""},
    };
    for (const Case& c : cases) {
        std::string why;
        std::optional<ServerAddress> a = parseServerAddress(c.text, &why);
        // An empty origin marks a row that must be refused, and then a reason must be given too.
        if (c.origin[0] == '\0') {
            EXPECT_FALSE(a) << c.text;
            EXPECT_NE(why, "") << c.text;
        } else {
            // An ASSERT, because the next two lines open the optional.
            ASSERT_TRUE(a) << c.text << ": " << why;
            EXPECT_EQ(a->origin(), c.origin);
            EXPECT_EQ(a->basePath, c.base);
        }
    }
    // The refusal of plain http must name https, so the player can see what to write instead.
    std::string why;
    parseServerAddress("http://example.org", &why);
    EXPECT_NE(why.find("https"), std::string::npos) << why;
}

TEST(ServerAddressTest, TheOptionWinsOverTheSettingFile) {
    std::string why;
    EXPECT_FALSE(chooseServer("", std::nullopt, &why));  // off by default
    EXPECT_FALSE(chooseServer("", std::string(""), &why));
    EXPECT_FALSE(chooseServer("off", std::string("https://a.example\n"), &why));
    EXPECT_EQ(chooseServer("", std::string("  https://a.example \r\nmore\n"), &why)->host,
              "a.example");
    EXPECT_EQ(chooseServer("https://b.example", std::string("https://a.example"), &why)->host,
              "b.example");
    // Cleared first, so the reason checked below can only come from the call that follows.
    why.clear();
    EXPECT_FALSE(chooseServer("", std::string("http://a.example"), &why));
    EXPECT_NE(why, "");
}

TEST(OnlineRulesTest, RetriesBackOff) {
    // The wait doubles from 5 seconds: the sixth failure gives 5 * 32 = 160. The seventh would
    // give 320 but is held at 300, and so is the eighth.
    const double expected[] = {5, 10, 20, 40, 80, 160, 300, 300};
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(retryDelaySeconds(n), expected[n - 1]) << n;
}

TEST_F(OnlineTest, APlayerIsMadeOnceAndKeptBesideTheSave) {
    TestServer server;
    {
        // The inner block ends this client before its file is read, so what is checked below is
        // what really outlives a run.
        Client c = make(server.address());
        EXPECT_FALSE(c.online->hasPlayer());
        EXPECT_EQ(c.online->takeTicket(0), "");  // no player, no ticket
        registerAs(*c.online, "Ada");
        EXPECT_EQ(c.online->playerName(), "Ada");
    }
    const std::string identity = file(ONLINE_PLAYER_FILE);
    // The newline in the searched text pins the whole value: "player p1\n" would not match a
    // player p10.
    EXPECT_NE(identity.find("player p1\n"), std::string::npos) << identity;
    EXPECT_NE(identity.find("token secret1\n"), std::string::npos) << identity;
    EXPECT_NE(identity.find("device d1\n"), std::string::npos) << identity;
    EXPECT_NE(identity.find("career 0\n"), std::string::npos) << identity;
    // The player is kept in a file of its own, and registering does not bring a save into being.
    EXPECT_FALSE(pathExists(dir_ + "/savegame.data"));
    // The new career's record (the server's) became the device's, once.
    ASSERT_EQ(adopted_.size(), 1u);
    EXPECT_EQ(adopted_[0].record, PlayerRecord::defaultRecord());
    EXPECT_NE(adopted_[0].notice.find("A new online career begins"), std::string::npos)
        << adopted_[0].notice;

    // The next run is the same player; a different server asks again.
    Client again = make(server.address());
    // No frame has run since make(), so the player can only have come from the file.
    EXPECT_TRUE(again.online->hasPlayer());
    EXPECT_EQ(again.online->playerId(), "p1");
    // Another address over the same folder. Nothing needs to listen there: what is checked is that
    // a stored player belongs to the server it was made on, so a token is not offered to a
    // different one.
    Client other = make(*parseServerAddress("http://localhost:1", nullptr));
    EXPECT_FALSE(other.online->hasPlayer());
    // Three clients, but one registration ever reached the server.
    EXPECT_EQ(server.names().size(), 1u);
}

TEST_F(OnlineTest, ANameTheServerRefusesIsToldAndNothingIsKept) {
    TestServer server;
    Client c = make(server.address());
    std::string error;
    bool answered = false;
    bool nameRefused = false;
    // The second argument tells a refused name, which is worth asking for again, from a failure
    // that has nothing to do with the name.
    c.online->registerPlayer("Bad!", [&](const std::string& e, bool refused) {
        answered = true;
        error = e;
        nameRefused = refused;
    });
    EXPECT_TRUE(answered);  // refused here, before the network
    EXPECT_TRUE(nameRefused);
    EXPECT_NE(error.find("letters, digits"), std::string::npos) << error;
    // No frame has been pumped in this test, so the name was turned down inside registerPlayer by
    // the same rules the server uses.
    EXPECT_FALSE(c.online->hasPlayer());
    EXPECT_FALSE(pathExists(dir_ + "/" + ONLINE_PLAYER_FILE));
}

TEST_F(OnlineTest, OneFreshTicketIsHeldAndTheNextFetchedWhenTaken) {
    TestServer server;
    Client c = make(server.address());
    registerAs(*c.online, "Ada");
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->holdsTicket(); }));
    // Any board's pull may take it, with the day's track of that board.
    EXPECT_EQ(c.online->todaysTrack(2), 3001u);
    // A taken ticket reads "<id> <seed>", with the seed of the board asked for. Ticket 1 has 2001
    // for board 1, just as it had 3001 for board 2 above.
    EXPECT_EQ(c.online->takeTicket(1), "t1 2001");
    // Single use: the next is on its way, and a pull meanwhile is seeded by
    // the device (it counts for the career, not on a board).
    const std::string own = c.online->takeTicket(1);
    // rfind with position 0 is a test for the beginning of the text: the device's own tickets are
    // known by their prefix.
    EXPECT_EQ(own.rfind(DEVICE_TICKET_PREFIX, 0), 0u) << own;
    // The device's ticket must read like the server's, because the game parses both with
    // parseTicketReply.
    EXPECT_TRUE(parseTicketReply(own)) << own;
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->holdsTicket(); }));
    // A practice pull is the device's own, and the server's stays held.
    EXPECT_EQ(c.online->takeTicket(0, true).rfind(DEVICE_TICKET_PREFIX, 0), 0u);
    EXPECT_TRUE(c.online->holdsTicket());
    // Still the second ticket, now with board 0's seed: the practice pull above used up nothing.
    EXPECT_EQ(c.online->takeTicket(0), "t2 1002");
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->holdsTicket(); }));
    // Two tickets taken and one held. Neither the device's own tickets nor the practice pull
    // caused another request.
    EXPECT_EQ(server.tickets(), 3);
    EXPECT_EQ(c.online->takeTicket(7), "");  // no such board: nothing is taken

    // Held too long: too little time is left for a pull, so it is not handed
    // out, and a fresh one replaces it.
    now_ += TICKET_LIFETIME_SECONDS - TICKET_MARGIN_SECONDS + 1;
    // The server's clock must follow. Otherwise the next ticket would get the same expiry as the
    // one just given up as too old.
    server.setClock(now_);
    EXPECT_EQ(c.online->takeTicket(2).rfind(DEVICE_TICKET_PREFIX, 0), 0u);
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->holdsTicket(); }));
    // Ticket 3 was dropped without being used, so the number goes from t2 straight to t4.
    EXPECT_EQ(c.online->takeTicket(2), "t4 3004");
}

TEST_F(OnlineTest, APullIsRetriedWithBackOffUntilTakenAndSentVerbatim) {
    TestServer server;
    Client c = make(server.address());
    registerAs(*c.online, "Ada");
    // The first try gets 503 and the second 429, both answers that mean later rather than no. The
    // third finds the script empty and is accepted.
    server.answerPulls({503, 429});
    const std::string pull =
        R"({"ticket":"t1","board":1,"distance":150.5,"setup":{},"inputs":{},"version":1})";
    c.online->submitPull(pull);
    // No update() has run since submitPull, so the file was written by the call itself. A crash
    // right afterwards would not lose the pull.
    EXPECT_EQ(file(ONLINE_QUEUE_FILE), pull + "\n");  // on disk before any answer
    ASSERT_TRUE(pump(*c.online, [&] { return logged("trying again in 5 s"); }));
    // Nothing more is sent until the wait is over.
    for (int i = 0; i < 50; ++i)
        c.online->update(), std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Real time has passed but now_ has not moved, so by the client's clock the wait of 5 seconds
    // has not begun to run out.
    EXPECT_EQ(server.pulls().size(), 1u);
    // Exactly the wait is enough: the pull is due at 5 seconds, not after them. The second failure
    // then doubles the wait to 10.
    now_ += 5;
    ASSERT_TRUE(pump(*c.online, [&] { return logged("trying again in 10 s"); }));
    EXPECT_EQ(c.online->queuedPulls(), 1u);
    now_ += 10;
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->queuedPulls() == 0; }));
    EXPECT_TRUE(logged("accepted: board 1, rank 3"));
    ASSERT_EQ(server.pulls().size(), 3u);
    // The same bytes on all three tries. The line is neither parsed and rebuilt nor given anything
    // new when it is sent again.
    for (const std::string& body : server.pulls()) EXPECT_EQ(body, pull);
    EXPECT_EQ(file(ONLINE_QUEUE_FILE), "");
}

TEST_F(OnlineTest, ARefusedPullIsDroppedWithTheServersReason) {
    TestServer server;
    Client c = make(server.address());
    registerAs(*c.online, "Ada");
    // Three refusals that will not change by waiting, then an accepted pull. A 409 drops a pull,
    // whereas for a step it means the step is undone.
    server.answerPulls({409, 422, 400});
    // All four are queued before the first frame, so this also shows that a refused pull does not
    // hold up those behind it.
    for (int i = 0; i < 4; ++i) c.online->submitPull("{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->queuedPulls() == 0; }));
    // Each is kept with its reason for the Leaderboards panel, on disk too.
    ASSERT_EQ(c.online->dropped().size(), 3u);
    // The bodies here carry no distance or award, so the text falls back to 0.0 ft and 0 points.
    // "reason 409" is the server's own wording and "(409)" the status added by the client.
    EXPECT_EQ(c.online->dropped()[0], "a pull of 0.0 ft paying 0 points: reason 409 (409)");
    EXPECT_NE(c.online->dropped()[1].find("reason 422 (422)"), std::string::npos);
    EXPECT_NE(c.online->dropped()[2].find("reason 400 (400)"), std::string::npos);
    EXPECT_NE(file(ONLINE_DROPPED_FILE).find("reason 422"), std::string::npos);
    EXPECT_EQ(server.pulls().size(), 4u);  // the fourth was accepted; none sent twice
    // What is not one JSON line is not queued at all.
    c.online->submitPull("{\"a\":1}\n{\"b\":2}");
    // The padding alone is as long as the limit, and the JSON around it takes the line over.
    c.online->submitPull(std::string("{\"pad\":\"") + std::string(MAX_SUBMISSION_BYTES, 'x') +
                         "\"}");
    EXPECT_EQ(c.online->queuedPulls(), 0u);
}

TEST_F(OnlineTest, TheQueueSurvivesARestartWhileTheServerIsDown) {
    // On the heap, so that the test can shut it down halfway while the clients go on using its
    // address.
    auto server = std::make_unique<TestServer>();
    const ServerAddress address = server->address();
    {
        Client c = make(address);
        registerAs(*c.online, "Ada");
    }
    server.reset();  // the port is closed: no answer at all
    {
        // A second run with the same player, read from disk, but with nothing listening. Both
        // pulls must be kept although neither can be sent.
        Client c = make(address);
        c.online->submitPull("{\"n\":1}");
        c.online->submitPull("{\"n\":2}");
        ASSERT_TRUE(pump(*c.online, [&] { return logged("Could not send a pull of"); }));
    }
    // Read after the client is gone: one line per pull, oldest first, and a failed try has removed
    // nothing.
    EXPECT_EQ(file(ONLINE_QUEUE_FILE), "{\"n\":1}\n{\"n\":2}\n");

    // Back up on the same port (a new server there), a new run sends both.
    httplib::Server again;
    std::vector<std::string> bodies;
    std::mutex m;
    // Tickets stay unavailable here, which shows that the queue can be sent without one.
    again.Post("/v1/tickets",
               [](const httplib::Request&, httplib::Response& r) { r.status = 503; });
    // This answer has no version in it, and the pull still counts as taken.
    again.Post("/v1/pulls", [&](const httplib::Request& q, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(m);
        bodies.push_back(q.body);
        r.status = 201;
        r.set_content("{\"accepted\":true,\"board\":0,\"distance\":1,\"rank\":1}",
                      "application/json");
    });
    // It must be the old port, because the stored player belongs to that address. The check stands
    // before the thread starts, so a failure can leave the test without a running thread behind
    // it.
    ASSERT_TRUE(again.bind_to_port("127.0.0.1", address.port));
    std::thread t([&] { again.listen_after_bind(); });
    while (!again.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        Client c = make(address);
        // Both are there before any frame: the queue is read from disk when a client starts.
        EXPECT_EQ(c.online->queuedPulls(), 2u);
        ASSERT_TRUE(pump(*c.online, [&] { return c.online->queuedPulls() == 0; }));
    }
    // Once the thread is joined no handler can run, so bodies is read below without the lock.
    again.stop();
    t.join();
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"}));
    EXPECT_EQ(file(ONLINE_QUEUE_FILE), "");
}

TEST_F(OnlineTest, AnHttpsServerWithAnUntrustedCertificateHearsNothing) {
    // A certificate no authority signed: whoever holds it is not told the token.
    const std::string cert = dir_ + "/cert.pem", key = dir_ + "/key.pem";
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    // Without a working openssl command there is no certificate to test with, so the test is
    // skipped, not failed.
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl could not make a certificate";
    httplib::SSLServer impostor(cert.c_str(), key.c_str());
    // Atomic because the handler counts on the server's thread and the test reads on its own.
    std::atomic<int> heard{0};
    impostor.Post("/v1/tickets", [&](const httplib::Request&, httplib::Response& r) {
        ++heard;
        r.status = 201;
    });
    const int port = impostor.bind_to_any_port("127.0.0.1");
    std::thread t([&] { impostor.listen_after_bind(); });
    while (!impostor.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The worker is used directly, not through OnlineClient, so the raw reply can be looked at.
    HttpWorker http(*parseServerAddress("https://127.0.0.1:" + std::to_string(port), nullptr));
    std::optional<HttpReply> reply;
    // The callback runs inside poll() on this thread, which is why reply needs no lock.
    http.send(HttpRequest{"POST", "/v1/tickets", "{}", "Bearer p1:secret1"},
              [&](const HttpReply& r) { reply = r; });
    const auto giveUp = std::chrono::steady_clock::now() + WATCHDOG;
    while (!reply && std::chrono::steady_clock::now() < giveUp) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stopped and joined before the checks. A failing ASSERT returns at once, and destroying a
    // thread that is still joinable would end the whole test program.
    impostor.stop();
    t.join();
    ASSERT_TRUE(reply);
    // Status 0 means no HTTP answer was had at all, and the error text says why.
    EXPECT_EQ(reply->status, 0);
    EXPECT_NE(reply->error, "");
    // The connection was given up during the TLS handshake, before the request and the token in it
    // were sent.
    EXPECT_EQ(heard.load(), 0);
}

TEST_F(OnlineTest, TheLeaderboardsPanelAsksANameThenShowsEachBoardTodayAndAllTime) {
    TestServer server;
    Client c = make(server.address());
    Effects effects;
    // Panels stay open so the test can press their buttons. Otherwise each would be closed as soon
    // as it is shown.
    effects.holdChoices = true;
    NativeSide side(effects, *files_, PromotionSettings{}, dir_ + "/" + NATIVE_RECORD_FILE);
    side.load();
    side.setOnline(c.online.get());
    // A distance kept on the device, which appears further down as "Best on this device: 150.50
    // ft".
    side.handle("submitDistance 1 150.5");

    // A new career; a name against the rules, then one the server refuses,
    // are each asked again with the reason; then a good one makes the player.
    effects.picks = {0};
    // The first fails the client's own rules, the second is turned down by the server, the third
    // is taken. That makes three prompts, of which the last two carry a reason.
    effects.answers = {std::string("no!"), std::string("Taken"), std::string("Ada")};
    EXPECT_EQ(side.handle("showLeaderboards"), "");
    ASSERT_TRUE(pump(*c.online, [&] { return effects.choices.size() == 1; }));
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->careerLinked(); }));
    ASSERT_EQ(effects.prompts.size(), 3u);
    EXPECT_NE(effects.prompts[1].find("only letters"), std::string::npos) << effects.prompts[1];
    EXPECT_NE(effects.prompts[2].find("the name is not allowed"), std::string::npos)
        << effects.prompts[2];
    // "no!" was never sent and "Taken" was not kept, so one name is left.
    EXPECT_EQ(server.names(), std::vector<std::string>{"Ada"});
    EXPECT_EQ(server.boardsWithToken(), 0);  // public: asked without the token

    // Today's first, with the day's track; each entry that can be raced
    // has its button.
    EXPECT_EQ(effects.choices[0].title, "Hot Farm, today");
    // 77 is the track in the board's answer, and the 9.4166 seconds are shown rounded to 9.42. The
    // answer's "youToday" is null, which becomes the line about no ranked pull.
    EXPECT_EQ(effects.texts(), (std::vector<std::string>{
                                   "Today's track: " + trackDescription(trackRandomnessOfSeed(77)),
                                   "1. Cy  500 ft in 9.42 s", "Ada: no ranked pull today"}));
    EXPECT_EQ(effects.choices[0].lines[1].button, "Pull against");
    EXPECT_EQ(effects.choices[0].lines[1].action, std::string("race ") + PULL_ID);
    // The game is told the day's track of each board as it is learnt, once.
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->holdsTicket(); }));
    side.update();
    std::vector<std::string> told;
    // takeGameMessages empties the list and may hold other kinds of message, so the wanted ones
    // are picked out by their first word.
    for (const std::string& m : side.takeGameMessages())
        if (m.rfind("todaysTrack ", 0) == 0) told.push_back(m);
    EXPECT_EQ(told, (std::vector<std::string>{"todaysTrack 0 1001", "todaysTrack 1 2001",
                                              "todaysTrack 2 3001"}));
    // The same ticket is still held, so another frame has nothing new to tell.
    side.update();
    EXPECT_TRUE(side.takeGameMessages().empty());
    // Takes ticket 1. The client now has to fetch ticket 2, which the race further down waits for.
    EXPECT_EQ(side.handle("pullTicket 2"), "t1 3001");

    effects.press("view");
    EXPECT_EQ(effects.choices.back().title, "Hot Farm, all time");
    // "view" switches between today and all time on the same board, and "next" moves to the next
    // board in the same view. No frame is pumped between the presses, so these panels are drawn
    // from answers already held.
    effects.press("next");
    EXPECT_EQ(effects.choices.back().title, "Super Farm, all time");
    // The stub puts the board's number into the name, so "Ada 1" proves that these are board 1's
    // rows. The rank line is there because the request named p1.
    EXPECT_EQ(effects.texts(), (std::vector<std::string>{"1. Ada 1  201.25 ft", "2. Bo  150.50 ft",
                                                         "Ada: rank 2, 150.50 ft",
                                                         "Best on this device: 150.50 ft"}));
    // An id that cannot name a pull gets no button.
    EXPECT_EQ(effects.choices.back().lines[1].button, "");

    // Racing an entry fetches the pull whole and hands it to the game.
    effects.press("view");
    // The press before this went back to today's view of Super Farm, where the entry with a pull
    // to race stands.
    effects.choices.back().chosen(std::string("race ") + PULL_ID);
    std::vector<std::string> toGame;
    // Messages are gone once taken, so the matching ones are gathered over many frames and stay in
    // toGame for the later checks.
    auto ghostsTold = [&] {
        side.update();
        for (std::string& m : side.takeGameMessages())
            if (m.rfind("ghostPull ", 0) == 0) toGame.push_back(m);
    };
    ASSERT_TRUE(pump(*c.online, [&] {
        ghostsTold();  // handed on once a ticket is held, so the pull can be ranked
        return !toGame.empty();
    }));
    EXPECT_TRUE(c.online->holdsTicket());
    // The server's answer is handed on whole, as one line after the message's name.
    EXPECT_EQ(toGame[0], std::string("ghostPull {\"pull\":\"") + PULL_ID + "\",\"name\":\"Cy\"}");

    // A pasted challenge link does the same; one that is not, says so.
    effects.answers = {std::string("  https://pulls.example.org/?from=x&challenge=") + PULL_ID +
                       "\n"};
    // The link has blanks around it and another parameter before the challenge. The id must be
    // found all the same.
    effects.press("paste");
    ASSERT_TRUE(pump(*c.online, [&] {
        ghostsTold();
        // Two, because the message from the race is still in the list.
        return toGame.size() == 2;
    }));
    EXPECT_EQ(toGame[1], toGame[0]);
    // "nope" does not have the form of an id, so the panel that says so comes at once, without a
    // request or a frame.
    effects.answers = {std::string("https://pulls.example.org/?challenge=nope")};
    effects.press("paste");
    ASSERT_FALSE(effects.panels.empty());
    EXPECT_EQ(effects.panels.back().first, "Challenge");
    // 32 hexadecimal digits do have the form of an id, so this one is asked for and the server's
    // own reason comes back.
    side.openChallenge(std::string(32, 'f'));  // a pull the server does not have
    ASSERT_TRUE(pump(*c.online, [&] { return effects.panels.back().first == "Pull against"; }));
    EXPECT_NE(effects.panels.back().second[0].find("no such pull"), std::string::npos);

    // Closed: below the boards, the career, with the way to another device.
    effects.press("");
    // The first choice was the one for a new career at the start. This second one finds picks
    // empty, so the player backs out of it.
    ASSERT_EQ(effects.choicePrompts.size(), 2u);
    EXPECT_NE(effects.choicePrompts[1].find("Your career: Ada"), std::string::npos);

    // Ranked pulls go through the same side.
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->holdsTicket(); }));
    // Racing needed ticket 2 to be held but did not take it. This pull does, with board 1's seed,
    // 2002.
    EXPECT_EQ(side.handle("pullTicket 1"), "t2 2002");
    EXPECT_EQ(side.handle("submitPull {\"ticket\":\"t2\"}"), "");
    ASSERT_TRUE(pump(*c.online, [&] { return server.pulls().size() == 1; }));
    EXPECT_EQ(server.pulls()[0], "{\"ticket\":\"t2\"}");

    // A ranked pull's challenge: its id in a link to the game's page.
    side.setChallengeSite("https://pulls.example.org/");
    // The link is to hold the part before the first dot. The rest of what the game passes stays
    // out of it.
    side.handle(std::string("shareChallenge ") + PULL_ID + ".20833.1800000600.mac");
    ASSERT_EQ(effects.copied.size(), 1u);
    EXPECT_EQ(effects.copied[0], std::string("https://pulls.example.org/?challenge=") + PULL_ID);
    EXPECT_EQ(effects.toasts.back(), "Challenge link copied: " + effects.copied[0]);
}

TEST_F(OnlineTest, StepsAndPullsAreSentInOrderOnTheVersionTheRecordStandsOn) {
    TestServer server;
    {
        Client c = make(server.address());
        // Without its career on the server the device keeps everything to itself.
        c.online->queueStep("{\"kind\":\"gift\"}");
        // A step queued before the career is linked is ignored, not saved for later: there is no
        // version yet that it could build on.
        EXPECT_EQ(c.online->queuedEntries(), 0u);
        EXPECT_EQ(c.online->takeTicket(0), "");
        registerAs(*c.online, "Ada");
        server.answerSteps({503});  // the first try finds the server busy
        c.online->queueStep("{\"kind\":\"buy\",\"category\":\"Hot Farm\",\"item\":\"Big Yeller\"}");
        c.online->queueStep("{\"kind\":\"pullStart\",\"ticket\":\"t1\",\"event\":false}");
        c.online->submitPull("{\"ticket\":\"t1\",\"distance\":150.5,\"award\":35}");
        // All three on disk, in order, before any answer.
        const std::string queued = file(ONLINE_QUEUE_FILE);
        // Steps and pulls share one file, so their order is kept across a restart. A step's line
        // begins with "step ".
        EXPECT_EQ(std::count(queued.begin(), queued.end(), '\n'), 3) << queued;
        EXPECT_EQ(queued.rfind("step ", 0), 0u) << queued;
        // The failed step stays at the head and holds back the two behind it, since they build on
        // the version it will make.
        ASSERT_TRUE(pump(*c.online, [&] { return logged("trying again in 5 s"); }));
    }
    // The next run sends them, each on the version the one before made.
    Client c = make(server.address());
    // Read from disk by the new run. The wait of 5 seconds was not carried over: now_ has not
    // moved, and the queue below is still sent.
    ASSERT_EQ(c.online->queuedEntries(), 3u);
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->queuedEntries() == 0; }));
    const std::vector<std::string> steps = server.steps();
    ASSERT_EQ(steps.size(), 3u);  // the busy try and both steps
    // From the first space on, the base and the body are the same for the busy try and the repeat.
    // The comparison after this one takes the part before the space, the id. A repeated id is what
    // lets a server know a step it has already taken.
    EXPECT_EQ(steps[0].substr(steps[0].find(' ')), steps[1].substr(steps[1].find(' ')));
    EXPECT_EQ(steps[0].substr(0, steps[0].find(' ')), steps[1].substr(0, steps[1].find(' ')))
        << "a step sent again keeps its id";
    // A new career stands on version 0, so the purchase is sent with base=0 and makes version 1.
    // The start of the pull is sent with base=1 and makes 2, and the pull makes 3, which is the
    // number kept in the player's file.
    EXPECT_NE(steps[1].find(" base=0 {\"kind\":\"buy\""), std::string::npos) << steps[1];
    EXPECT_NE(steps[2].find(" base=1 {\"kind\":\"pullStart\""), std::string::npos) << steps[2];
    EXPECT_EQ(server.pulls(),
              std::vector<std::string>{"{\"ticket\":\"t1\",\"distance\":150.5,\"award\":35}"});
    EXPECT_NE(file(ONLINE_PLAYER_FILE).find("career 3\n"), std::string::npos);
    EXPECT_EQ(adopted_.size(), 1u);  // only the new career: nothing went apart
}

// A step the server refuses (another device spent the points) is undone:
// the rest is sent, and then the server's record is taken, once no pull is
// on, with the reason.
TEST_F(OnlineTest, ARefusedStepLetsTheServersRecordInOnceTheQueueIsSentAndSaysWhy) {
    TestServer server;
    Client c = make(server.address());
    registerAs(*c.online, "Ada");
    Value theirs = PlayerRecord::defaultRecord();
    theirs.set("Money", 350);
    // The server is put at version 4 while the client still stands on 0. Of the two changes
    // between, one came from another device and one from this one, so the notice can be checked
    // for telling them apart.
    server.setCareer(
        4, theirs,
        R"({"version":3,"from":"another device","text":"bought Big Yeller","points":-250},)"
        R"({"version":4,"from":"this device","text":"filled up with Diesel","points":-10})");
    // The purchase is refused and leaves the version at 4. The fill is accepted and makes 5.
    server.answerSteps({409, 200});
    pullOn_ = true;  // a pull is on: the record waits for it
    c.online->queueStep("{\"kind\":\"buy\",\"category\":\"Hot Farm\",\"item\":\"Red Eye\"}");
    c.online->queueStep("{\"kind\":\"fill\",\"category\":\"Gas\",\"item\":\"Diesel\"}");
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->queuedEntries() == 0; }));
    // The first look was made while registering, so a second one shows that the client has asked
    // for the record. It is still not adopted, because the adopter says no while pullOn_ is set.
    ASSERT_TRUE(pump(*c.online, [&] { return server.careerLooks() >= 2; }));
    EXPECT_EQ(adopted_.size(), 1u);
    // The client's clock moves only by such lines, so a wait of its own before it tries again can
    // end only if the test moves now_.
    now_ += 2;
    pullOn_ = false;
    ASSERT_TRUE(pump(*c.online, [&] { return adopted_.size() == 2; }));
    // The server's 350 points are taken as they are. The refused purchase is not charged on top of
    // them.
    EXPECT_EQ(adopted_[1].record.get("Money").asNumber(), 350);
    const std::string& notice = adopted_[1].notice;
    // The notice joins the device's own wording of the step with the server's reason in brackets.
    EXPECT_NE(notice.find("Undone on this device: bought Red Eye (Bought on another device: 250 "
                          "points were spent there)"),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("from another device: bought Big Yeller (-250 points)"),
              std::string::npos)
        << notice;
    EXPECT_EQ(notice.find("filled up"), std::string::npos) << "this device's own steps go unsaid";
    // Version 4 from setCareer and one more for the accepted fill.
    EXPECT_NE(file(ONLINE_PLAYER_FILE).find("career 5\n"), std::string::npos);  // after the fill
    EXPECT_TRUE(c.online->dropped().empty());  // a refusal is undone, not dropped
}

TEST_F(OnlineTest, PointsFromElsewhereComeWithTheNextLookAtTheCareer) {
    TestServer server;
    Client c = make(server.address());
    Effects effects;
    NativeSide side(effects, *files_, PromotionSettings{}, dir_ + "/" + NATIVE_RECORD_FILE);
    side.setOnline(c.online.get());
    registerAs(*c.online, "Ada");
    // A career that changed without any step from this device, so there is nothing to refuse and
    // nothing queued.
    Value richer = PlayerRecord::defaultRecord();
    richer.set("Money", 850);
    server.setCareer(
        1, richer,
        R"({"version":1,"from":"the offer wall","text":"points from an offer","points":250})");
    // Kept as a starting count, because registering has already looked at the career.
    const int looks = server.careerLooks();
    // The game heard of an offer's award: the career is looked at soon.
    side.handle("careerRefresh");
    // now_ is not moved here, so the look must come from the request itself and not from a regular
    // interval running out.
    ASSERT_TRUE(pump(*c.online, [&] { return adopted_.size() == 2; }));
    EXPECT_GT(server.careerLooks(), looks);
    EXPECT_EQ(adopted_[1].record.get("Money").asNumber(), 850);
    // Points gained are written with a plus sign, as points spent are with a minus.
    EXPECT_NE(adopted_[1].notice.find("from the offer wall: points from an offer (+250 points)"),
              std::string::npos)
        << adopted_[1].notice;
}

TEST_F(OnlineTest, ACareerFromAnotherDeviceComesWithItsCode) {
    TestServer server;
    Client c = make(server.address());
    Effects effects;
    NativeSide side(effects, *files_, PromotionSettings{}, dir_ + "/" + NATIVE_RECORD_FILE);
    side.setOnline(c.online.get());
    // The first start offers the choice by itself; a wrong code is asked again.
    effects.picks = {1};
    effects.answers = {std::string("WRONG"), std::string("good-code")};
    // Nothing was asked for: the side makes the offer by itself in its first frame without a
    // player.
    side.update();
    ASSERT_TRUE(pump(*c.online, [&] { return c.online->careerLinked(); }));
    // One choice but two prompts: after the wrong code only the code is asked again, not the whole
    // question.
    ASSERT_EQ(effects.choicePrompts.size(), 1u);
    ASSERT_EQ(effects.prompts.size(), 2u);
    EXPECT_NE(effects.prompts[1].find("The code was not taken: the code is not known."),
              std::string::npos)
        << effects.prompts[1];
    // Signing in takes over an existing player. p9 comes from the answer to the code, whereas a
    // registration here would have made p1.
    EXPECT_EQ(c.online->playerId(), "p9");
    ASSERT_EQ(adopted_.size(), 1u);
    EXPECT_NE(adopted_[0].notice.find("The career of Ada from your other device"),
              std::string::npos)
        << adopted_[0].notice;
    side.update();
    EXPECT_EQ(effects.choicePrompts.size(), 1u);  // asked once a run

    // This device can show a code for the next one.
    effects.picks = {1};
    // holdChoices is off, so the boards' panel closes as soon as it is shown and the career's
    // choice follows. The pick set above then asks for a code.
    side.handle("showLeaderboards");
    ASSERT_TRUE(pump(*c.online, [&] {
        return !effects.panels.empty() && effects.panels.back().first == "Play on another device";
    }));
    EXPECT_EQ(effects.panels.back().second[1], "ABCD-EFGH");
}

TEST_F(OnlineTest, OfflineTheLocalBoardsShowAsBefore) {
    std::optional<ServerAddress> address;
    {
        // Started just to learn a port and gone at the end of the block, so the address is well
        // formed but nothing answers there.
        TestServer server;
        address = server.address();
    }
    Client c = make(*address);
    Effects effects;
    NativeSide side(effects, *files_, PromotionSettings{}, dir_ + "/" + NATIVE_RECORD_FILE);
    side.setOnline(c.online.get());
    side.handle("submitDistance 2 99.25");

    // Backing out of the career keeps the boards on the device.
    effects.picks = {std::nullopt};
    side.handle("showLeaderboards");
    // Shown without a frame being pumped: the boards on the device need no answer from the
    // network.
    ASSERT_EQ(effects.panels.size(), 1u);
    // One line per board, so board 2 stands at index 2.
    EXPECT_EQ(effects.panels[0].second[2], "Super Stock: 99.25 ft");

    // A name with no server to take it: the reason, then the local boards.
    effects.picks = {0};
    effects.answers = {std::string("Ada")};
    side.handle("showLeaderboards");
    ASSERT_TRUE(pump(*c.online, [&] { return effects.panels.size() == 2; }));
    // The reason takes the first line and moves the boards down by one, so board 2 is now found at
    // index 3.
    EXPECT_NE(effects.panels[1].second[0].find("The name was not taken"), std::string::npos);
    EXPECT_EQ(effects.panels[1].second[3], "Super Stock: 99.25 ft");
    // Without a player there is no career for the pull to count in, so the answer is empty and not
    // a ticket made by the device.
    EXPECT_EQ(side.handle("pullTicket 2"), "");  // unranked, plays as before
}

}  // namespace
}  // namespace tg
