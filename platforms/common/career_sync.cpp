// The online career's queue: every step the game took and every finished
// pull, on disk in order, sent one at a time; and the server's record taken
// as the device's when the two went apart, once nothing waits to be sent.
#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

#include "common/online_answers.h"
#include "common/online_client.h"
#include "data/career_action.h"
#include "data/player_record.h"

namespace tg {

namespace {

inline constexpr const char* STEP_LINE = "step ";  // "step ID JSON"; a pull is its JSON alone

// Status 429 is left out because it asks the client to slow down, so the entry is worth sending
// again. sendHead() handles 401, and 409 with a record, before it asks here.
bool refusedForGood(int status) {
    return status >= 400 && status < 500 && status != 429;
}

// The queue file holds one entry per line, so a line break inside the JSON would split it on
// reading. Only the opening brace is checked, not whether the rest parses.
bool oneJsonLine(const std::string& json) {
    return !json.empty() && json.front() == '{' && json.find('\n') == std::string::npos &&
           json.find('\r') == std::string::npos;
}

// What the player is told an entry was: "bought Race Cam", "a pull of 151.2 ft".
std::string describeEntry(const std::string& json, bool pull) {
    if (pull) {
        const std::optional<Value> v = answerObject(json);
        char text[96];
        std::snprintf(text, sizeof text, "a pull of %.1f ft paying %.0f points",
                      numberField(v, "distance").value_or(0), numberField(v, "award").value_or(0));
        return text;
    }
    CareerAction action;
    std::string error;
    return decodeCareerAction(json, action, error) ? describeCareerAction(action)
                                                   : std::string("a step");
}

}  // namespace

// --- the queue on disk ---------------------------------------------------------------

void OnlineClient::loadQueue() {
    // Nothing is queued unless the file was really read.
    const StoredFile file = queueFile_.read(storage_.files);
    if (file.state != StoredFile::State::Read) return;
    std::istringstream in(file.contents);
    std::string line;
    bool damaged = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Queued q;
        if (line.rfind(STEP_LINE, 0) == 0) {
            const std::size_t space = line.find(' ', std::string(STEP_LINE).size());
            if (space != std::string::npos) {
                // 5 is the length of STEP_LINE. From "step ab12 {...}" the entry is "ab12" and the
                // JSON starts after the second space; with no second space both stay empty and the
                // line is rejected below.
                q.entry = line.substr(5, space - 5);
                q.json = line.substr(space + 1);
            }
        } else {
            q.json = line;
        }
        if (!oneJsonLine(q.json) || q.json.size() > MAX_SUBMISSION_BYTES ||
            (!q.isPull() && !isToken(q.entry))) {
            log_("Dropped an unreadable line of " + path(ONLINE_QUEUE_FILE));
            damaged = true;
            continue;
        }
        // Ids are handed out afresh in each run and are not stored; they only match a reply to its
        // entry in memory.
        q.id = nextId_++;
        queuedBytes_ += line.size() + 1;
        queue_.push_back(std::move(q));
    }
    // The next write holds only what was read: the rest is kept aside first.
    if (damaged) queueFile_.damaged();
    if (!queue_.empty())
        log_(std::to_string(queue_.size()) +
             " career step(s) and pull(s) from an earlier run wait to be sent");
}

// Rewrites the whole file from memory in the form loadQueue() reads. A failed write leaves queue_
// as it is, so sending goes on, but those changes would not survive a restart.
void OnlineClient::saveQueue() {
    std::string text;
    for (const Queued& q : queue_)
        text +=
            (q.isPull() ? std::string() : std::string(STEP_LINE) + q.entry + " ") + q.json + "\n";
    std::string error;
    if (!queueFile_.write(storage_.files, text, &error))
        log_("Could not keep what waits to be sent (" + error +
             "); it is sent from memory while the game runs");
}

std::size_t OnlineClient::queuedPulls() const {
    return static_cast<std::size_t>(
        std::count_if(queue_.begin(), queue_.end(), [](const Queued& q) { return q.isPull(); }));
}

