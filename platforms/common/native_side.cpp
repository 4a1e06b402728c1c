/*
 * Carries out the game's text commands for the host: handle() splits off the first word, acts on
 * it and returns the reply. What follows reaches the player through effects_ and the game through
 * toGame_, which update() fills and takeGameMessages() empties. Online answers arrive in
 * callbacks, so boardsAsked_ marks a chain of dialogs as open and keeps a second from starting
 * over it. Best distances and achievements are kept on the device, read by load() and rewritten by
 * save(). With online_ null the boards are the local ones; the online dialogs and fetches all need
 * it set.
 */
#include "common/native_side.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/number_text.h"
#include "contract/track_randomness.h"
#include "data/achievements.h"
#include "data/json.h"
#include "data/value.h"

namespace tg {

NativeSide::NativeSide(NativeEffects& effects, Platform& files, PromotionSettings promotions,
                       std::string recordPath)
    : effects_(effects),
      files_(files),
      promotions_(std::move(promotions)),
      file_(std::move(recordPath), MAX_NATIVE_RECORD_BYTES, "leaderboards file") {}

// A file that cannot be read leaves the record as it was. Lines are added to what is already in
// memory, and a later "best" line for a board replaces an earlier one.
void NativeSide::load() {
    const StoredFile file = file_.read(files_);
    if (file.state != StoredFile::State::Read) return;
    // Every line is "best BOARD FEET", "achievement ID" or empty; what the
    // other lines held is kept aside, not thrown away by the next write.
    int unread = 0;
    std::istringstream in(file.contents);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string key, a, b, more;
        // One word more than the longest valid line is read, so that surplus text shows: "best 1
        // 250.5 x" fills `more` and the line counts as unread.
        words >> key >> a >> b >> more;
        char* end = nullptr;
        if (key == "best" && more.empty()) {
            // The number must use up the whole word, so "1x" is refused, and it must survive the
            // cast to int, as a long can be wider.
            const long board = std::strtol(a.c_str(), &end, 10);
            const bool boardOk =
                end != a.c_str() && *end == '\0' && board == static_cast<int>(board);
            // strtod also accepts "inf" and "nan", hence the isfinite test below. It reuses `end`,
            // so boardOk has to be worked out before this line.
            const double feet = std::strtod(b.c_str(), &end);
            if (boardOk && end != b.c_str() && *end == '\0' && std::isfinite(feet)) {
                best_[static_cast<int>(board)] = feet;
                continue;
            }
        } else if (key == "achievement" && !a.empty() && b.empty()) {
            achievements_.insert(a);
            continue;
        }
        ++unread;
    }
    if (unread > 0) {
        files_.host().log("The leaderboards file " + file_.path() + " has " +
                          std::to_string(unread) +
                          " line(s) that cannot be read; what can be read is kept, and the file is "
                          "kept aside before it is replaced");
        file_.damaged();
    }
}

// Writes the same line forms that load() reads back, one entry a line; a change to either has to
// be made in both.
std::string NativeSide::recordText() const {
    std::string out;
    for (const auto& [board, feet] : best_)
        out += "best " + std::to_string(board) + " " + formatNumber(feet) + "\n";
    for (const std::string& id : achievements_) out += "achievement " + id + "\n";
    return out;
}

// The whole record is written each time. After a failure the entries stay in memory, so the next
// successful write includes them.
void NativeSide::save() {
    std::string error;
    if (!file_.write(files_, recordText(), &error))
        effects_.log("Could not keep the leaderboards: " + error);
}

std::string NativeSide::appPageUrl() const {
    return "https://play.google.com/store/apps/details?id=" + promotions_.promotedAppId;
}

// The fallback for a host without a panel of choices: the lines are shown as plain text, the
// buttons are left out, and the answer is the empty action, which boardChosen() takes as closed.
void NativeEffects::showChoices(const std::string& title, const std::vector<PanelLine>& lines,
                                const std::vector<PanelLine>&,
                                std::function<void(const std::string&)> chosen) {
    std::vector<std::string> texts;
    for (const PanelLine& line : lines) texts.push_back(line.text);
    showPanel(title, texts);
    chosen("");
}

