#include "shell/game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/number_text.h"
#include "shell/screen_factory.h"

namespace tg {

namespace {

inline constexpr double GIFT_INTERVAL_SECONDS = 3600;
inline constexpr int RESET_CHARACTER = 96;  // the backquote key
inline constexpr const char* MENU_MUSIC = "sound/MenuMusic.ogg";

}  // namespace

Game::Game(Platform& platform, PromotionSettings promotions)
    : platform(platform), promotions(std::move(promotions)), textures(platform) {
    platform.setScreenControlListener(this);
}

Game::~Game() {
    platform.setScreenControlListener(nullptr);
}

double Game::nowSeconds() const {
    return std::floor(platform.wallClockSeconds());
}

// --- host entry points ----------------------------------------------------------

void Game::init() {
    // Again here: a game made to replace another on the same platform loses
    // the listener when the old one goes.
    platform.setScreenControlListener(this);
    stopMusic();
    mode = MODE_MAINMENU;
    createScreens(*this);
    currentModule = nullptr;
    flippedGauges = record.flag("flippedGauges");
    random.seed(static_cast<std::uint64_t>(std::max(0.0, nowSeconds())));

    pointGiftAvailable = false;
    const Value* lastGift = record.root.find("lastGiftTime");
    if (lastGift == nullptr || !lastGift->isNumber()) {
        // A first start: the hour is counted from now.
        record.root.set("lastGiftTime", nowSeconds());
        saveGame();
    } else if (nowSeconds() - lastGift->asNumber() > GIFT_INTERVAL_SECONDS) {
        pointGiftAvailable = true;
    }

    platform.setShadowType(0);
    platform.sendHostCommand("initBW");
}

void Game::reset(bool /*invalidate*/) {
    stopMusic();
    // Missing settings get their defaults in memory; the next save writes them.
    static const std::pair<const char*, bool> DEFAULTS[] = {{"soundEnabled", true},
                                                            {"musicEnabled", true},
                                                            {"showFPS", false},
                                                            {"flippedGauges", false}};
    for (const auto& [key, fallback] : DEFAULTS) {
        if (!record.root.has(key)) record.setFlag(key, fallback);
    }
    platform.setSoundEffectsEnabled(record.flag("soundEnabled", true));
    musicEnabled(record.flag("musicEnabled", true));
    platform.setFrameRateDisplay(record.flag("showFPS"));
    flippedGauges = record.flag("flippedGauges");
    setMode(MODE_MAINMENU);
}

void Game::update(double tickDelta) {
    if (platform.lastTypedCharacter() == RESET_CHARACTER || resetFlag) {
        resetFlag = false;
        platform.requestReset();
        return;
    }
    if (currentModule != nullptr) currentModule->update(tickDelta);
}

void Game::render() {
    if (currentModule != nullptr) currentModule->render();
}

void Game::screenControlPointerDown(const std::string& name, double x, double y) {
    if (currentModule != nullptr) currentModule->screenControlPointerDown(name, x, y);
}

void Game::screenControlPointerMove(const std::string& name, double x, double y) {
    if (currentModule != nullptr) currentModule->screenControlPointerMove(name, x, y);
}

void Game::screenControlPointerUp(const std::string& name, double x, double y) {
    if (currentModule != nullptr) currentModule->screenControlPointerUp(name, x, y);
}

void Game::callback(const std::string& callbackData) {
    static const std::string AWARD = "awardPoints";
    if (callbackData.compare(0, AWARD.size(), AWARD) != 0) return;

    std::size_t first = callbackData.find(' ');
    std::string amountText;
    if (first != std::string::npos) {
        std::size_t second = callbackData.find(' ', first + 1);
        amountText = callbackData.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    // A bad amount must not reach the balance: a non-finite Money would make
    // the save file unreadable at the next start.
    std::optional<double> amount = parseNumber(amountText);
    if (!amount) {
        platform.log("awardPoints ignored: no finite amount in \"" + callbackData + "\"");
        return;
    }
    if (!std::isfinite(record.money() + *amount)) {
        platform.log("awardPoints ignored: " + amountText +
                     " more points would overflow the balance");
        return;
    }
    record.addMoney(*amount);
    saveGame();
    platform.sendHostCommand("vpointsAdded " + amountText);
    platform.messageBox("Coins Awarded", "Added " + amountText + " coins.");
}

// --- operations for the screens ---------------------------------------------------

Screen* Game::moduleForMode(int m) const {
    if (m == MODE_GARAGE) return garageModule.get();
    if (m == MODE_RACESELECTION) return raceSelectionModule.get();
    if (m == MODE_MAINMENU) return mainMenuModule.get();
    if (m == MODE_SERVICE) return serviceModule.get();
    if (m == MODE_RACE) return raceModule.get();
    if (m == MODE_SHOP) return shopModule.get();
    return nullptr;
}

void Game::setMode(int newMode) {
    Screen* next = moduleForMode(newMode);
    if (next == nullptr) {
        platform.log("setMode: no screen for mode " + formatNumber(newMode));
        return;
    }
    mode = newMode;
    currentModule = next;
    if (newMode == MODE_RACE)
        stopMusic();
    else
        startMusic();
    if (modeObserver) modeObserver(newMode);
    currentModule->show();
}

void Game::startMusic() {
    if (musicSettingEnabled && MUSIC != 1) {
        platform.playMusic(MENU_MUSIC, true, 1.0, 1.0);
        MUSIC = 1;
    }
}

void Game::stopMusic() {
    if (MUSIC == 1) platform.stopMusic();
    MUSIC = 0;
}

void Game::musicEnabled(bool enabled) {
    musicSettingEnabled = enabled;
    if (enabled && mode != MODE_RACE) {
        stopMusic();
        startMusic();
    } else if (!enabled) {
        stopMusic();
    }
}

void Game::soundEnabled(bool enabled) {
    if (enabled && musicSettingEnabled && mode != MODE_RACE) {
        stopMusic();
        startMusic();
    } else if (!enabled || !musicSettingEnabled) {
        stopMusic();
    }
}

}  // namespace tg
