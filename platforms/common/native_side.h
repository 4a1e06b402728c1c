#pragma once

// What the app's native side does on a desktop or in a browser. There is no social network,
// store or advert here, so each command does the nearest useful thing: the
// leaderboards and achievements are kept by the host in a file of their own
// beside the save and shown in the window; a post is put on the clipboard;
// pages open in the browser. Plain C++ with its effects behind an interface,
// so it is tested without a window.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/online_client.h"
#include "data/kept_file.h"
#include "platform/native_host.h"

namespace tg {

// One line of a panel: its text and, when `action` is set, a button beside
// it (a panel's foot buttons are lines of their own).
struct PanelLine {
    std::string text;
    std::string button;  // the button's label; "" none
    std::string action;  // what pressing it reports
};

class NativeEffects {
public:
    virtual ~NativeEffects() = default;
    // `done` hears whether the text reached the clipboard: at once on a
    // desktop, later in a browser, whose clipboard answers asynchronously (and
    // not at all outside a secure page).
    virtual void copyToClipboard(const std::string& text,
                                 std::function<void(bool copied)> done) = 0;
    virtual void openUrl(const std::string& url) = 0;
    virtual void toast(const std::string& text) = 0;
    // A box in the window: title, then lines of text.
    virtual void showPanel(const std::string& title, const std::vector<std::string>& lines) = 0;
    virtual void log(const std::string& line) = 0;
    // Asks the player for one line of text (at most `maxLength` characters);
    // `done` hears it, or none when the player backs out. Later, not inside.
    virtual void askText(const std::string& title, const std::string& prompt, std::size_t maxLength,
                         std::function<void(std::optional<std::string>)> done) = 0;
    // A box of lines, some with a button beside them, and buttons along its
    // foot; `chosen` hears the action of the button pressed, or "" when the
    // box is closed otherwise. Later, not inside. A host without one shows
    // the lines as a panel.
    virtual void showChoices(const std::string& title, const std::vector<PanelLine>& lines,
                             const std::vector<PanelLine>& buttons,
                             std::function<void(const std::string& action)> chosen);
    // A link to pass on: the system's share sheet where there is one (a
    // phone's browser), else the clipboard. `done` hears "shared", "copied",
    // or "" when neither took it.
    virtual void shareLink(const std::string& title, const std::string& url,
                           std::function<void(const std::string& how)> done);
    // Asks the player to pick one of `choices` (buttons, first the one in
    // focus); `done` hears its index, or none when the player backs out.
    virtual void askChoice(const std::string& title, const std::string& prompt,
                           const std::vector<std::string>& choices,
                           std::function<void(std::optional<std::size_t>)> done) = 0;
};

// Updates a pull to race waits for a ticket before it goes without one: ten
// seconds of the hosts' fixed step.
inline constexpr int GHOST_TICKET_WAIT_UPDATES = 600;

// The text a challenge link is shared with.
inline constexpr const char* CHALLENGE_TITLE = "Pull against me in Tillgrove";

inline constexpr const char* NATIVE_RECORD_FILE = "leaderboards.data";
// Three bests and six achievements take a few hundred bytes.
inline constexpr std::size_t MAX_NATIVE_RECORD_BYTES = 64 * 1024;

class NativeSide {
public:
    // `recordPath` is the host's own file (best distances, achievements),
    // read and written through `files`.
    NativeSide(NativeEffects& effects, Platform& files, PromotionSettings promotions,
               std::string recordPath);

    // Reads the host's file; a missing or unreadable one starts empty, and
    // one that could not be read whole is kept aside before it is replaced.
    void load();
    // Carries out one command and gives its reply ("" unless it answers).
    std::string handle(const std::string& command);
    // A fixed reply for a command word, as a script asks (wins over handling).
    void setReply(const std::string& command, const std::string& reply) {
        replies_[command] = reply;
    }

    // The online boards, when a server is set; none keeps everything local.
    void setOnline(OnlineClient* online) { online_ = online; }
    OnlineClient* online() const { return online_; }
    // Once a frame: the online side's answers and retries; on the first
    // online start without a career, the choice of a new one or one from
    // another device; and a pull to race handed on once it can be.
    void update();
    // Where a challenge link points: the address of the game's page.
    void setChallengeSite(std::string site) { site_ = std::move(site); }
    const std::string& challengeSite() const { return site_; }
    // A challenge (its link, or the pull's id) to race: the pull is fetched
    // and handed to the game.
    void openChallenge(const std::string& link);
    // Messages for the game's callback, in order; hosts deliver them
    // between updates.
    std::vector<std::string> takeGameMessages();

    const std::map<int, double>& bestDistances() const { return best_; }  // feet
    const std::set<std::string>& achievements() const { return achievements_; }
    // The web page the promotion of the other game opens.
    std::string appPageUrl() const;
    // The file's text: "best BOARD FEET" and "achievement ID" lines.
    std::string recordText() const;

private:
    void save();
    void showLocalBoards(const std::string& why);
    void showOnlineBoards();
    // The board at `index` of those fetched, today's or all time.
    void showBoard(std::size_t index);
    void boardChosen(const std::string& action);
    void raceAgainst(const std::string& id);
    void askChallengeLink();
    void shareChallenge(const std::string& ticket);
    void askName(const std::string& problem);
    // "New career" or "Continue a career from another device".
    void offerCareer(bool thenBoards);
    void askCode(const std::string& problem);
    // The player's career below the boards, with "Play on another device".
    void showCareerPanel();
    void showSigninCode();

    NativeEffects& effects_;
    Platform& files_;
    PromotionSettings promotions_;
    KeptFile file_;
    std::map<int, double> best_;
    std::set<std::string> achievements_;
    std::map<std::string, std::string> replies_;
    OnlineClient* online_ = nullptr;
    bool boardsAsked_ = false;         // a fetch or a question is under way
    bool careerOffered_ = false;       // the choice was put this run
    std::vector<OnlineBoard> boards_;  // as last fetched
    std::size_t shownBoard_ = 0;
    bool showToday_ = true;  // today's ranking, else all time
    std::vector<std::string> toGame_;
    std::string site_;
    // A pull to race waits for a ticket (so that it can be ranked), a
    // little while at most: handed on then as practice.
    std::optional<std::string> ghostWaiting_;
    int ghostUpdatesLeft_ = 0;
    std::optional<std::uint32_t> toldTracks_[BOARD_COUNT];  // told the game
};

}  // namespace tg
