#include "shell/game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/number_text.h"
#include "data/career_action.h"
#include "pull/day_track.h"
#include "pull/ghost_pull.h"
#include "pull/race.h"
#include "screens/garage.h"
#include "screens/main_menu.h"
#include "screens/race_selection.h"
#include "screens/service.h"
#include "screens/shop.h"
#include "ui/layout.h"

namespace tg {

namespace {

inline constexpr double CLOCK_FAULT_SECONDS = 24 * 3600;  // a gift time this far ahead
inline constexpr int RESET_CHARACTER = 96;                // the backquote key
inline constexpr const char* MENU_MUSIC = "sound/MenuMusic.ogg";
inline constexpr const char* STORAGE_NOTICE_FONT = "info";
inline constexpr Point STORAGE_NOTICE_AT{LAYOUT_WIDTH / 2, 22};  // from the top edge

}  // namespace

Game::Game(Platform& host, PromotionSettings promotions)
    : platform_(host),
      textures_(host),
      context_{{platform_, textures_}, record_, random_, settings_, *this} {
    settings_.promotions = std::move(promotions);
    platform_.controls().setScreenControlListener(this);
}

Game::~Game() {
    platform_.controls().setScreenControlListener(nullptr);
}

// --- host entry points ----------------------------------------------------------

void Game::createScreens() {
    auto own = [this](Mode mode, auto screen) {
        auto* typed = screen.get();
        screens_[static_cast<std::size_t>(mode)] = std::move(screen);
        return typed;
    };
    // The controller's order: main menu, garage, pull, pull selection, shop, service.
    mainMenu_ = own(MODE_MAINMENU, std::make_unique<MainMenu>(context_));
    garage_ = own(MODE_GARAGE, std::make_unique<Garage>(context_));
    race_ = own(MODE_RACE, std::make_unique<Race>(context_));
    raceSelection_ = own(MODE_RACESELECTION, std::make_unique<RaceSelection>(context_));
    shop_ = own(MODE_SHOP, std::make_unique<Shop>(context_));
    service_ = own(MODE_SERVICE, std::make_unique<Service>(context_));
    race_->resultListener = raceSelection_;
}

void Game::useScreen(Mode mode, std::unique_ptr<Screen> screen) {
    if (modeNumber(mode) < 0 || modeNumber(mode) >= MODE_COUNT) return;
    Screen* old = screens_[static_cast<std::size_t>(mode)].get();
    if (old == race_) race_ = nullptr;
    if (old == raceSelection_) {
        raceSelection_ = nullptr;
        if (race_ != nullptr) race_->resultListener = nullptr;
    }
    if (old == mainMenu_) mainMenu_ = nullptr;
    if (old == garage_) garage_ = nullptr;
    if (old == shop_) shop_ = nullptr;
    if (old == service_) service_ = nullptr;
    if (currentModule_ == old) currentModule_ = screen.get();
    screens_[static_cast<std::size_t>(mode)] = std::move(screen);
}

void Game::init() {
    // Again here: a game made to replace another on the same platform loses
    // the listener when the old one goes.
    platform_.controls().setScreenControlListener(this);
    stopMusic();
    mode_ = MODE_MAINMENU;
    createScreens();
    currentModule_ = nullptr;
    settings_.flippedGauges = record_.flag("flippedGauges");
    random_.seed(seedFromClock(context_.nowSeconds()));
    // Said once, before anything else: a save that could not be used, and
    // whether progress is being kept.
    if (!record_.loadNotice().empty()) platform_.host().messageBox("Notice", record_.loadNotice());

    settings_.pointGiftAvailable = false;
    const Value* lastGift = record_.root.find("lastGiftTime");
    const double now = context_.nowSeconds();
    if (lastGift == nullptr || !lastGift->isNumber()) {
        // A first start: the hour is counted from now.
        record_.root.set("lastGiftTime", now);
        saveGame();
    } else if (lastGift->asNumber() - now > CLOCK_FAULT_SECONDS) {
        // Only a clock that was wrong (set years ahead, then put right) puts
        // the last gift in the future; taken literally, no gift would come
        // for years.
        platform_.host().log("The last gift time " + formatNumber(lastGift->asNumber()) +
                             " is more than a day after the clock's " + formatNumber(now) +
                             ": a clock fault; the hour is counted from now");
        record_.root.set("lastGiftTime", now);
        saveGame();
    } else if (now - lastGift->asNumber() > GIFT_INTERVAL_SECONDS) {
        settings_.pointGiftAvailable = true;
    }

    platform_.draw().setShadowType(0);
    platform_.native().sendHostCommand("initBW");
}

void Game::reset(bool /*invalidate*/) {
    // The screen on show leaves as by its own way out, so a reset leaves what
    // a fresh start leaves: none of its controls, sounds, emitters, lights or
    // dialogs live on under the main menu.
    if (currentModule_ != nullptr) currentModule_->cleanUp();
    stopMusic();
    // Missing settings get their defaults in memory; the next save writes them.
    static const std::pair<const char*, bool> DEFAULTS[] = {{"soundEnabled", true},
                                                            {"musicEnabled", true},
                                                            {"showFPS", false},
                                                            {"flippedGauges", false}};
    for (const auto& [key, fallback] : DEFAULTS) {
        if (!record_.root.has(key)) record_.setFlag(key, fallback);
    }
    platform_.audio().setSoundEffectsEnabled(record_.flag("soundEnabled", true));
    musicEnabled(record_.flag("musicEnabled", true));
    platform_.host().setFrameRateDisplay(record_.flag("showFPS"));
    settings_.flippedGauges = record_.flag("flippedGauges");
    setMode(MODE_MAINMENU);
}

void Game::update(double tickDelta) {
    if (platform_.input().lastTypedCharacter() == RESET_CHARACTER || resetFlag_) {
        resetFlag_ = false;
        platform_.host().requestReset();
        return;
    }
    checkViewport();
    if (currentModule_ != nullptr) currentModule_->update(tickDelta);
}

void Game::render() {
    checkViewport();
    if (currentModule_ != nullptr) currentModule_->render();
    drawStorageNotice();
}

void Game::drawStorageNotice() {
    const std::string notice = record_.storageNotice();
    if (notice.empty()) return;
    const Point at = placeOnScreen(platform_, Point{LAYOUT_WIDTH / 2, 0}, STORAGE_NOTICE_AT);
    platform_.draw().drawText(STORAGE_NOTICE_FONT, notice, at.x, at.y, true);
}

Game::ViewportShape Game::currentShape() const {
    return {platform_.host().viewportWidth(), platform_.host().viewportHeight(),
            platform_.host().pixelsPerPoint()};
}

void Game::checkViewport() {
    const ViewportShape now = currentShape();
    if (now == laidOutFor_) return;
    laidOutFor_ = now;
    if (currentModule_ != nullptr) currentModule_->viewportChanged();
}

std::vector<DrawnControl> Game::drawnControls() const {
    if (currentModule_ == nullptr) return {};
    return currentModule_->drawnControls();
}

void Game::adjust(const std::string& name, int steps, bool fine) {
    if (currentModule_ != nullptr) currentModule_->adjust(name, steps, fine);
}

void Game::screenControlPointerDown(const std::string& name, double x, double y) {
    if (currentModule_ != nullptr) currentModule_->screenControlPointerDown(name, x, y);
}

void Game::screenControlPointerMove(const std::string& name, double x, double y) {
    if (currentModule_ != nullptr) currentModule_->screenControlPointerMove(name, x, y);
}

void Game::screenControlPointerUp(const std::string& name, double x, double y) {
    if (currentModule_ != nullptr) currentModule_->screenControlPointerUp(name, x, y);
}

void Game::callback(const std::string& callbackData) {
    // The award is the word "awardPoints", one space and one number; a
    // message that merely begins with the word is some other message.
    static const std::string AWARD = "awardPoints";
    static const std::string GHOST = "ghostPull";
    static const std::string TRACK = "todaysTrack";
    const std::size_t space = callbackData.find(' ');
    if (callbackData.compare(0, space, GHOST) == 0 && space != std::string::npos) {
        ghostPullArrived(callbackData.substr(space + 1));
        return;
    }
    if (callbackData.compare(0, space, TRACK) == 0 && space != std::string::npos) {
        if (!takeTodaysTrack(settings_, callbackData.substr(space + 1)))
            platform_.host().log("todaysTrack ignored: not a board and a seed in \"" +
                                 callbackData + "\"");
        return;
    }
    if (callbackData.compare(0, space, AWARD) != 0) return;

    const std::string amountText = space == std::string::npos ? "" : callbackData.substr(space + 1);
    // A bad amount must not reach the balance: a non-finite Money would make
    // the save file unreadable at the next start.
    const bool plain = amountText.find_first_not_of("0123456789.+-eE") == std::string::npos;
    std::optional<double> amount = plain ? parseNumber(amountText) : std::nullopt;
    if (!amount) {
        platform_.host().log("awardPoints ignored: no finite amount in \"" + callbackData + "\"");
        return;
    }
    if (*amount < 0) {
        platform_.host().log("awardPoints refused: an award of " + amountText +
                             " points would take points away");
        return;
    }
    if (awardsFromServer_) {
        // The offer wall's provider tells the server, which adds the points
        // to the career; this device takes them with the career's next update.
        platform_.host().log("awardPoints " + amountText +
                             ": the points reach the career through its server");
        platform_.native().sendHostCommand("careerRefresh");
        return;
    }
    if (!record_.addMoney(*amount)) {
        platform_.host().log("awardPoints refused: " + amountText +
                             " more points would take the balance past " + formatNumber(MAX_MONEY) +
                             ", the most a save keeps exactly");
        return;
    }
    // Acknowledged once a save holds it. Should this save fail, the host hears
    // nothing (it delivers again) and the award waits for the next save that
    // works.
    awardsToAcknowledge_.push_back(amountText);
    saveGame();
}

void Game::ghostPullArrived(const std::string& json) {
    auto ghost = std::make_shared<GhostPull>();
    std::string error;
    if (!decodeGhostPull(json, *ghost, error)) {
        platform_.host().log("A pull to race could not be read: " + error);
        platform_.host().messageBox("Pull against",
                                    "That pull could not be read, so it cannot be raced.");
        return;
    }
    platform_.host().log("Pull against " + ghost->name + ": " + ghost->setup.tractor + ", " +
                         formatPullResult(ghost->distance, ghost->stopSeconds) +
                         " on the track of " + ghost->day);
    // It waits for the pull selection: the main menu leaves for it, the
    // pull selection asks for the tractor and the entry.
    pendingGhost_ = std::move(ghost);
}

void Game::recordSaved() {
    std::vector<std::string> kept;
    kept.swap(awardsToAcknowledge_);
    for (const std::string& amountText : kept) {
        platform_.native().sendHostCommand("vpointsAdded " + amountText);
        platform_.host().messageBox("Coins Awarded", "Added " + amountText + " coins.");
    }
}

void Game::careerStep(const CareerAction& action) {
    platform_.native().sendHostCommand("careerAction " + encodeCareerAction(action));
}

bool Game::adoptCareer(const Value& career, const std::string& notice) {
    if (mode_ == MODE_RACE) return false;
    std::string keptAs;
    if (!record_.replaceWith(platform_, career, &keptAs)) return false;
    saveGame();
    // The screens start again from the main menu on the new record.
    reset();
    std::string text = notice;
    if (!keptAs.empty()) {
        const std::size_t slash = keptAs.find_last_of("/\\");
        text += (text.empty() ? "" : " ") +
                std::string("The game as it was on this device is kept as ") +
                (slash == std::string::npos ? keptAs : keptAs.substr(slash + 1)) + ".";
    }
    platform_.host().messageBox("Career", text);
    return true;
}

// --- what the screens may ask -------------------------------------------------------

Screen* Game::moduleForMode(Mode mode) const {
    const int m = modeNumber(mode);
    if (m < 0 || m >= MODE_COUNT) return nullptr;
    return screens_[static_cast<std::size_t>(m)].get();
}

void Game::setMode(Mode newMode) {
    Screen* next = moduleForMode(newMode);
    if (next == nullptr) {
        platform_.host().log("setMode: no screen for mode " + formatNumber(modeNumber(newMode)));
        return;
    }
    mode_ = newMode;
    currentModule_ = next;
    // The new screen lays itself out in show() for the viewport as it is.
    laidOutFor_ = currentShape();
    if (newMode == MODE_RACE)
        stopMusic();
    else
        startMusic();
    if (modeObserver_) modeObserver_(newMode);
    currentModule_->show();
}

void Game::startPull(const PullEntry& entry) {
    startPull(PullStart{entry});
}

void Game::startPull(const PullStart& start) {
    pullEntry_ = start.entry;
    if (race_ != nullptr) race_->prepare(start);
    setMode(MODE_RACE);
}

std::optional<PullState> Game::pullState() const {
    if (mode_ != MODE_RACE || race_ == nullptr) return std::nullopt;
    return race_->state();
}

std::optional<PullSnapshot> Game::pullSnapshot() const {
    if (mode_ != MODE_RACE || race_ == nullptr) return std::nullopt;
    return race_->snapshot();
}

void Game::startMusic() {
    if (musicSettingEnabled_ && music_ != 1) {
        platform_.audio().playMusic(MENU_MUSIC, true, 1.0, 1.0);
        music_ = 1;
    }
}

void Game::stopMusic() {
    if (music_ == 1) platform_.audio().stopMusic();
    music_ = 0;
}

void Game::musicEnabled(bool enabled) {
    musicSettingEnabled_ = enabled;
    if (enabled && mode_ != MODE_RACE) {
        stopMusic();
        startMusic();
    } else if (!enabled) {
        stopMusic();
    }
}

void Game::soundEnabled(bool enabled) {
    if (enabled && musicSettingEnabled_ && mode_ != MODE_RACE) {
        stopMusic();
        startMusic();
    } else if (!enabled || !musicSettingEnabled_) {
        stopMusic();
    }
}

}  // namespace tg