// The fallback for a host without a share sheet. The words given to `done` are the ones
// shareChallenge() tells apart; an empty one means the link was not passed on.
void NativeEffects::shareLink(const std::string&, const std::string& url,
                              std::function<void(const std::string&)> done) {
    copyToClipboard(url, [done](bool copied) { done(copied ? "copied" : ""); });
}

namespace {

std::string feetText(double feet) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f ft", feet);
    return text;
}

// A board's result: feet to a hundredth, or the time to the hard stop.
std::string resultText(const BoardRow& row) {
    // With a stop time the feet are floored before printing, since "%.0f" alone would round:
    // 299.97 ft reads "299 ft", not a 300 that was never reached.
    if (!row.stopSeconds) return feetText(row.distance);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f ft in %.2f s", std::floor(row.distance),
                  *row.stopSeconds);
    return text;
}

// Put before a pull's id by showBoard() and cut off again by boardChosen(). The trailing space is
// part of the prefix.
inline constexpr const char* RACE_ACTION = "race ";

}  // namespace

// `why` becomes the first line when given, so a failed online request can explain itself above the
// local results.
void NativeSide::showLocalBoards(const std::string& why) {
    std::vector<std::string> lines;
    if (!why.empty()) lines.push_back(why);
    for (int board = 0; board < 3; ++board) {
        auto it = best_.find(board);
        lines.push_back(std::string(BOARD_NAMES[board]) + ": " +
                        (it != best_.end() ? feetText(it->second) : "no pull yet"));
    }
    lines.push_back(std::to_string(achievements_.size()) + " of 6 achievements");
    effects_.showPanel("Leaderboards", lines);
}

// careerOffered_ stays set, so update() does not make the offer again. boardsAsked_ is held
// through the name or code dialogs that may follow and is cleared where the chain ends. thenBoards
// is set when the player asked for the boards, so that declining still shows the local ones.
void NativeSide::offerCareer(bool thenBoards) {
    careerOffered_ = true;
    boardsAsked_ = true;
    effects_.askChoice(
        "Online career",
        "The online leaderboards keep your career on their server, so it plays on every device. "
        "A new career starts from 600 points, as every career does; the game on this device so "
        "far is kept in a file beside the save.",
        {"New career", "Continue a career from another device", "Not now"},
        [this, thenBoards](std::optional<std::size_t> pick) {
            // No pick at all, a dismissed dialog, takes the same path as "Not now".
            if (pick && *pick == 0) {
                askName("");
            } else if (pick && *pick == 1) {
                askCode("");
            } else {
                boardsAsked_ = false;
                if (thenBoards) showLocalBoards("");
            }
        });
}

// Calls itself again with the reason when the server refuses the code, and the flag stays set
// throughout. Cancelling or any other error ends the chain at the local boards.
void NativeSide::askCode(const std::string& problem) {
    boardsAsked_ = true;
    const std::string prompt =
        (problem.empty() ? "" : problem + " ") +
        "On your other device open Leaderboards, choose \"Play on another device\", and type "
        "the code it shows here:";
    effects_.askText("Continue a career", prompt, 16, [this](std::optional<std::string> code) {
        if (!code) {
            boardsAsked_ = false;
            showLocalBoards("");
            return;
        }
        online_->signIn(*code, [this](const std::string& error, bool codeRefused) {
            if (error.empty()) {
                boardsAsked_ = false;
                effects_.toast("Signed in: your career comes from the server");
                return;
            }
            if (codeRefused) {
                askCode("The code was not taken: " + error + ".");
                return;
            }
            boardsAsked_ = false;
            effects_.log("Could not sign in: " + error);
            showLocalBoards("Could not sign in: " + error);
        });
    });
}

