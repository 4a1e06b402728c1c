/*
 * Connects this device to one pull server: it registers or signs in a player, holds a ticket ready
 * for the next pull, and fetches boards and single pulls. start() loads the kept files, and from
 * then on update() runs the transport and calls kick(), which decides from the shared state what
 * to ask for next. Replies come back through callbacks that change that state, and many of them
 * hold `this`, so the client must outlive its requests. Nothing is sent for a career until it is
 * linked, and a change of identity drops the ticket and retry times of the one before. The free
 * functions at the top turn settings, links and replies into checked values or a reason in words.
 */
#include "common/online_client.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>

#include "common/online_answers.h"
#include "data/json.h"
#include "data/value.h"

namespace tg {

namespace {

// A seed as the server wrote it: a whole number from 0 to 2^32 - 1 (a
// double holds every one of them exactly).
std::optional<std::uint32_t> seedOf(std::optional<double> n) {
    // The range is checked before the cast, because converting a double that does not fit is
    // undefined in C++. A NaN passes the first two comparisons but is unequal to its own floor, so
    // it gives none as well.
    if (!n || *n < 0 || *n > 4294967295.0 || *n != std::floor(*n)) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

// Works byte by byte, so a letter of two UTF-8 bytes becomes two escapes; "a b&c" becomes
// "a%20b%26c".
std::string urlEncoded(const std::string& text) {
    std::string out;
    for (char c : text) {
        // isalnum() is undefined for negative values, which a plain char above 0x7F can have.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            // Room for the percent sign, two hex digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
}

}  // namespace

// A missing file is the ordinary case and passes silently. Any other failure to read is logged
// with its reason, and the caller gets none either way.
std::optional<std::string> readServerSetting(Platform& files, const std::string& directory) {
    const std::string path = directory + "/" + SERVER_SETTING_FILE;
    StoredFile file = files.storage().readStoredFile(path, MAX_SERVER_SETTING_BYTES);
    if (file.state == StoredFile::State::Read) return std::move(file.contents);
    if (file.state != StoredFile::State::Missing)
        files.host().log("The server setting " + path + " is not read (" + file.why +
                         "); no server is set by it");
    return std::nullopt;
}

// The option wins, and the setting file counts only when the option is empty. So the option "off"
// plays without a server even where the file names one.
std::optional<ServerAddress> chooseServer(const std::string& option,
                                          const std::optional<std::string>& settingFile,
                                          std::string* why) {
    std::string text = option;
    if (text.empty() && settingFile) {
        // Only the first line counts; without a line break find() gives npos and substr() takes
        // the whole text. " host \r\nnotes" comes out as "host".
        text = settingFile->substr(0, settingFile->find('\n'));
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    }
    // `why` is left untouched here, since having no server is a choice and not a mistake; only
    // parsing an address is given `why` to fill.
    if (text.empty() || text == "off") return std::nullopt;
    return parseServerAddress(text, why);
}

// Takes a whole link, just its query, or a bare id: "page?challenge=ID&x=1#top" and " ID\n" both
// come down to "ID", which must then pass isPullId().
std::optional<std::string> challengeIdFrom(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r')) t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    const std::string key = "challenge=";
    const std::size_t at = t.find(key);
    if (at != std::string::npos) {
        // The key must start the text or follow '?' or '&', so that the tail of a longer key, as
        // in "mychallenge=ID", is not taken for it.
        if (at > 0 && t[at - 1] != '?' && t[at - 1] != '&') return std::nullopt;
        t = t.substr(at + key.size());
        t = t.substr(0, t.find_first_of("&#"));
    }
    if (!isPullId(t)) return std::nullopt;
    return t;
}

// The first failure waits FIRST_RETRY_SECONDS and each further one doubles it: after 3 failures
// the loop has run twice, for four times the first wait. The loop stops once the cap is reached,
// so a long run of failures cannot make the number grow without end.
double retryDelaySeconds(int failures) {
    double d = FIRST_RETRY_SECONDS;
    for (int i = 1; i < failures && d < LONGEST_RETRY_SECONDS; ++i) d *= 2;
    return std::min(d, LONGEST_RETRY_SECONDS);
}

// Status 0 means that no HTTP answer came, so the transport's own error is used. Otherwise the
// body's "error" text is preferred; a 503 with a body that is not JSON gives "the server answered
// 503".
std::string replyReason(const HttpReply& reply) {
    if (reply.status == 0) return reply.error.empty() ? "the server did not answer" : reply.error;
    if (std::optional<std::string> e = stringField(answerObject(reply.body), "error")) return *e;
    return "the server answered " + std::to_string(reply.status);
}

OnlineClient::OnlineClient(ServerAddress address, HttpTransport& transport, OnlineStorage storage,
                           std::function<double()> clockSeconds,
                           std::function<void(const std::string&)> log)
    : address_(std::move(address)),
      transport_(transport),
      storage_(std::move(storage)),
      identityFile_(path(ONLINE_PLAYER_FILE), MAX_PLAYER_FILE_BYTES, "online player file",
                    KeptFile::Access::Private),
      queueFile_(path(ONLINE_QUEUE_FILE), MAX_QUEUE_FILE_BYTES,
                 "file of steps and pulls waiting to be sent"),
      droppedFile_(path(ONLINE_DROPPED_FILE), MAX_DROPPED_FILE_BYTES,
                   "file of what the server did not count"),
      clock_(std::move(clockSeconds)),
      log_(std::move(log)) {}

// The identity and the queue must be loaded before kick(), which does nothing without a player and
// would take a queue not yet loaded for an empty one.
void OnlineClient::start() {
    loadIdentity();
    loadQueue();
    loadDropped();
    kick();
}

// --- identity ---------------------------------------------------------------------

void OnlineClient::loadIdentity() {
    const StoredFile file = identityFile_.read(storage_.files);
    if (file.state != StoredFile::State::Read) return;
    std::istringstream in(file.contents);
    std::string line, server, player, token, name, device, career;
    // Each line is a key, one space and the value. The value runs to the end of the line, so a
    // name may hold blanks: "name Old Red" gives "Old Red". Unknown keys are passed over, and a
    // repeated key keeps its last value.
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "server") server = value;
        if (key == "player") player = value;
        if (key == "token") token = value;
        if (key == "name") name = value;
        if (key == "device") device = value;
        if (key == "career") career = value;
    }
    // An identity belongs to the server that made it.
    if (server != address_.text()) {
        if (!server.empty())
            log_("The online player in " + path(ONLINE_PLAYER_FILE) + " belongs to " + server +
                 ", not " + address_.text() + "; a name is asked for again");
        return;
    }
    // Checked before any member is set, so a damaged file leaves the client without a player and
    // not with half of one.
    if (!isToken(player) || !isToken(token)) {
        log_("The online player file " + path(ONLINE_PLAYER_FILE) +
             " is unreadable; it is kept aside, and a name is asked for again");
        identityFile_.damaged();
        return;
    }
    player_ = player;
    token_ = token;
    name_ = name;
    device_ = device;
    // The version of the server's career the save stands on; none for a
    // player from before careers, whose career is taken from the server first.
    char* end = nullptr;
    const long long version = std::strtoll(career.c_str(), &end, 10);
    // The whole value must be a number: "12x" stops at the x and is refused. The test for empty is
    // needed because strtoll() would read an empty value as 0, which is a valid version.
    if (!career.empty() && *end == '\0' && version >= 0) synced_ = version;
}

void OnlineClient::saveIdentity() {
    std::string text = "server " + address_.text() + "\nplayer " + player_ + "\ntoken " + token_ +
                       "\nname " + name_ + "\n";
    // These two lines are written only when there is something to say; loadIdentity() reads a
    // missing line as none.
    if (!device_.empty()) text += "device " + device_ + "\n";
    if (synced_) text += "career " + std::to_string(*synced_) + "\n";
    std::string error;
    if (!identityFile_.write(storage_.files, text, &error))
        log_("Could not keep the online player (" + error +
             "); this run is ranked, the next asks for a name again");
}

// Takes over the identity in a server's answer, for a new player and for a sign-in alike. False
// means that nothing was changed: the player and token are checked before the first member is set.
bool OnlineClient::takeIdentity(const std::string& body, const std::string& fallbackName) {
    const std::optional<Value> v = answerObject(body);
    std::optional<std::string> player = stringField(v, "player");
    std::optional<std::string> token = stringField(v, "token");
    if (!player || !token || !isToken(*player) || !isToken(*token)) return false;
    player_ = *player;
    token_ = *token;
    name_ = stringField(v, "name").value_or(fallbackName);
    device_ = stringField(v, "device").value_or("");
    // A device id that is missing or malformed does not spoil the sign-in; it is only left out.
    if (!isToken(device_)) device_.clear();
    // The career is taken from the server next, before anything is sent.
    synced_.reset();
    stale_ = false;
    undone_.clear();
    signedOut_ = false;
    // The ticket was given to the player before. With the failures and the retry times back at
    // zero, the new player does not wait out the old one's delays.
    ticket_.reset();
    ticketFailures_ = 0;
    ticketRetryAt_ = 0;
    refreshFailures_ = 0;
    nextRefresh_ = 0;
    // Saved while `synced_` is empty, so no career line is written. If the game ends before the
    // career arrives, the next start still finds it unlinked and takes it from the server first.
    saveIdentity();
    return true;
}

// Clears the identity in memory only; the file, the queue and any ticket are not touched here.
void OnlineClient::forgetIdentity() {
    player_.clear();
    token_.clear();
    name_.clear();
    device_.clear();
    synced_.reset();
}

// `done` hears an empty text on success, else the problem and whether another name could help. It
// is called at once for a name refused here or while another request runs, otherwise when the
// reply comes.
void OnlineClient::registerPlayer(const std::string& name,
                                  std::function<void(const std::string&, bool)> done) {
    const std::string problem = displayNameProblem(name);
    if (!problem.empty()) {
        done(problem, true);
        return;
    }
    if (registering_) {
        done("A name is being registered already.", false);
        return;
    }
    // Shared with signIn(), so that two answers cannot both replace the identity. The reply clears
    // it before anything else, which frees it on every way out.
    registering_ = true;
    HttpRequest r{"POST", "/v1/players", "{\"name\":" + jsonString(name) + "}", ""};
    transport_.send(r, [this, name, done](const HttpReply& reply) {
        registering_ = false;
        if (reply.status != 201) {
            // 409: another player has the name.
            done(replyReason(reply), reply.status == 400 || reply.status == 409);
            return;
        }
        if (!takeIdentity(reply.body, name)) {
            done("the server's answer was not understood", false);
            return;
        }
        // Made after takeIdentity(), as `name_` is then the name the server gave, which may differ
        // from the one typed.
        linkNotice_ =
            "A new online career begins: " + name_ +
            " starts from 600 points and no tractor, as every career does. The server keeps "
            "it, so it can be played on other devices too.";
        log_("Registered on " + address_.text() + " as " + name_);
        done("", false);
        kick();
    });
}

void OnlineClient::signIn(const std::string& code,
                          std::function<void(const std::string&, bool)> done) {
    if (registering_) {
        done("A sign-in is under way already.", false);
        return;
    }
    registering_ = true;
    HttpRequest r{"POST", "/v1/signin", "{\"code\":" + jsonString(code) + "}", ""};
    transport_.send(r, [this, done](const HttpReply& reply) {
        registering_ = false;
        if (reply.status != 201) {
            // True, for asking again, only on a 400; with other failures a different code is not
            // what is missing.
            done(replyReason(reply), reply.status == 400);
            return;
        }
        // Whatever waited to be sent belonged to the record this device
        // played, which the career from the other device replaces.
        if (!queue_.empty()) {
            log_(std::to_string(queue_.size()) +
                 " entries waiting to be sent are not sent: the device now plays the career "
                 "of the other device");
            queue_.clear();
            queuedBytes_ = 0;
            saveQueue();
        }
        // No name to fall back on: this device does not know what the other career is called, so
        // an answer without one leaves it empty.
        if (!takeIdentity(reply.body, "")) {
            done("the server's answer was not understood", false);
            return;
        }
        linkNotice_ = "The career of " + name_ + " from your other device is on this device now.";
        log_("Signed in on " + address_.text() + " as " + name_);
        done("", false);
        kick();
    });
}

// `done` hears the code and an empty text, or an empty code and the reason. It does not touch the
// client's state, so a code may be asked for again at any time.
void OnlineClient::requestSigninCode(
    std::function<void(const std::string&, const std::string&)> done) {
    if (!hasPlayer()) {
        done("", "there is no online career on this device");
        return;
    }
    transport_.send(HttpRequest{"POST", "/v1/signin-codes", "{}", authorization()},
                    [done](const HttpReply& reply) {
                        const std::optional<std::string> code =
                            stringField(answerObject(reply.body), "code");
                        // A 201 without a usable code counts as a failure too; the length is
                        // bounded because the code is meant to be shown to and typed by a player.
                        if (reply.status != 201 || !code || code->size() > 32) {
                            done("", replyReason(reply));
                            return;
                        }
                        done(*code, "");
                    });
}

// --- tickets ----------------------------------------------------------------------

bool OnlineClient::holdsTicket() const {
    // A ticket with exactly the margin left no longer counts as held.
    return ticket_ && ticket_->expires - clock_() > TICKET_MARGIN_SECONDS;
}

// Gives the ticket's text, a blank and the seed for `board`. The server's ticket is used when one
// is held, a device ticket when not, and "" comes back for a board out of range or when a device
// ticket is needed without a linked career.
std::string OnlineClient::takeTicket(int board, bool deviceOnly) {
    if (board < 0 || board >= BOARD_COUNT) return "";
    if (deviceOnly || !holdsTicket()) {
        // With `deviceOnly` a server ticket in hand is kept for a later pull. Otherwise what is
        // left is too old, so it is dropped and a new one asked for, without this pull waiting for
        // it.
        if (!deviceOnly) {
            ticket_.reset();
            kick();
        }
        if (!careerLinked()) return "";
        // No ticket of the server's at hand (offline, or just taken): the
        // pull is seeded by the device, so the server can run it again for
        // the career, though not for a board.
        std::random_device random;
        // Two draws of eight hex digits make 16 characters and the closing zero. The seed is a
        // third draw, so it cannot be read off the id.
        char id[32];
        std::snprintf(id, sizeof id, "%08x%08x", random(), random());
        return std::string(DEVICE_TICKET_PREFIX) + id + " " +
               std::to_string(static_cast<std::uint32_t>(random()));
    }
    // Built before the reset below, which destroys the text and the seeds.
    const std::string answer =
        ticket_->text + " " + std::to_string(ticket_->seeds[static_cast<std::size_t>(board)]);
    // A ticket is good for one pull. Asking for the next at once gives it time to arrive before
    // the player pulls again.
    ticket_.reset();
    kick();
    return answer;
}

std::optional<std::uint32_t> OnlineClient::todaysTrack(int board) const {
    if (board < 0 || board >= BOARD_COUNT) return std::nullopt;
    // The ticket in hand comes first, as its seed is the one the next pull would run on. Without
    // it, the track last learnt from a ticket or a fetched board serves, or none.
    if (ticket_) return ticket_->seeds[static_cast<std::size_t>(board)];
    return boardTracks_[board];
}

void OnlineClient::requestTicket() {
    ticketAsked_ = true;
    // Copied so that the reply can tell whether the identity changed while the request was under
    // way; a ticket for the former player must not be kept for the new one.
    const std::string player = player_;
    transport_.send(HttpRequest{"POST", "/v1/tickets", "{}", authorization()},
                    [this, player](const HttpReply& reply) {
                        ticketAsked_ = false;
                        if (player != player_) return;  // asked for another identity
                        const std::optional<Value> v = answerObject(reply.body);
                        std::optional<std::string> t = stringField(v, "ticket");
                        std::optional<double> expires = numberField(v, "expires");
                        // The day's track of every board, so the ticket fits any pull.
                        std::vector<std::uint32_t> seeds;
                        const Value* list = v ? v->find("seeds") : nullptr;
                        if (list != nullptr && list->isTable() &&
                            list->length() == static_cast<std::size_t>(BOARD_COUNT)) {
                            // The list counts from 1 and the boards from 0, so entry 1 is the seed
                            // of board 0.
                            for (std::size_t b = 1; b <= list->length(); ++b) {
                                const Value& n = list->get(static_cast<double>(b));
                                if (std::optional<std::uint32_t> seed =
                                        seedOf(n.isNumber() ? std::optional<double>(n.asNumber())
                                                            : std::nullopt))
                                    seeds.push_back(*seed);
                            }
                        }
                        // An entry that is no seed is skipped above and leaves the list short, so
                        // the whole ticket is refused; otherwise the seeds after it would belong
                        // to the wrong boards.
                        const bool seeded = seeds.size() == static_cast<std::size_t>(BOARD_COUNT);
                        if (reply.status == 201 && t && isToken(*t) && seeded && expires) {
                            // Counted on this machine's clock from now, so a clock
                            // that is wrong cannot make every ticket look stale.
                            const double now = clock_();
                            double life = *expires - now;
                            // With `expires` at 1000 and this clock at 5000 the life would be
                            // -4000, so the full lifetime is used; a life longer than the full one
                            // is cut to it.
                            if (life <= 0 || life > TICKET_LIFETIME_SECONDS)
                                life = TICKET_LIFETIME_SECONDS;
                            ticket_ = Ticket{*t, seeds, now + life};
                            // Known still when the ticket is spent.
                            for (int b = 0; b < BOARD_COUNT; ++b)
                                boardTracks_[b] = seeds[static_cast<std::size_t>(b)];
                            ticketFailures_ = 0;
                            return;
                        }
                        // Reached by a 201 with a malformed body as well as by a refusal. kick()
                        // asks again only once `ticketRetryAt_` has passed.
                        ++ticketFailures_;
                        const double wait = retryDelaySeconds(ticketFailures_);
                        ticketRetryAt_ = clock_() + wait;
                        // Said once per run of failures, not every retry.
                        if (ticketFailures_ == 1)
                            log_("No pull ticket from " + address_.text() + " (" +
                                 replyReason(reply) + "); pulls are not ranked until one comes");
                    });
}

// --- boards -----------------------------------------------------------------------

void OnlineClient::fetchBoards(
    std::function<void(const std::vector<OnlineBoard>&, const std::string&)> done) {
    // Shared by the callbacks of all the requests, which may be answered in any order. The one
    // that brings `left` to zero calls `done`, so it is heard once.
    struct Gather {
        std::vector<OnlineBoard> boards;
        std::string error;
        int left = BOARD_COUNT;
        std::function<void(const std::vector<OnlineBoard>&, const std::string&)> done;
    };
    auto gather = std::make_shared<Gather>();
    gather->done = std::move(done);
    for (int board = 0; board < BOARD_COUNT; ++board) {
        std::string p = "/v1/boards/" + std::to_string(board);
        // Encoded because a valid token may still hold characters such as '&' or '#', which would
        // end the value early.
        if (hasPlayer()) p += "?player=" + urlEncoded(player_);
        // The boards are public: the token stays at home.
        transport_.send(HttpRequest{"GET", p, "", ""}, [this, gather,
                                                        board](const HttpReply& reply) {
            std::optional<OnlineBoard> b;
            if (reply.status == 200) b = parseBoardJson(reply.body, board);
            // Kept even if another board fails and the fetch as a whole is reported as an error.
            if (b && b->track) boardTracks_[board] = b->track;
            if (b)
                gather->boards.push_back(*b);
            else if (gather->error.empty())
                gather->error = reply.status == 200 ? "the server's answer was not understood"
                                                    : replyReason(reply);
            if (--gather->left > 0) return;
            std::sort(gather->boards.begin(), gather->boards.end(),
                      [](const OnlineBoard& a, const OnlineBoard& b) { return a.board < b.board; });
            // All boards or none: one failure empties the list, and the first reason met is the
            // one reported.
            if (!gather->error.empty()) gather->boards.clear();
            gather->done(gather->boards, gather->error);
        });
    }
}

void OnlineClient::fetchPull(const std::string& id,
                             std::function<void(const std::string&, const std::string&)> done) {
    // The id goes into the path below without being encoded, so it must be checked before the
    // request is built.
    if (!isPullId(id)) {
        done("", "that is not a pull's id");
        return;
    }
    // Board pulls are public: the token stays at home.
    transport_.send(HttpRequest{"GET", "/v1/pulls/" + id, "", ""}, [done](const HttpReply& reply) {
        if (reply.status != 200) {
            done("", replyReason(reply));
            return;
        }
        // Handed to the game as one line of a message.
        if (!answerObject(reply.body) || reply.body.find_first_of("\r\n") != std::string::npos) {
            done("", "the server's answer was not understood");
            return;
        }
        done(reply.body, "");
    });
}

// --- the frame --------------------------------------------------------------------

void OnlineClient::update() {
    // Polled first, so that what the replies change is acted on by kick() in the same frame.
    transport_.poll();
    kick();
}

// Sends whatever is due and not already under way. The flags and retry times guard each request,
// so it can be called every frame and after any change of state.
void OnlineClient::kick() {
    // `signedOut_` stops all of this until takeIdentity() clears it.
    if (!hasPlayer() || signedOut_) return;
    const double now = clock_();
    // The career comes first: nothing is sent for a record the server has
    // not been asked about, and a pull is ranked only on a linked career.
    if (!careerLinked()) {
        // Without `adopt_` there is nothing to hand the server's career to, so it is not asked
        // for, and tickets and sending wait as well.
        if (!refreshing_ && adopt_ && now >= nextRefresh_) refresh();
        return;
    }
    if (ticket_ && !holdsTicket()) ticket_.reset();  // too little time left for a pull
    // Comes after the line that drops a stale ticket, so its replacement is asked for in the same
    // call.
    if (!ticket_ && !ticketAsked_ && now >= ticketRetryAt_) requestTicket();
    if (!queue_.empty() && !sending_ && now >= sendRetryAt_) sendHead();
    // A refresh waits until the queue is empty and nothing is being sent, so that it does not
    // overtake steps and pulls the server has yet to hear of.
    if (queue_.empty() && !sending_ && !refreshing_ && now >= nextRefresh_) refresh();
}

}  // namespace tg