// Returns false when the count or byte limit would be passed, leaving the queue unchanged.
// Otherwise the entry is written to disk before the caller's kick() can send it.
bool OnlineClient::queueLine(Queued entry) {
    // A step line adds "step ", a space and a newline, 7 bytes in all, so 8 covers it.
    // dropQueued() must subtract the same sum.
    const std::size_t bytes = entry.json.size() + entry.entry.size() + 8;
    if (queue_.size() >= MAX_QUEUED_ENTRIES || queuedBytes_ + bytes > MAX_QUEUED_BYTES) {
        // Nothing already waiting is dropped to make room: it is progress.
        if (!queueFullTold_)
            drop("more than " + std::to_string(queue_.size()) +
                 " steps and pulls wait to be sent; play goes on, and what follows is not sent "
                 "until the server answers again");
        // Keeps a full queue from reporting every further entry; dropQueued() clears it as soon as
        // one leaves.
        queueFullTold_ = true;
        return false;
    }
    entry.id = nextId_++;
    queuedBytes_ += bytes;
    queue_.push_back(std::move(entry));
    saveQueue();
    return true;
}

void OnlineClient::queueStep(const std::string& json) {
    // A device without its career on the server plays on its own, as always.
    if (!careerLinked()) return;
    if (!oneJsonLine(json) || json.size() > MAX_SUBMISSION_BYTES) {
        log_("Ignored a career step that is not one line of JSON");
        return;
    }
    // The step gets 16 hex digits as its id, saved with it in the queue, so a resend carries the
    // same id even after a restart.
    std::random_device random;
    char id[32];
    std::snprintf(id, sizeof id, "%08x%08x", random(), random());
    // Unlike submitPull(), this leaves sendRetryAt_ alone, so a step does not cut short a wait
    // after failures.
    if (queueLine(Queued{0, id, json})) kick();
}

void OnlineClient::submitPull(const std::string& json) {
    if (!careerLinked()) {
        log_("A pull with no online career on this device is not sent");
        return;
    }
    if (!oneJsonLine(json)) {
        log_("Ignored a ranked pull that is not one line of JSON");
        return;
    }
    // An oversized pull goes on the kept list of what was not sent, while one that is not a line
    // of JSON is only logged.
    if (json.size() > MAX_SUBMISSION_BYTES) {
        drop("a pull of " + std::to_string(json.size()) + " bytes, more than the server takes");
        return;
    }
    if (!queueLine(Queued{0, "", json})) return;
    // A new pull is worth a try at once, even while backing off.
    sendRetryAt_ = 0;
    kick();
}

// Looks the entry up by id rather than taking the front, and does nothing if it is already gone.
void OnlineClient::dropQueued(std::uint64_t id) {
    auto it =
        std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.id == id; });
    if (it == queue_.end()) return;
    // loadQueue() counts an entry by its line length, which is a little less than this sum: a pull
    // of 100 bytes goes in as 101 and comes out as 108. The min() keeps the unsigned total from
    // wrapping below zero.
    queuedBytes_ -= std::min(queuedBytes_, it->json.size() + it->entry.size() + 8);
    queue_.erase(it);
    queueFullTold_ = false;
    saveQueue();
}

// --- what the server refused for good ------------------------------------------------

void OnlineClient::loadDropped() {
    const StoredFile file = droppedFile_.read(storage_.files);
    if (file.state != StoredFile::State::Read) return;
    std::istringstream in(file.contents);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) dropped_.push_back(line.substr(0, 300));
    // Cuts from the front, so the newest DROPPED_KEPT reasons remain.
    if (dropped_.size() > DROPPED_KEPT)
        dropped_.erase(dropped_.begin(), dropped_.end() - DROPPED_KEPT);
}

void OnlineClient::drop(const std::string& reason) {
    log_("Not sent: " + reason);
    std::string line = reason;
    // The file keeps one reason per line, and a server's reply may bring line breaks into it.
    std::replace(line.begin(), line.end(), '\n', ' ');
    dropped_.push_back(line);
    if (dropped_.size() > DROPPED_KEPT) dropped_.erase(dropped_.begin());
    std::string text;
    for (const std::string& l : dropped_) text += l + "\n";
    std::string error;
    if (!droppedFile_.write(storage_.files, text, &error))
        log_("Could not keep the list of what was not sent (" + error + ")");
}

// --- sending ---------------------------------------------------------------------------