void NativeSide::showCareerPanel() {
    std::vector<std::string> lines{"Your career: " + online_->playerName() +
                                   " (kept by the server)"};
    if (online_->signedOut())
        lines.push_back("This device was signed out of the career; nothing is sent.");
    if (const std::size_t waiting = online_->queuedEntries())
        lines.push_back(std::to_string(waiting) + " steps and pulls wait to be sent.");
    // What the server refused for good, newest first: the player reads why.
    const std::vector<std::string>& dropped = online_->dropped();
    // At most the five newest: with 8 entries, i runs from 8 down to 4. Adding 5 to i, rather than
    // taking 5 from the size, keeps the unsigned numbers from wrapping when there are fewer than
    // five.
    for (std::size_t i = dropped.size(); i > 0 && i + 5 > dropped.size(); --i)
        lines.push_back("Not counted: " + dropped[i - 1]);
    // The lines are joined with line breaks because askChoice() takes a single text.
    std::string prompt;
    for (const std::string& line : lines) prompt += (prompt.empty() ? "" : "\n") + line;
    effects_.askChoice("Career", prompt, {"OK", "Play on another device"},
                       [this](std::optional<std::size_t> pick) {
                           if (pick && *pick == 1) showSigninCode();
                       });
}

void NativeSide::showSigninCode() {
    online_->requestSigninCode([this](const std::string& code, const std::string& error) {
        // An empty code is the sign of failure here; `error` only supplies the wording.
        if (code.empty()) {
            effects_.showPanel("Play on another device",
                               {"No code could be made: " + error + ". Try again later."});
            return;
        }
        effects_.showPanel("Play on another device",
                           {"On the other device choose \"Continue a career from another "
                            "device\" and type this code:",
                            code, "It works once, within 10 minutes."});
    });
}

void NativeSide::showOnlineBoards() {
    // Set while the fetch is under way, so asking for the leaderboards again does not start a
    // second one. Both outcomes clear it before anything is shown.
    boardsAsked_ = true;
    effects_.toast("Fetching the online leaderboards...");
    online_->fetchBoards([this](const std::vector<OnlineBoard>& boards, const std::string& error) {
        boardsAsked_ = false;
        if (!error.empty()) {
            effects_.log("The online leaderboards could not be fetched: " + error);
            showLocalBoards("Offline (" + error + "). Best on this device:");
            return;
        }
        // Kept so that switching view or board redraws from this copy without another fetch.
        boards_ = boards;
        showBoard(0);
    });
}

void NativeSide::showBoard(std::size_t index) {
    // Also covers an empty answer from the server: board 0 of none shows nothing.
    if (index >= boards_.size()) return;
    shownBoard_ = index;
    const OnlineBoard& b = boards_[index];
    // The board's number comes from the server, so it is checked before it indexes the names.
    const char* name = b.board >= 0 && b.board < BOARD_COUNT ? BOARD_NAMES[b.board] : "Board";
    const std::vector<BoardRow>& rows = showToday_ ? b.today : b.top;
    const std::optional<BoardRow>& you = showToday_ ? b.youToday : b.you;
    std::vector<PanelLine> lines;
    if (showToday_ && b.track) lines.push_back({todaysTrackText(*b.track), "", ""});
    // One board entry a line, each to be raced.
    for (const BoardRow& row : rows) {
        PanelLine line{std::to_string(row.rank) + ". " + row.name + "  " + resultText(row), "", ""};
        // A row without a pull id is listed without a button, as there is nothing to race.
        if (!row.pull.empty()) {
            line.button = "Pull against";
            line.action = RACE_ACTION + row.pull;
        }
        lines.push_back(std::move(line));
    }
    if (rows.empty())
        lines.push_back({showToday_ ? "No ranked pull today" : "No ranked pull yet", "", ""});
    const std::string player = online_->playerName();
    lines.push_back(
        {you ? player + ": rank " + std::to_string(you->rank) + ", " + resultText(*you)
             : player + (showToday_ ? ": no ranked pull today" : ": no ranked pull yet"),
         "", ""});
    // The device keeps one best per board with no day attached, so it is shown only in the
    // all-time view.
    auto best = best_.find(b.board);
    if (!showToday_ && best != best_.end())
        lines.push_back({"Best on this device: " + feetText(best->second), "", ""});
    // The last text of each entry is the action boardChosen() compares against, so the two lists
    // have to agree. Close has the empty action.
    const std::vector<PanelLine> buttons = {{"", showToday_ ? "All time" : "Today", "view"},
                                            {"", "Next board", "next"},
                                            {"", "Challenge link", "paste"},
                                            {"", "Close", ""}};
    effects_.showChoices(std::string(name) + (showToday_ ? ", today" : ", all time"), lines,
                         buttons, [this](const std::string& action) { boardChosen(action); });
}

