#pragma once

// The game's side of the online career and leaderboards, the same on every
// host: the player's identity kept beside the save (never in it), the career
// kept on the server (every step the game takes, and every pull, queued on
// disk in order and sent when the server answers, so play offline is never
// held up), a pull ticket held ahead of the next pull, signing in on another
// device, and the boards fetched for the panel. When the server refuses a
// step (the same career went another way on another device) or the career
// changed elsewhere, the server's record is taken as the device's save once
// nothing waits to be sent, and the player is told what changed and why.
// Runs on the game's thread; only the transport works in the background.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/online_transport.h"
#include "contract/board.h"
#include "contract/online_rules.h"
#include "contract/submission.h"
#include "data/kept_file.h"
#include "data/value.h"

namespace tg {

inline constexpr const char* ONLINE_PLAYER_FILE = "online-player.data";
inline constexpr const char* ONLINE_QUEUE_FILE = "online-queue.data";
inline constexpr const char* ONLINE_DROPPED_FILE = "online-dropped.data";
// Steps and pulls waiting to be sent. A career's progress is in them, so
// none is dropped to make room: beyond this, play goes on unsent and the
// player is told.
inline constexpr std::size_t MAX_QUEUED_ENTRIES = 5000;
inline constexpr std::size_t MAX_QUEUED_BYTES = 16 * 1024 * 1024;
inline constexpr std::size_t DROPPED_KEPT = 10;
// The most each file can hold as the game writes it: a few short lines; a
// line for every entry waiting; the reasons of what was not counted.
inline constexpr std::size_t MAX_PLAYER_FILE_BYTES = 4096;
inline constexpr std::size_t MAX_QUEUE_FILE_BYTES = MAX_QUEUED_BYTES;
inline constexpr std::size_t MAX_DROPPED_FILE_BYTES = 64 * 1024;
inline constexpr double FIRST_RETRY_SECONDS = 5;
inline constexpr double LONGEST_RETRY_SECONDS = 300;
// How often the career is looked at for changes made elsewhere (another
// device, the offer wall), while nothing waits to be sent.
inline constexpr double CAREER_REFRESH_SECONDS = 120;
// A ticket with less time left than this is not handed to a pull: a pull
// must start in what remains.
inline constexpr double TICKET_MARGIN_SECONDS = 120;

// The setting file in the storage directory: the pull server's address on
// its first line. The game only reads it.
inline constexpr const char* SERVER_SETTING_FILE = "server.txt";
inline constexpr std::size_t MAX_SERVER_SETTING_BYTES = 4096;
// The setting file's text; none when it is missing, or when it is refused
// (not a regular file, too big, unreadable), which is logged with why.
std::optional<std::string> readServerSetting(Platform& files, const std::string& directory);
// The server the game talks to: `option` (the command line's), else the
// setting file's first line; none when neither names one ("" or "off"), or
// when the address is refused, with the reason in *why.
std::optional<ServerAddress> chooseServer(const std::string& option,
                                          const std::optional<std::string>& settingFile,
                                          std::string* why);
// Seconds to wait after the n-th failure in a row (n from 1): doubling from
// FIRST_RETRY_SECONDS up to LONGEST_RETRY_SECONDS.
double retryDelaySeconds(int failures);

// Files in the storage directory, through the host's storage.
struct OnlineStorage {
    std::string directory;
    Platform& files;
};

// The pull a challenge link names (".../?challenge=ID", or the id alone);
// none for anything else.
std::optional<std::string> challengeIdFrom(const std::string& text);

// Takes `record` as the player's record (the one on show kept aside) and
// says `notice`; false when it cannot now (a pull is on), asked again later.
using CareerAdopter = std::function<bool(const Value& record, const std::string& notice)>;

class OnlineClient {
public:
    OnlineClient(ServerAddress address, HttpTransport& transport, OnlineStorage storage,
                 std::function<double()> clockSeconds, std::function<void(const std::string&)> log);

    // How the server's record reaches the game; without one the career
    // stays unlinked (nothing is queued, pulls play unranked).
    void setAdopter(CareerAdopter adopter) { adopt_ = std::move(adopter); }
    // Reads the identity, the queue and the dropped entries of an earlier run.
    void start();
    // Once a frame: answers that arrived, then whatever is due.
    void update();

    const ServerAddress& address() const { return address_; }
    bool hasPlayer() const { return !player_.empty(); }
    const std::string& playerId() const { return player_; }
    const std::string& playerName() const { return name_; }
    // The device plays the server's career: its steps are queued and sent.
    bool careerLinked() const { return synced_.has_value(); }
    // The server said this device was signed out of the career.
    bool signedOut() const { return signedOut_; }