void OnlineClient::sendHead() {
    // A copy, because the reply handler needs the entry later, even after dropQueued() has erased
    // it.
    const Queued head = queue_.front();
    sending_ = head.id;
    // Tells the server which version this device's record stands on. With synced_ at 41 a pull
    // goes to "/v1/pulls?base=41" and a step to "/v1/career/actions?id=...&base=41".
    const std::string base = synced_ ? "base=" + std::to_string(*synced_) : "";
    const std::string target = head.isPull() ? "/v1/pulls" + (base.empty() ? "" : "?" + base)
                                             : "/v1/career/actions?id=" + head.entry + "&" + base;
    transport_.send(
        HttpRequest{"POST", target, head.json, authorization()},
        [this, head](const HttpReply& reply) {
            sending_.reset();
            const std::optional<Value> v = answerObject(reply.body);
            const std::string what = describeEntry(head.json, head.isPull());
            if (reply.status >= 200 && reply.status < 300) {
                sendFailures_ = 0;
                // With synced_ at 41, a reply with previous 41 and version 42 moves synced_ to 42.
                // A reply with previous 43 shows that something else came in between: synced_
                // stays at 41, so that the refresh sees a difference and takes the server's
                // record.
                const std::optional<double> version = numberField(v, "version");
                const std::optional<double> previous = numberField(v, "previous");
                // In step with the server while each step lands on the version
                // this device's record stood on; else another device (or the
                // offer wall) took a step in between.
                if (!stale_ && synced_ && previous && static_cast<double>(*synced_) == *previous &&
                    version) {
                    synced_ = static_cast<std::int64_t>(*version);
                    saveIdentity();
                } else if (previous && (!synced_ || static_cast<double>(*synced_) != *previous)) {
                    stale_ = true;
                    nextRefresh_ = 0;
                }
                if (head.isPull()) {
                    const std::optional<double> rank = numberField(v, "rank");
                    char text[128];
                    if (rank)
                        std::snprintf(text, sizeof text,
                                      "A ranked pull was accepted: board %.0f, rank %.0f",
                                      numberField(v, "board").value_or(-1), *rank);
                    else
                        std::snprintf(text, sizeof text, "A pull was counted for the career");
                    const Value* beat = v ? v->find("beat") : nullptr;
                    log_(std::string(text) + (beat != nullptr && beat->isBool() && beat->asBool()
                                                  ? "; it beat the pull it raced"
                                                  : ""));
                }
                dropQueued(head.id);
            } else if (reply.status == 401) {
                // Signed out (its token revoked) or unknown: nothing more is sent,
                // and nothing waiting is lost, until it signs in again.
                signedOut_ = true;
                log_("The server does not know this device (" + replyReason(reply) +
                     "); what waits is kept");
            } else if (reply.status == 409 && stringField(v, "record")) {
                // The career went another way: this step is undone here, and the
                // server's record is taken once the rest has been sent.
                sendFailures_ = 0;
                // Collected here for the notice that takeCareer() shows, so the player learns why
                // the step vanished.
                undone_.push_back(what + " (" + replyReason(reply) + ")");
                stale_ = true;
                nextRefresh_ = 0;
                log_("The server refused " + what + ": " + replyReason(reply));
                dropQueued(head.id);
            } else if (refusedForGood(reply.status)) {
                // Sending it again gets the same answer.
                sendFailures_ = 0;
                drop(what + ": " + replyReason(reply) + " (" + std::to_string(reply.status) + ")");
                dropQueued(head.id);
            } else {
                // Reached by 429, server errors and any other status not handled above. The entry
                // stays at the head, so later ones wait behind it.
                ++sendFailures_;
                const double wait = retryDelaySeconds(sendFailures_);
                sendRetryAt_ = clock_() + wait;
                char text[64];
                std::snprintf(text, sizeof text, "; trying again in %.0f s", wait);
                log_("Could not send " + what + " (" + replyReason(reply) + ")" + text);
            }
            kick();
        });
}

// --- the career as the server keeps it --------------------------------------------------