void NativeSide::boardChosen(const std::string& action) {
    if (action == "view") {
        // Flips the view and draws the same board again from boards_.
        showToday_ = !showToday_;
        showBoard(shownBoard_);
    } else if (action == "next") {
        // Wraps round: with 3 boards, the one after index 2 is 0. The empty case is taken apart
        // because a remainder by zero is undefined.
        showBoard(boards_.empty() ? 0 : (shownBoard_ + 1) % boards_.size());
    } else if (action == "paste") {
        askChallengeLink();
    } else if (action.empty()) {
        // Closed: the player's career under the boards.
        showCareerPanel();
    } else if (action.rfind(RACE_ACTION, 0) == 0) {
        raceAgainst(action.substr(std::string(RACE_ACTION).size()));
    }
}

void NativeSide::askChallengeLink() {
    effects_.askText("Challenge", "Paste the challenge link you were sent.", 300,
                     [this](std::optional<std::string> link) {
                         if (link) openChallenge(*link);
                     });
}

// The link is checked before the server, so a mistyped link is reported as such even when no
// server is set.
void NativeSide::openChallenge(const std::string& link) {
    const std::optional<std::string> id = challengeIdFrom(link);
    if (!id) {
        effects_.showPanel("Challenge", {"That is not a challenge link: it ends with "
                                         "?challenge= and the pull's 32 letters and digits."});
        return;
    }
    if (online_ == nullptr) {
        effects_.showPanel("Challenge",
                           {"Challenges need the online leaderboards, and no pull server is set."});
        return;
    }
    raceAgainst(*id);
}

// The fetched pull is not handed to the game at once: it waits in ghostWaiting_ until update()
// lets it go, and a later fetch replaces one still waiting.
void NativeSide::raceAgainst(const std::string& id) {
    effects_.toast("Fetching the pull to race...");
    online_->fetchPull(id, [this](const std::string& json, const std::string& error) {
        if (!error.empty()) {
            effects_.log("The pull to race could not be fetched: " + error);
            effects_.showPanel("Pull against", {"The pull could not be fetched: " + error + "."});
            return;
        }
        // A pull on today's track tells today's track.
        std::string why;
        // Text that does not parse leaves all three pointers null. Only the track of the day is
        // then skipped; the text itself is still passed on below.
        std::optional<Value> v = parseJson(json, why);
        const Value* today = v ? v->find("today") : nullptr;
        const Value* board = v ? v->find("board") : nullptr;
        const Value* seed = v ? v->find("seed") : nullptr;
        // The range test has to come before the cast, as converting a double outside 0 to
        // 4294967295 to a 32-bit unsigned number is undefined.
        if (today != nullptr && today->isBool() && today->asBool() && board != nullptr &&
            board->isNumber() && seed != nullptr && seed->isNumber() && seed->asNumber() >= 0 &&
            seed->asNumber() <= 4294967295.0)
            online_->learnTodaysTrack(static_cast<int>(board->asNumber()),
                                      static_cast<std::uint32_t>(seed->asNumber()));
        ghostWaiting_ = "ghostPull " + json;
        ghostUpdatesLeft_ = GHOST_TICKET_WAIT_UPDATES;
    });
}

