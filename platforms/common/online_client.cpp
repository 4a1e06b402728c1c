#include "common/online_client.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "data/json.h"
#include "data/value.h"

namespace tg {

namespace {

// What the server answers about a player, a ticket or a board; none for a
// body that is not what the API promises.
bool isToken(const std::string& s) {
    if (s.empty() || s.size() > 512) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F ||
            c == ':')
            return false;
    return true;
}

// An answer's JSON object; none for a body that is not one.
std::optional<Value> answerObject(const std::string& body) {
    std::string error;
    std::optional<Value> v = parseJson(body, error);
    if (!v || !v->isTable()) return std::nullopt;
    return v;
}

std::optional<std::string> stringField(const std::optional<Value>& v, const char* key) {
    const Value* f = v ? v->find(key) : nullptr;
    if (f == nullptr || !f->isString()) return std::nullopt;
    return f->asString();
}

std::optional<double> numberField(const std::optional<Value>& v, const char* key) {
    const Value* f = v ? v->find(key) : nullptr;
    if (f == nullptr || !f->isNumber()) return std::nullopt;
    return f->asNumber();
}

// A seed as the server wrote it: a whole number from 0 to 2^32 - 1 (a
// double holds every one of them exactly).
std::optional<std::uint32_t> seedOf(std::optional<double> n) {
    if (!n || *n < 0 || *n > 4294967295.0 || *n != std::floor(*n)) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

bool isPullId(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<BoardRow> boardRow(const Value& row, bool named) {
    const std::optional<Value> v = row.isTable() ? std::optional<Value>(row) : std::nullopt;
    std::optional<double> rank = numberField(v, "rank");
    std::optional<double> distance = numberField(v, "distance");
    std::optional<std::string> name = stringField(v, "name");
    if (!rank || !distance || *rank < 1 || *rank != std::floor(*rank) || *rank > 1e12) return {};
    if (named && !name) return {};
    BoardRow out;
    out.rank = static_cast<int>(std::min(*rank, 2e9));
    out.name = name.value_or("");
    out.distance = *distance;
    out.stopSeconds = numberField(v, "stopSeconds");
    // Only an id that can name a pull: it goes into a request's path.
    if (std::optional<std::string> pull = stringField(v, "pull"); pull && isPullId(*pull))
        out.pull = *pull;
    return out;
}

bool parseRows(const Value* list, std::vector<BoardRow>& out) {
    if (list == nullptr) return true;  // an older server has no day's ranking
    if (!list->isTable()) return false;
    for (const TableEntry& row : list->entries()) {
        if (!row.key.isNumber) return false;  // an object, not the list
        std::optional<BoardRow> r = boardRow(row.value, true);
        if (!r) return false;
        if (out.size() < 10) out.push_back(*r);
    }
    return true;
}

bool parseYou(const Value* you, std::optional<BoardRow>& out) {
    if (you == nullptr || you->isNil()) return true;
    out = boardRow(*you, false);
    return out.has_value();
}

std::optional<OnlineBoard> parseBoard(const std::string& body, int board) {
    std::optional<Value> v = answerObject(body);
    if (!v) return {};
    const Value* top = v->find("top");
    if (top == nullptr) return {};
    OnlineBoard out;
    out.board = board;
    if (!parseRows(top, out.top) || !parseRows(v->find("today"), out.today) ||
        !parseYou(v->find("you"), out.you) || !parseYou(v->find("youToday"), out.youToday))
        return {};
    out.day = stringField(v, "day").value_or("");
    out.track = seedOf(numberField(v, "track"));
    return out;
}

std::string urlEncoded(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
}

bool refusedForGood(int status) {
    return status >= 400 && status < 500 && status != 429;
}

}  // namespace

std::optional<std::string> readServerSetting(Platform& files, const std::string& directory) {
    const std::string path = directory + "/" + SERVER_SETTING_FILE;
    StoredFile file = files.readStoredFile(path, MAX_SERVER_SETTING_BYTES);
    if (file.state == StoredFile::State::Read) return std::move(file.contents);
    if (file.state != StoredFile::State::Missing)
        files.log("The server setting " + path + " is not read (" + file.why +
                  "); no server is set by it");
    return std::nullopt;
}

std::optional<ServerAddress> chooseServer(const std::string& option,
                                          const std::optional<std::string>& settingFile,
                                          std::string* why) {
    std::string text = option;
    if (text.empty() && settingFile) {
        text = settingFile->substr(0, settingFile->find('\n'));
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    }
    if (text.empty() || text == "off") return std::nullopt;
    return parseServerAddress(text, why);
}

std::string displayNameProblem(const std::string& name) {
    if (name.empty()) return "A name needs at least one character.";
    if (name.size() > MAX_NAME_LENGTH)
        return "A name has at most " + std::to_string(MAX_NAME_LENGTH) + " characters.";
    bool onlySpaces = true;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' || c == '.';
        if (!ok) return "A name may have only letters, digits, spaces and the marks - _ and .";
        if (c != ' ') onlySpaces = false;
    }
    if (onlySpaces) return "A name cannot be only spaces.";
    return "";
}

std::optional<std::string> challengeIdFrom(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r')) t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    const std::string key = "challenge=";
    const std::size_t at = t.find(key);
    if (at != std::string::npos) {
        if (at > 0 && t[at - 1] != '?' && t[at - 1] != '&') return std::nullopt;
        t = t.substr(at + key.size());
        t = t.substr(0, t.find_first_of("&#"));
    }
    if (!isPullId(t)) return std::nullopt;
    return t;
}

double retryDelaySeconds(int failures) {
    double d = FIRST_RETRY_SECONDS;
    for (int i = 1; i < failures && d < LONGEST_RETRY_SECONDS; ++i) d *= 2;
    return std::min(d, LONGEST_RETRY_SECONDS);
}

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
      queueFile_(path(ONLINE_QUEUE_FILE), MAX_QUEUE_FILE_BYTES, "file of pulls waiting to be sent"),
      clock_(std::move(clockSeconds)),
      log_(std::move(log)) {}

void OnlineClient::start() {
    loadIdentity();
    loadQueue();
    kick();
}

// --- identity ---------------------------------------------------------------------

void OnlineClient::loadIdentity() {
    const StoredFile file = identityFile_.read(storage_.files);
    if (file.state != StoredFile::State::Read) return;
    std::istringstream in(file.contents);
    std::string line, server, player, token, name;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "server") server = value;
        if (key == "player") player = value;
        if (key == "token") token = value;
        if (key == "name") name = value;
    }
    // An identity belongs to the server that made it.
    if (server != address_.text()) {
        if (!server.empty())
            log_("The online player in " + path(ONLINE_PLAYER_FILE) + " belongs to " + server +
                 ", not " + address_.text() + "; a name is asked for again");
        return;
    }
    if (!isToken(player) || !isToken(token)) {
        log_("The online player file " + path(ONLINE_PLAYER_FILE) +
             " is unreadable; it is kept aside, and a name is asked for again");
        identityFile_.damaged();
        return;
    }
    player_ = player;
    token_ = token;
    name_ = name;
}

