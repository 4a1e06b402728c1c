/*
 * Runs the main menu as a screen: show() builds the sliding buttons, settles the promotion and any
 * waiting gift, and update() and render() then carry each frame. A button's click-up is only noted
 * during the button loops and handed on afterwards to screenControlPointerUp, which also serves
 * the promotion control. While the options overlay exists it takes over update() and the menu's
 * own clicks are ignored. Each way out to another mode, and quitting, calls cleanUp() first, which
 * saves the game and drops the platform controls. The player record and settings in the shared
 * context carry the state that outlives the menu.
 */
#include "screens/main_menu.h"

#include <algorithm>

#include "data/asset_registry.h"
#include "data/career_action.h"
#include "data/player_record.h"
#include "screens/navigation_row.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/touch_control.h"

namespace tg {

namespace {

inline constexpr const char* BACKGROUND_TEX = "ui/MenuBackground.jpg";
inline constexpr const char* LOGO_TEX = "ui/BrenwickLOGO.png";
inline constexpr const char* FACEBOOK_TEX = "ui/Facebook.png";
inline constexpr const char* ZANDERPOP_TEX = "ui/Zanderpop.png";
inline constexpr double BUTTON_SCALE_Y = 0.88;  // of the declared texture height
inline constexpr double PROMO_SCALE_Y = 0.8;
// The buttons stand in two clusters, Race, Garage, Service and Options at the
// left, Shop, Leaderboard and the promotion at the right; each cluster keeps
// its shape and moves as one, about the middle of its box.
inline constexpr Point LEFT_CLUSTER{317.5, 438.78};
// The x is the centre that Shop, Leaderboard and PROMO_X share, and the y matches the left
// cluster's. Moving one of those buttons means revisiting this point.
inline constexpr Point RIGHT_CLUSTER{983, 438.78};
inline constexpr Point LOGO_CORNER{20, 20};

inline constexpr const char* NO_TRACTOR_FOR_RACE =
    "You must purchase and select a vehicle in the garage first!";

}  // namespace

MainMenu::MainMenu(GameContext& ctx) : ctx_(ctx) {}

// The header forward declares UIButton and Options, and unique_ptr needs the complete types where
// it deletes them, so the destructor is defined here.
MainMenu::~MainMenu() = default;

// Builds one button at the start of its slide; update() moves it from startX to finalX. The click
// handler captures `this`, so the menu must stay at the same address while its buttons live.
MenuButton MainMenu::makeMenuButton(const std::string& eventName, const std::string& normal,
                                    const std::string& pressed, double finalX, double y,
                                    double startX) {
    Size declared = ctx_.textures.getTextureDimensions(normal).value_or(Size{});
    MenuButton b;
    b.eventName = eventName;
    b.midX = startX;
    b.midY = y;
    b.finalX = finalX;
    // The drawn height is the declared one times 0.88: a texture 244 high becomes 214.72, so a top
    // at 175 gives a centre at 282.36.
    b.button = makeButtonCentered(ctx_, startX, y, declared.width, declared.height * BUTTON_SCALE_Y,
                                  "", normal, pressed);
    b.button->name = eventName;
    // The side is read from the slide's direction: 0 to 172 moves right and joins the left
    // cluster, 1400 to 983 moves left and joins the right one. A changed hidden x must stay on the
    // outer side of every final x, or a button takes the wrong anchor.
    b.button->anchor = startX < finalX ? LEFT_CLUSTER : RIGHT_CLUSTER;
    b.button->onClickUp = [this, eventName](UIButton&) { pendingClick_ = eventName; };
    return b;
}

// Rebuilds everything from scratch, so the slide starts over at each call and pointers obtained
// earlier from button() are no longer valid.
void MainMenu::show() {
    leftButtons_.clear();
    rightButtons_.clear();
    pendingClick_.reset();
    // Final centres: Race's corner at (50, 175), Garage 11 below it, Service
    // 11 below Race and right of Garage, Options 17 below Service; Shop's top
    // at 175 and 30 from the right border, Leaderboard level with Service.
    const double left = buttonsHiddenX;
    const double right = buttonsHiddenXRight;
    leftButtons_.push_back(makeMenuButton("Race", "ui/MainMenu/RaceIdle.png",
                                          "ui/MainMenu/RacePressed.png", 317, 282.36, left));
    leftButtons_.push_back(makeMenuButton("Garage", "ui/MainMenu/GarageIdle.png",
                                          "ui/MainMenu/GaragePressed.png", 172, 551.64, left));
    leftButtons_.push_back(makeMenuButton("Service", "ui/MainMenu/ServiceIdle.png",
                                          "ui/MainMenu/ServicePressed.png", 445, 471.12, left));
    // Options has the same picture for both states, so a press does not change its texture.
    leftButtons_.push_back(makeMenuButton("Options", "ui/MainMenu/OptionsIdle.png",
                                          "ui/MainMenu/OptionsIdle.png", 445, 628.92, left));
    // "OpenFeint" is the key screenControlPointerUp matches to open the leaderboards, so the two
    // strings must change together.
    rightButtons_.push_back(makeMenuButton("OpenFeint", "ui/MainMenu/LeaderBoardIdle.png",
                                           "ui/MainMenu/LeaderBoardPressed.png", 983, 471.12,
                                           right));
    rightButtons_.push_back(makeMenuButton("Shop", "ui/MainMenu/ShopIdle.png",
                                           "ui/MainMenu/ShopPressed.png", 983, 282.36, right));

    makePromoButton();

    // The flag is lowered before the claim, so one raised flag leads to one attempt, whether it is
    // granted or refused.
    if (ctx_.settings.pointGiftAvailable) {
        ctx_.settings.pointGiftAvailable = false;
        if (const Refusal refused = claimGift(ctx_.record, ctx_.nowSeconds())) {
            // The hour was over at the start: the balance is at its most.
            // The hour starts again all the same.
            ctx_.record.root.set("lastGiftTime", ctx_.nowSeconds());
            ctx_.platform.host().log("The hourly gift is not added: " + *refused);
        } else {
            ctx_.controller.careerStep(CareerAction{.kind = CAREER_GIFT});
            ctx_.platform.host().messageBox(
                "Gift", "5 points have been added to your account.  Thanks for playing!");
        }
        // Saved on both paths, since a refusal also changes the record by restarting the hour.
        saveGame(ctx_);
    }
}

// Picks from the two record flags. With neither set, Android draws between the promotions and
// other platforms get Facebook; with one set, the other promotion is chosen; with both set, none
// is.
void MainMenu::makePromoButton() {
    const bool liked = ctx_.record.flag("likedOnFacebook");
    const bool downloaded = ctx_.record.flag("zanderpopDownloaded");
    std::optional<std::string> chosen;
    // The host is asked for the platform only when both flags are unset, because the tests before
    // it short-circuit.
    if (!liked && !downloaded && ctx_.platform.native().sendHostCommand("isAndroid") == "1") {
        chosen = ctx_.random.next() < 0.5 ? FACEBOOK_PROMO : ZANDERPOP_PROMO;
    } else if (liked && downloaded) {
        // Already empty, but the branch keeps the case with both flags set from falling through to
        // the last one, which would choose Zanderpop.
        chosen.reset();
    } else if (!liked) {
        chosen = FACEBOOK_PROMO;
    } else {
        chosen = ZANDERPOP_PROMO;
    }
    if (chosen) makePromoControl(*chosen);
}

void MainMenu::makePromoControl(const std::string& name) {
    // At most one promotion at a time.
    removePromoControls();
    const std::string texture = name == FACEBOOK_PROMO ? FACEBOOK_TEX : ZANDERPOP_TEX;
    promo_ = makeScreenControl(ctx_, {.name = name,
                                      .position = ScreenPoint{PROMO_X, PROMO_Y},
                                      .anchor = RIGHT_CLUSTER,
                                      .asset = texture,
                                      .pressedAsset = texture,
                                      .isInteractive = true,
                                      .scaleX = 1.0,
                                      .scaleY = PROMO_SCALE_Y});
}

// Removes both names without asking which is up, so it can be called with no promotion on show.
// The platform's control and promo_ go together, which keeps promotion() true to the screen.
void MainMenu::removePromoControls() {
    ctx_.platform.controls().removeScreenControl(FACEBOOK_PROMO);
    ctx_.platform.controls().removeScreenControl(ZANDERPOP_PROMO);
    promo_.reset();
}

std::optional<std::string> MainMenu::promotion() const {
    if (!promo_) return std::nullopt;
    return promo_->name;
}

// Returns a pointer into the button lists, good until show() refills them, or null for an unknown
// name. The promotion is not in these lists.
const MenuButton* MainMenu::button(const std::string& eventName) const {
    for (const auto* list : {&leftButtons_, &rightButtons_}) {
        for (const MenuButton& b : *list) {
            if (b.eventName == eventName) return &b;
        }
    }
    return nullptr;
}

void MainMenu::update(double delta) {
    // Frees an overlay retired in an earlier frame. This has to come before the overlay's update
    // below, which may retire the current one while its own code is still running.
    retiredOptions_.reset();
    if (optionsMenu_) {
        optionsMenu_->update(delta);
        return;
    }
    // Reached only with no overlay open, so the back key does not quit the game from within the
    // options.
    if (ctx_.platform.input().lastSpecialKey() == SPECIAL_KEY_BACK) {
        cleanUp();
        ctx_.platform.host().requestQuit();
        return;
    }
    // A pull to race from the boards or a challenge link: the pull
    // selection takes it from here.
    if (ctx_.controller.pendingGhost()) {
        // cleanUp() goes before setMode() because it removes all screen controls, which would
        // include any the next screen had already made.
        cleanUp();
        ctx_.controller.setMode(MODE_RACESELECTION);
        return;
    }
    for (MenuButton& b : leftButtons_) {
        b.button->modalUp = ctx_.settings.modalUp;
        b.button->update(delta);
        if (b.midX < b.finalX) {
            // The step is clamped so that the centre lands exactly on finalX and the slide ends:
            // from 300 with a delta of 0.016 the step is 32, and 332 becomes 317 for Race.
            b.midX = std::min(b.finalX, b.midX + MAIN_MENU_SLIDE_SPEED * delta);
            moveButtonByCenter(*b.button, b.midX, b.midY);
        }
    }
    for (MenuButton& b : rightButtons_) {
        b.button->modalUp = ctx_.settings.modalUp;
        b.button->update(delta);
        if (b.midX > b.finalX) {
            // The mirror of the left side: 1000 less 32 is 968, held at 983.
            b.midX = std::max(b.finalX, b.midX - MAIN_MENU_SLIDE_SPEED * delta);
            moveButtonByCenter(*b.button, b.midX, b.midY);
        }
    }
    runPending();
}

void MainMenu::runPending() {
    if (!pendingClick_) return;
    // The name is copied and the pending click cleared before the handler runs, so the click is
    // handled once even if the handler leaves the screen.
    std::string name = *pendingClick_;
    pendingClick_.reset();
    const MenuButton* b = button(name);
    screenControlPointerUp(name, b != nullptr ? b->midX : 0, b != nullptr ? b->midY : 0);
}

void MainMenu::render() {
    for (const MenuButton& b : leftButtons_) b.button->render();
    for (const MenuButton& b : rightButtons_) b.button->render();

    Platform& p = ctx_.platform;
    drawMenuBackground(ctx_, BACKGROUND_TEX);

    Size logo = ctx_.textures.getTextureDimensions(LOGO_TEX).value_or(Size{});
    Size logoPixels = scaleForUI(p, logo.width, logo.height);
    logoPixels.width *= 0.5;
    logoPixels.height *= 0.5;
    ScreenPoint corner = placeOnScreen(p, ANCHOR_TOP_LEFT, LOGO_CORNER);
    // drawQuad takes a centre, so half the size is added to the corner: a 200 by 100 logo with its
    // corner at (20, 20) is centred at (120, 70).
    p.draw().drawQuad(LOGO_TEX, corner.x + logoPixels.width / 2, corner.y + logoPixels.height / 2,
                      logoPixels.width, logoPixels.height, 0);

    drawFooter(ctx_);
    if (optionsMenu_) optionsMenu_->render();
}

void MainMenu::screenControlPointerUp(const std::string& name, double /*x*/, double /*y*/) {
    if (optionsMenu_) return;
    // Race, Garage and Service need a selected tractor and otherwise show a notice and stay here.
    // Shop is open without one, so a player who owns nothing can still get in.
    const bool selected = ctx_.record.tractorSelected();
    if (name == "Race") {
        if (selected) {
            cleanUp();
            ctx_.controller.setMode(MODE_RACESELECTION);
        } else {
            ctx_.platform.host().messageBox("Notice", NO_TRACTOR_FOR_RACE);
        }
    } else if (name == "Garage" || name == "Service") {
        if (selected) {
            cleanUp();
            ctx_.controller.setMode(name == "Garage" ? MODE_GARAGE : MODE_SERVICE);
        } else {
            ctx_.platform.host().messageBox("Notice", NO_VEHICLE_TEXT);
        }
    } else if (name == "Shop") {
        cleanUp();
        ctx_.controller.setMode(MODE_SHOP);
    } else if (name == "OpenFeint") {
        // Leaves the menu in place: no cleanUp() and no change of mode.
        ctx_.platform.native().sendHostCommand("showLeaderboards");
    } else if (name == "Options") {
        openOptions();
    } else if (name == FACEBOOK_PROMO) {
        facebookReleased();
    } else if (name == ZANDERPOP_PROMO) {
        zanderpopReleased();
    }
}

void MainMenu::facebookReleased() {
    ctx_.platform.native().sendHostCommand("openURL " +
                                           ctx_.settings.promotions.promotedPageAddress);
    // Taken down before the reward is claimed, so the control cannot be released twice. The next
    // choice of promotion waits for makePromoButton(), run by show() or on closing the options.
    removePromoControls();
    const Refusal refused = takePromotion(ctx_.record, FACEBOOK_PROMOTION);
    if (refused) {
        // Liked all the same: the promotion is not offered again.
        ctx_.record.setFlag("likedOnFacebook", true);
    } else {
        ctx_.controller.careerStep(
            CareerAction{.kind = CAREER_PROMOTION, .item = FACEBOOK_PROMOTION});
    }
    saveGame(ctx_);
    if (!refused)
        ctx_.platform.host().messageBox("Thanks!", "100 points have been added to your account.");
    else
        ctx_.platform.host().log("The 100 points are not added: " + *refused);
}

// Same order as the Facebook release, but the player gets no message. A refusal only skips the
// career step, and the record is saved either way.
void MainMenu::zanderpopReleased() {
    ctx_.platform.native().sendHostCommand("openApp " + ctx_.settings.promotions.promotedAppId);
    removePromoControls();
    if (!takePromotion(ctx_.record, ZANDERPOP_PROMOTION))
        ctx_.controller.careerStep(
            CareerAction{.kind = CAREER_PROMOTION, .item = ZANDERPOP_PROMOTION});
    saveGame(ctx_);
}

void MainMenu::openOptions() {
    if (optionsMenu_) return;
    optionsMenu_ = std::make_unique<Options>(ctx_, *this);
    const Value& root = ctx_.record.root;
    // A setting the record does not hold as a boolean keeps the overlay's own default. All three
    // are filled in before show().
    if (root.get("soundEnabled").isBool())
        optionsMenu_->soundEnabled = root.get("soundEnabled").asBool();
    if (root.get("musicEnabled").isBool())
        optionsMenu_->musicEnabled = root.get("musicEnabled").asBool();
    if (root.get("showFPS").isBool()) optionsMenu_->showFPS = root.get("showFPS").asBool();
    // The promotion is a platform control, apart from the game-drawn buttons, so it is removed
    // while the overlay is up; the "quit" callback chooses one again.
    removePromoControls();
    optionsMenu_->show();
}

void MainMenu::optionsMenuCallback(const std::string& info) {
    if (info == "quit") {
        if (!optionsMenu_) return;
        // The settings are read from the overlay before it is moved away below, after which
        // optionsMenu_ is null.
        ctx_.record.setFlag("soundEnabled", optionsMenu_->soundEnabled);
        ctx_.record.setFlag("musicEnabled", optionsMenu_->musicEnabled);
        ctx_.record.setFlag("showFPS", optionsMenu_->showFPS);
        saveGame(ctx_);
        retiredOptions_ = std::move(optionsMenu_);
        makePromoButton();
    } else if (info == "logout") {
        ctx_.platform.native().sendHostCommand("facebookLogout");
    }
}

// Refreshes the promotion control alone; the game-drawn buttons are not touched here.
void MainMenu::viewportChanged() {
    if (promo_) promo_->updateSettings(ctx_);
}

std::vector<DrawnControl> MainMenu::drawnControls() const {
    // With the overlay open its controls replace the menu's, matching which of them respond to
    // clicks.
    if (optionsMenu_) return optionsMenu_->drawnControls();
    std::vector<DrawnControl> out;
    for (const auto* list : {&leftButtons_, &rightButtons_}) {
        for (const MenuButton& b : *list) out.push_back(b.button->drawnControl());
    }
    return out;
}

// Leaves the button lists alone, since show() clears them. A retired overlay is kept until the
// next update() or the menu's destruction.
void MainMenu::cleanUp() {
    saveGame(ctx_);
    ctx_.platform.controls().removeAllScreenControls();
    promo_.reset();
    pendingClick_.reset();
    // An overlay open when the menu goes (a reset) goes with it; its
    // settings were saved as they were toggled.
    if (optionsMenu_) retiredOptions_ = std::move(optionsMenu_);
    // Lowered so that a raised flag does not carry over to the next screen.
    ctx_.settings.modalUp = false;
}

}  // namespace tg