void NativeSide::update() {
    if (online_ == nullptr) return;
    // Runs first, so that a track or ticket it brings in can be used further down in the same
    // call.
    online_->update();
    // The game hears of each board's track of the day as it is learnt.
    for (int board = 0; board < BOARD_COUNT; ++board) {
        const std::optional<std::uint32_t> seed = online_->todaysTrack(board);
        // toldTracks_ holds the seed last sent for each board, so the game gets a message only
        // when one is new or has changed.
        if (!seed || seed == toldTracks_[board]) continue;
        toldTracks_[board] = seed;
        toGame_.push_back("todaysTrack " + std::to_string(board) + " " + std::to_string(*seed));
    }
    // The pull goes out once a ticket is held, when there is no player to get one for, or when the
    // wait runs out. The count drops only if the first two fail: starting from 2, two calls wait
    // and the third sends. Tracks are queued above, so the game hears of a newly learnt one before
    // the pull.
    if (ghostWaiting_ &&
        (online_->holdsTicket() || !online_->hasPlayer() || ghostUpdatesLeft_-- <= 0)) {
        toGame_.push_back(std::move(*ghostWaiting_));
        ghostWaiting_.reset();
    }
    // The unasked offer is made once, and not while another dialog chain or a board fetch is open.
    if (!careerOffered_ && !boardsAsked_ && !online_->hasPlayer()) {
        careerOffered_ = true;
        offerCareer(false);
    }
}

void NativeSide::shareChallenge(const std::string& ticket) {
    // A ranked pull's id is its ticket's first part, the same on the server.
    const std::optional<std::string> id = challengeIdFrom(ticket.substr(0, ticket.find('.')));
    if (!id || site_.empty()) {
        effects_.log("No challenge link for the ticket " + ticket);
        return;
    }
    const std::string url = site_ + "?challenge=" + *id;
    // The callback captures the effects and not `this`, so it needs only the effects object to be
    // alive when the answer comes.
    NativeEffects& effects = effects_;
    effects_.shareLink(CHALLENGE_TITLE, url, [&effects, url](const std::string& how) {
        if (how == "copied")
            effects.toast("Challenge link copied: " + url);
        else if (how == "shared")
            effects.toast("Challenge shared");
        else
            effects.toast("The challenge link could not be passed on: " + url);
    });
}

std::vector<std::string> NativeSide::takeGameMessages() {
    std::vector<std::string> out;
    // The swap leaves toGame_ empty, so each message is handed over once, in the order it was
    // queued.
    out.swap(toGame_);
    return out;
}

// Calls itself with the reason until a name is taken or the player cancels.
void NativeSide::askName(const std::string& problem) {
    boardsAsked_ = true;
    const std::string prompt =
        (problem.empty() ? "" : problem + " ") +
        "Pick a name for the online leaderboards: up to 20 letters, digits, spaces, - _ or .";
    effects_.askText(
        "Online leaderboards", prompt, MAX_NAME_LENGTH, [this](std::optional<std::string> name) {
            if (!name) {
                boardsAsked_ = false;
                showLocalBoards("");
                return;
            }
            // Checked on the device first, so a name that breaks the rules is asked for again
            // without a request to the server.
            const std::string local = displayNameProblem(*name);
            if (!local.empty()) {
                askName(local);
                return;
            }
            online_->registerPlayer(*name, [this](const std::string& error, bool nameRefused) {
                // Cleared for every outcome; showOnlineBoards() and askName() set it again when
                // the chain goes on.
                boardsAsked_ = false;
                if (error.empty()) {
                    showOnlineBoards();
                    return;
                }
                if (nameRefused) {
                    askName("The name was not taken: " + error + ".");
                    return;
                }
                effects_.log("The online player could not be made: " + error);
                showLocalBoards("The name was not taken: " + error);
            });
        });
}