void OnlineClient::saveIdentity() {
    const std::string text = "server " + address_.text() + "\nplayer " + player_ + "\ntoken " +
                             token_ + "\nname " + name_ + "\n";
    std::string error;
    if (!identityFile_.write(storage_.files, text, &error))
        log_("Could not keep the online player (" + error +
             "); this run is ranked, the next asks for a name again");
}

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
    registering_ = true;
    HttpRequest r{"POST", "/v1/players", "{\"name\":" + jsonString(name) + "}", ""};
    transport_.send(r, [this, name, done](const HttpReply& reply) {
        registering_ = false;
        if (reply.status != 201) {
            done(replyReason(reply), reply.status == 400);
            return;
        }
        const std::optional<Value> v = answerObject(reply.body);
        std::optional<std::string> player = stringField(v, "player");
        std::optional<std::string> token = stringField(v, "token");
        if (!player || !token || !isToken(*player) || !isToken(*token)) {
            done("the server's answer was not understood", false);
            return;
        }
        player_ = *player;
        token_ = *token;
        name_ = name;
        ticket_.reset();
        ticketFailures_ = 0;
        ticketRetryAt_ = 0;
        saveIdentity();
        log_("Registered on " + address_.text() + " as " + name);
        done("", false);
        kick();
    });
}

