#pragma once

// The game's side of the online leaderboards, the same on every host: the
// player's identity kept beside the save (never in it), one fresh pull
// ticket held ahead of the next pull, finished pulls queued on disk and sent
// in the background with back-off, and the boards fetched for the panel.
// Runs on the game's thread; only the transport works in the background.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/online_transport.h"
#include "data/kept_file.h"

namespace tg {

inline constexpr const char* ONLINE_PLAYER_FILE = "online-player.data";
inline constexpr const char* ONLINE_QUEUE_FILE = "online-queue.data";
// The server refuses bigger bodies; a bigger pull is not even queued.
inline constexpr std::size_t MAX_SUBMISSION_BYTES = 64 * 1024;
// Pulls waiting to be sent; beyond it the oldest (whose ticket has the least
// time left) is dropped.
inline constexpr std::size_t MAX_QUEUED_PULLS = 100;
// The most either file can hold as the game writes it: four short lines,
// and a line for every pull waiting.
inline constexpr std::size_t MAX_PLAYER_FILE_BYTES = 4096;
inline constexpr std::size_t MAX_QUEUE_FILE_BYTES = MAX_QUEUED_PULLS * (MAX_SUBMISSION_BYTES + 1);
inline constexpr double FIRST_RETRY_SECONDS = 5;
inline constexpr double LONGEST_RETRY_SECONDS = 300;
// A ticket with less time left than this is not handed to a pull: a pull
// and its sending must fit in what remains.
inline constexpr double TICKET_MARGIN_SECONDS = 120;
// How long the server keeps a ticket.
inline constexpr double TICKET_LIFETIME_SECONDS = 600;
inline constexpr std::size_t MAX_NAME_LENGTH = 20;
inline constexpr int BOARD_COUNT = 3;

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

// "" for a name the server takes, otherwise what is wrong with it.
std::string displayNameProblem(const std::string& name);
// Seconds to wait after the n-th failure in a row (n from 1): doubling from
// FIRST_RETRY_SECONDS up to LONGEST_RETRY_SECONDS.
double retryDelaySeconds(int failures);

// Files in the storage directory, through the host's storage.
struct OnlineStorage {
    std::string directory;
    Platform& files;
};

struct BoardRow {
    int rank = 0;
    std::string name;
    double distance = 0;                // feet
    std::optional<double> stopSeconds;  // at the hard stop: the time to it
    std::string pull;                   // the pull's id, when it can be raced
};

struct OnlineBoard {
    int board = 0;
    std::vector<BoardRow> top;    // all time, best first, at most 10
    std::vector<BoardRow> today;  // today's (UTC), the same way
    std::optional<BoardRow> you, youToday;
    std::string day;                     // "2024-06-01", the server's today
    std::optional<std::uint32_t> track;  // today's track of the board
};

// The pull a challenge link names (".../?challenge=ID", or the id alone);
// none for anything else.
std::optional<std::string> challengeIdFrom(const std::string& text);

class OnlineClient {
public:
    OnlineClient(ServerAddress address, HttpTransport& transport, OnlineStorage storage,
                 std::function<double()> clockSeconds, std::function<void(const std::string&)> log);

    // Reads the identity and the queue left by an earlier run.
    void start();
    // Once a frame: answers that arrived, then a ticket or a pull to send
    // when one is due.
    void update();

    const ServerAddress& address() const { return address_; }
    bool hasPlayer() const { return !player_.empty(); }
    const std::string& playerId() const { return player_; }
    const std::string& playerName() const { return name_; }

    // "TICKET SEED" for a fresh ticket, SEED the day's track of `board`; the
    // ticket is then forgotten and the next one fetched. "" when none is held.
    std::string takeTicket(int board);
    bool holdsTicket() const;
    // Today's track of a board: from the ticket held, else as last learnt
    // (a ticket, the boards, a pull of today's); none before any.
    std::optional<std::uint32_t> todaysTrack(int board) const;
    // A board pull of today's said which track today's is.
    void learnTodaysTrack(int board, std::uint32_t seed) {
        if (board >= 0 && board < BOARD_COUNT) boardTracks_[board] = seed;
    }
    // Queues a finished pull (one JSON line, sent as it is) on disk.
    void submitPull(const std::string& json);
    std::size_t queuedPulls() const { return queue_.size(); }

    // Makes the player on the server; `done` hears "" or the reason it
    // failed, and whether it was the name that was refused (another may do).
    void registerPlayer(const std::string& name,
                        std::function<void(const std::string& error, bool nameRefused)> done);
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
        std::string json;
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
    void loadQueue();
    void saveQueue();
    void requestTicket();
    void sendHead();
    // Starts whatever is due: a ticket, the next pull.
    void kick();
    void dropQueued(std::uint64_t id);

    ServerAddress address_;
    HttpTransport& transport_;
    OnlineStorage storage_;
    KeptFile identityFile_;  // holds the player's secret token
    KeptFile queueFile_;
    std::function<double()> clock_;
    std::function<void(const std::string&)> log_;

    std::string player_, token_, name_;
    bool registering_ = false;

    std::optional<Ticket> ticket_;
    std::optional<std::uint32_t> boardTracks_[BOARD_COUNT];
    bool ticketAsked_ = false;
    int ticketFailures_ = 0;
    double ticketRetryAt_ = 0;

    std::deque<Queued> queue_;
    std::uint64_t nextId_ = 1;
    std::optional<std::uint64_t> sending_;
    int sendFailures_ = 0;
    double sendRetryAt_ = 0;
};

// The reason a reply carries ("error" of its body), or a description of it.
std::string replyReason(const HttpReply& reply);

}  // namespace tg