    // "TICKET SEED" for the pull about to start on `board`: a fresh server
    // ticket, SEED the day's track of the board, which is then forgotten
    // and the next one fetched; without one, for a linked career, one of
    // the device's own. "" otherwise (unranked). `deviceOnly`: never the
    // server's (a practice pull, on no board).
    std::string takeTicket(int board, bool deviceOnly = false);
    bool holdsTicket() const;
    // Today's track of a board: from the ticket held, else as last learnt
    // (a ticket, the boards, a pull of today's); none before any.
    std::optional<std::uint32_t> todaysTrack(int board) const;
    // A board pull of today's said which track today's is.
    void learnTodaysTrack(int board, std::uint32_t seed) {
        if (board >= 0 && board < BOARD_COUNT) boardTracks_[board] = seed;
    }
    // A step the game took ("careerAction JSON"), and a finished pull (one
    // JSON line, sent as it is): queued on disk, in order.
    void queueStep(const std::string& json);
    void submitPull(const std::string& json);
    std::size_t queuedEntries() const { return queue_.size(); }
    std::size_t queuedPulls() const;
    // Entries the server refused for good, newest last, with its reasons.
    const std::vector<std::string>& dropped() const { return dropped_; }
    // Look at the career soon (an offer's points may be on their way).
    void refreshSoon() { nextRefresh_ = 0; }

    // Makes the player and its career on the server; `done` hears "" or the
    // reason it failed, and whether it was the name that was refused.
    void registerPlayer(const std::string& name,
                        std::function<void(const std::string& error, bool nameRefused)> done);
    // Continues the career another device shows `code` for; `done` hears ""
    // or the reason, and whether it was the code that was refused.
    void signIn(const std::string& code,
                std::function<void(const std::string& error, bool codeRefused)> done);
    // A code for another device of this player: `done` hears it ("XXXX-XXXX")
    // or "" and the reason.
    void requestSigninCode(
        std::function<void(const std::string& code, const std::string& error)> done);
    // Every board with the player's place; `done` hears them, or an empty
    // list and the reason.
    void fetchBoards(
        std::function<void(const std::vector<OnlineBoard>&, const std::string& error)> done);
    // One board pull whole, as the server sends it (one line of JSON), to
    // race; `done` hears it, or "" and the reason.
    void fetchPull(const std::string& id,
                   std::function<void(const std::string& json, const std::string& error)> done);

private:
    struct Queued {
        std::uint64_t id = 0;
        std::string entry;  // a step's id, or "" for a pull (its ticket is its id)
        std::string json;
        bool isPull() const { return entry.empty(); }
    };
    struct Ticket {
        std::string text;
        std::vector<std::uint32_t> seeds;  // the day's track of each board
        double expires = 0;                // on the clock the client was given, seconds
    };

    std::string path(const char* file) const { return storage_.directory + "/" + file; }
    std::string authorization() const { return "Bearer " + player_ + ":" + token_; }
    void loadIdentity();
    void saveIdentity();
    void forgetIdentity();
    void loadQueue();
    void saveQueue();
    void loadDropped();
    void drop(const std::string& reason);
    bool queueLine(Queued entry);
    // A new identity from the server's answer (registration, sign-in).
    bool takeIdentity(const std::string& body, const std::string& fallbackName);
    void requestTicket();
    void sendHead();
    void refresh();
    // The server's career taken as the device's record, with `notice`.
    void takeCareer(const Value& answer);
    // Starts whatever is due: a ticket, the next entry, a look at the career.
    void kick();
    void dropQueued(std::uint64_t id);

    ServerAddress address_;
    HttpTransport& transport_;
    OnlineStorage storage_;
    KeptFile identityFile_;  // holds the player's secret token
    KeptFile queueFile_;
    KeptFile droppedFile_;
    std::function<double()> clock_;
    std::function<void(const std::string&)> log_;
    CareerAdopter adopt_;

    std::string player_, token_, name_, device_;
    bool registering_ = false;
    bool signedOut_ = false;

    // The career version the device's record stands on; none until linked.
    std::optional<std::int64_t> synced_;
    // The server's career went where this device's record did not follow
    // (a refusal, a step elsewhere): its record is taken once the queue is sent.
    bool stale_ = false;
    std::vector<std::string> undone_;  // what the refusals undid, for the notice
    std::string linkNotice_;           // said when the career is first taken
    bool refreshing_ = false;
    double nextRefresh_ = 0;
    int refreshFailures_ = 0;

    std::optional<Ticket> ticket_;
    std::optional<std::uint32_t> boardTracks_[BOARD_COUNT];
    bool ticketAsked_ = false;
    int ticketFailures_ = 0;
    double ticketRetryAt_ = 0;

    std::deque<Queued> queue_;
    std::size_t queuedBytes_ = 0;
    bool queueFullTold_ = false;
    std::uint64_t nextId_ = 1;
    std::optional<std::uint64_t> sending_;
    int sendFailures_ = 0;
    double sendRetryAt_ = 0;
    std::vector<std::string> dropped_;
};

// The reason a reply carries ("error" of its body), or a description of it.
std::string replyReason(const HttpReply& reply);

}  // namespace tg