// --- tickets ----------------------------------------------------------------------

bool OnlineClient::holdsTicket() const {
    return ticket_ && ticket_->expires - clock_() > TICKET_MARGIN_SECONDS;
}

std::string OnlineClient::takeTicket(int board) {
    if (board < 0 || board >= BOARD_COUNT) return "";
    if (!holdsTicket()) {
        ticket_.reset();
        kick();
        return "";
    }
    const std::string answer =
        ticket_->text + " " + std::to_string(ticket_->seeds[static_cast<std::size_t>(board)]);
    ticket_.reset();
    kick();
    return answer;
}

std::optional<std::uint32_t> OnlineClient::todaysTrack(int board) const {
    if (board < 0 || board >= BOARD_COUNT) return std::nullopt;
    if (ticket_ && static_cast<std::size_t>(board) < ticket_->seeds.size())
        return ticket_->seeds[static_cast<std::size_t>(board)];
    return boardTracks_[board];
}

void OnlineClient::requestTicket() {
    ticketAsked_ = true;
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
                            for (std::size_t b = 1; b <= list->length(); ++b) {
                                const Value& n = list->get(static_cast<double>(b));
                                if (std::optional<std::uint32_t> seed =
                                        seedOf(n.isNumber() ? std::optional<double>(n.asNumber())
                                                            : std::nullopt))
                                    seeds.push_back(*seed);
                            }
                        }
                        const bool seeded = seeds.size() == static_cast<std::size_t>(BOARD_COUNT);
                        if (reply.status == 201 && t && isToken(*t) && seeded && expires) {
                            // Counted on this machine's clock from now, so a clock
                            // that is wrong cannot make every ticket look stale.
                            const double now = clock_();
                            double life = *expires - now;
                            if (life <= 0 || life > TICKET_LIFETIME_SECONDS)
                                life = TICKET_LIFETIME_SECONDS;
                            ticket_ = Ticket{*t, seeds, now + life};
                            // Known still when the ticket is spent.
                            for (int b = 0; b < BOARD_COUNT; ++b)
                                boardTracks_[b] = seeds[static_cast<std::size_t>(b)];
                            ticketFailures_ = 0;
                            return;
                        }
                        ++ticketFailures_;
                        const double wait = retryDelaySeconds(ticketFailures_);
                        ticketRetryAt_ = clock_() + wait;
                        // Said once per run of failures, not every retry.
                        if (ticketFailures_ == 1)
                            log_("No pull ticket from " + address_.text() + " (" +
                                 replyReason(reply) + "); pulls are not ranked until one comes");
                    });
}

// --- the queue --------------------------------------------------------------------

void OnlineClient::loadQueue() {
    const StoredFile file = queueFile_.read(storage_.files);
    if (file.state != StoredFile::State::Read) return;
    std::istringstream in(file.contents);
    std::string line;
    bool damaged = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line.size() > MAX_SUBMISSION_BYTES || line.front() != '{') {
            log_("Dropped an unreadable line of " + path(ONLINE_QUEUE_FILE));
            damaged = true;
            continue;
        }
        queue_.push_back(Queued{nextId_++, line});
    }
    while (queue_.size() > MAX_QUEUED_PULLS) {
        queue_.pop_front();
        damaged = true;
    }
    // The next write holds only what was read: the rest is kept aside first.
    if (damaged) queueFile_.damaged();
    if (!queue_.empty())
        log_(std::to_string(queue_.size()) + " ranked pull(s) from an earlier run wait to be sent");
}

void OnlineClient::saveQueue() {
    std::string text;
    for (const Queued& q : queue_) text += q.json + "\n";
    std::string error;
    if (!queueFile_.write(storage_.files, text, &error))
        log_("Could not keep the pulls waiting to be sent (" + error +
             "); they are sent from memory while the game runs");
}