// A reply set for the full command beats one set for its first word, so "pullTicket 1" can differ
// from "pullTicket". A fixed reply replaces only the answer, and the command's effect still
// happens; the exception is pullTicket, where it also keeps a real ticket from being taken.
std::string NativeSide::handle(const std::string& command) {
    const std::size_t space = command.find(' ');
    // Without a space, find() gives npos and the whole command is the word.
    const std::string word = command.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
    auto reply = replies_.find(command);
    if (reply == replies_.end()) reply = replies_.find(word);
    const bool fixed = reply != replies_.end();

    if (word == "isAndroid") {
        return fixed ? reply->second : "0";
    } else if (word == "submitDistance") {
        std::istringstream in(rest);
        std::string boardText, feetText;
        in >> boardText >> feetText;
        char* end = nullptr;
        long board = std::strtol(boardText.c_str(), &end, 10);
        const bool boardOk = end != boardText.c_str() && *end == '\0';
        double feet = std::strtod(feetText.c_str(), &end);
        // Both texts must be whole numbers or decimals to the last character; "12ft" is logged and
        // not recorded.
        if (!boardOk || end == feetText.c_str() || *end != '\0' || !std::isfinite(feet)) {
            effects_.log("Ignored a distance that is not a number: " + command);
        } else {
            auto it = best_.find(static_cast<int>(board));
            // Only a longer distance replaces the old one, so an equal result does not write the
            // file again. A board's first distance is kept whatever it is.
            if (it == best_.end() || feet > it->second) {
                best_[static_cast<int>(board)] = feet;
                save();
            }
        }
    } else if (word == "unlockAchievement") {
        if (!rest.empty()) {
            // insert() reports whether the id was new, so the file is written once per
            // achievement, while the toast shows on every unlock command.
            if (achievements_.insert(rest).second) save();
            effects_.toast("Achievement unlocked: " + achievementTitle(rest));
        }
    } else if (word == "showLeaderboards") {
        // With a server, a player still signed in sees the online boards and anyone else gets the
        // career offer; while a dialog chain is open the command does nothing.
        if (online_ == nullptr)
            showLocalBoards("");
        else if (!boardsAsked_)
            online_->hasPlayer() && !online_->signedOut() ? showOnlineBoards() : offerCareer(true);
    } else if (word == "pullTicket") {
        // Only with a server and a fresh ticket; otherwise the pull plays
        // unranked. "BOARD practice": a pull on no board, never the server's.
        if (!fixed && online_ != nullptr)
            return online_->takeTicket(std::atoi(rest.c_str()),
                                       rest.find(" practice") != std::string::npos);
    } else if (word == "shareChallenge") {
        shareChallenge(rest);
    } else if (word == "submitPull") {
        if (online_ != nullptr)
            online_->submitPull(rest);
        else
            effects_.log("A ranked pull with no server set is not sent");
    } else if (word == "careerAction") {
        // The career kept on the server takes the same step; offline it waits.
        if (online_ != nullptr) online_->queueStep(rest);
    } else if (word == "careerRefresh") {
        if (online_ != nullptr) online_->refreshSoon();
    } else if (word == "facebookPost") {
        // Said only once it has happened: a page may not reach the clipboard.
        NativeEffects& effects = effects_;
        // `rest` is captured by copy because the answer may come after handle() has returned.
        effects_.copyToClipboard(rest, [&effects, rest](bool copied) {
            if (copied)
                effects.toast("Copied to the clipboard: " + rest);
            else
                effects.toast("The post could not be copied to the clipboard");
        });
    } else if (word == "openURL") {
        if (!rest.empty()) effects_.openUrl(rest);
    } else if (word == "openApp") {
        effects_.openUrl(appPageUrl());
    } else if (word == "showOfferWall") {
        effects_.showPanel("Free Points", {"No offers are available on this device."});
    } else {
        // Adverts, sign-out and the rest have no desktop counterpart.
        effects_.log("host command: " + command);
    }
    // Commands that did not return earlier answer here, with the fixed reply or an empty text.
    return fixed ? reply->second : "";
}

}  // namespace tg