void OnlineClient::refresh() {
    refreshing_ = true;
    const std::string target =
        "/v1/career" + (synced_ ? "?since=" + std::to_string(*synced_) : std::string());
    // Remembered so that a reply arriving after a change of identity can be told apart and
    // ignored.
    const std::string player = player_;
    transport_.send(
        HttpRequest{"GET", target, "", authorization()}, [this, player](const HttpReply& reply) {
            refreshing_ = false;
            if (player != player_) return;  // asked for another identity
            const std::optional<Value> v = answerObject(reply.body);
            if (reply.status == 401) {
                signedOut_ = true;
                log_("The server does not know this device (" + replyReason(reply) + ")");
                return;
            }
            const std::optional<double> version = numberField(v, "version");
            if (reply.status != 200 || !version) {
                ++refreshFailures_;
                nextRefresh_ = clock_() + retryDelaySeconds(refreshFailures_);
                // Only the first failure in a row is logged; a good reply resets the count.
                if (refreshFailures_ == 1)
                    log_("Could not look at the online career (" + replyReason(reply) + ")");
                return;
            }
            refreshFailures_ = 0;
            nextRefresh_ = clock_() + CAREER_REFRESH_SECONDS;
            // Any difference counts, not just a higher number, so a server version below this
            // device's is taken as well.
            const bool changed = !synced_ || static_cast<double>(*synced_) != *version;
            if (!changed) {
                stale_ = false;
                undone_.clear();
                return;
            }
            // Taken only with nothing waiting: what waits is this device's own
            // play, which the server's record does not hold yet.
            if (!queue_.empty() || sending_) {
                // synced_ is not moved here, so a later refresh finds the difference again once
                // the queue is empty.
                stale_ = true;
                return;
            }
            takeCareer(*v);
        });
}

// Replaces the device's career with the server's and tells the player why. The caller makes sure
// that nothing is queued or being sent, since such play is not in the server's record and would
// disappear from view. synced_ moves only after adopt_ has accepted the record.
void OnlineClient::takeCareer(const Value& answer) {
    const std::optional<ParsedSave> parsed = parseSaveText(answer.get("record").asString());
    if (!parsed) {
        log_("The online career's record could not be read; this device plays on with its own");
        // synced_ is unchanged, so the next look tries the record again, but only after the
        // longest wait.
        nextRefresh_ = clock_() + LONGEST_RETRY_SECONDS;
        return;
    }
    std::string notice;
    // No synced version means the device has not taken a server record yet, so there is no list of
    // changes to explain; linkNotice_ is preferred when there is one.
    if (!synced_) {
        notice = !linkNotice_.empty()
                     ? linkNotice_
                     : "The online leaderboards keep careers on their server now: yours is "
                       "there, and this device shows it as the server keeps it (a career "
                       "begun there starts from 600 points, as every career does).";
    } else {
        std::vector<std::string> lines;
        if (!undone_.empty()) {
            std::string undone = "Undone on this device: ";
            for (std::size_t i = 0; i < undone_.size(); ++i)
                undone += (i > 0 ? "; " : "") + undone_[i];
            lines.push_back(undone + ".");
        }
        std::string elsewhere;
        for (const TableEntry& e : answer.get("changes").entries()) {
            const std::string from = e.value.get("from").asString();
            // The player already knows what was done on this device.
            if (from == "this device") continue;
            char points[48] = "";
            const double p = e.value.get("points").asNumber();
            // The sign is always printed, as in " (+50 points)" or " (-50 points)"; a change worth
            // 0 points gets no suffix.
            if (p != 0) std::snprintf(points, sizeof points, " (%+.0f points)", p);
            elsewhere += std::string(elsewhere.empty() ? "" : "; ") + "from " + from + ": " +
                         e.value.get("text").asString() + points;
        }
        if (!elsewhere.empty()) lines.push_back("Changed elsewhere: " + elsewhere + ".");
        notice = "This device now shows your career as the server keeps it.";
        for (const std::string& line : lines) notice += " " + line;
    }
    if (!adopt_ || !adopt_(parsed->record, notice)) {
        // A pull is on, or the record on show could not be kept aside: later.
        nextRefresh_ = clock_() + 1;
        // undone_ and linkNotice_ are kept, so the retry a second later can build the same notice
        // again.
        stale_ = true;
        return;
    }
    // From here on steps and pulls are sent with this version as their base, and saveIdentity() is
    // called after the notices are cleared.
    synced_ = static_cast<std::int64_t>(answer.get("version").asNumber());
    stale_ = false;
    undone_.clear();
    linkNotice_.clear();
    saveIdentity();
    log_("The device took the online career at version " + std::to_string(*synced_));
    kick();
}

}  // namespace tg