void OnlineClient::submitPull(const std::string& json) {
    if (json.empty() || json.find('\n') != std::string::npos ||
        json.find('\r') != std::string::npos || json.front() != '{') {
        log_("Ignored a ranked pull that is not one line of JSON");
        return;
    }
    if (json.size() > MAX_SUBMISSION_BYTES) {
        log_("Dropped a ranked pull of " + std::to_string(json.size()) +
             " bytes: the server takes at most " + std::to_string(MAX_SUBMISSION_BYTES));
        return;
    }
    queue_.push_back(Queued{nextId_++, json});
    while (queue_.size() > MAX_QUEUED_PULLS) {
        auto oldest = std::find_if(queue_.begin(), queue_.end(),
                                   [&](const Queued& q) { return !sending_ || q.id != *sending_; });
        log_("Dropped the oldest ranked pull waiting to be sent: more than " +
             std::to_string(MAX_QUEUED_PULLS) + " wait");
        queue_.erase(oldest);
    }
    saveQueue();
    // A new pull is worth a try at once, even while backing off.
    sendRetryAt_ = 0;
    kick();
}

void OnlineClient::dropQueued(std::uint64_t id) {
    auto it =
        std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.id == id; });
    if (it == queue_.end()) return;
    queue_.erase(it);
    saveQueue();
}

void OnlineClient::sendHead() {
    const Queued head = queue_.front();
    sending_ = head.id;
    transport_.send(
        HttpRequest{"POST", "/v1/pulls", head.json, authorization()},
        [this, id = head.id](const HttpReply& reply) {
            sending_.reset();
            if (reply.status >= 200 && reply.status < 300) {
                sendFailures_ = 0;
                const std::optional<Value> v = answerObject(reply.body);
                std::optional<double> rank = numberField(v, "rank");
                std::optional<double> board = numberField(v, "board");
                const Value* beat = v ? v->find("beat") : nullptr;
                char text[96];
                std::snprintf(text, sizeof text,
                              "A ranked pull was accepted: board %.0f, rank %.0f",
                              board.value_or(-1), rank.value_or(0));
                log_(std::string(text) + (beat != nullptr && beat->isBool() && beat->asBool()
                                              ? "; it beat the pull it raced"
                                              : ""));
                dropQueued(id);
            } else if (refusedForGood(reply.status)) {
                // Sending it again gets the same answer.
                sendFailures_ = 0;
                log_("The server refused a ranked pull (" + std::to_string(reply.status) +
                     "): " + replyReason(reply) + "; it is dropped");
                dropQueued(id);
            } else {
                ++sendFailures_;
                const double wait = retryDelaySeconds(sendFailures_);
                sendRetryAt_ = clock_() + wait;
                char text[64];
                std::snprintf(text, sizeof text, "; trying again in %.0f s", wait);
                log_("Could not send a ranked pull (" + replyReason(reply) + ")" + text);
            }
            kick();
        });
}

// --- boards -----------------------------------------------------------------------

void OnlineClient::fetchBoards(
    std::function<void(const std::vector<OnlineBoard>&, const std::string&)> done) {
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
        if (hasPlayer()) p += "?player=" + urlEncoded(player_);
        // The boards are public: the token stays at home.
        transport_.send(HttpRequest{"GET", p, "", ""}, [this, gather,
                                                        board](const HttpReply& reply) {
            std::optional<OnlineBoard> b;
            if (reply.status == 200) b = parseBoard(reply.body, board);
            if (b && b->track) boardTracks_[board] = b->track;
            if (b)
                gather->boards.push_back(*b);
            else if (gather->error.empty())
                gather->error = reply.status == 200 ? "the server's answer was not understood"
                                                    : replyReason(reply);
            if (--gather->left > 0) return;
            std::sort(gather->boards.begin(), gather->boards.end(),
                      [](const OnlineBoard& a, const OnlineBoard& b) { return a.board < b.board; });
            if (!gather->error.empty()) gather->boards.clear();
            gather->done(gather->boards, gather->error);
        });
    }
}

void OnlineClient::fetchPull(const std::string& id,
                             std::function<void(const std::string&, const std::string&)> done) {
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
    transport_.poll();
    kick();
}

void OnlineClient::kick() {
    if (!hasPlayer()) return;
    const double now = clock_();
    if (ticket_ && !holdsTicket()) ticket_.reset();  // too little time left for a pull
    if (!ticket_ && !ticketAsked_ && now >= ticketRetryAt_) requestTicket();
    if (!queue_.empty() && !sending_ && now >= sendRetryAt_) sendHead();
}

}  // namespace tg
