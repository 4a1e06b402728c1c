/*
 * Takes the player from the class column to the event grid to a confirmation dialog, then charges
 * and starts the pull, and later records its outcome. A button click only stores a closure in
 * pending_, which update runs once its loops over the buttons are done. An event click goes
 * through raceButtonReleased, startRace and selectedRace, and the dialog's answer comes back as a
 * string to MessageMenuCallback, which calls startEventPull. A pull waiting in the controller
 * joins the same path through offerGhost and startGhostPull. currentRaceClass and currentRaceLevel
 * carry the choice between these steps until cleanUp clears them.
 */
#include "screens/race_selection.h"

#include <algorithm>

#include "base/number_text.h"
#include "contract/online_rules.h"
#include "data/asset_registry.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "pull/day_track.h"
#include "pull/ghost_pull.h"
#include "pull/scoring.h"
#include "screens/navigation_row.h"
#include "ui/dialogs.h"
#include "ui/touch_control.h"

namespace tg {

namespace {

inline constexpr const char* BACKGROUND_TEX = "ui/MenuBackground.jpg";
// Besides dressing the quick pull button, this picture gives all four class buttons their size.
inline constexpr const char* QUICK_IDLE_TEX = "ui/RaceSelection/QuickRacesIdle.png";
inline constexpr const char* QUICK_PRESSED_TEX = "ui/RaceSelection/QuickRacesPressed.png";
inline constexpr const char* EVENT_IDLE_TEX = "ui/RaceSelection/RaceSelectionIdle.png";
inline constexpr const char* EVENT_PRESSED_TEX = "ui/RaceSelection/RaceSelectionPressed.png";
inline constexpr const char* TROPHY_TEX = "ui/RaceSelection/Trophy.png";

}  // namespace

// Each name is looked up among the class records, so its spelling must match a record's raceClass
// exactly. A name without a record becomes a quick pull button in makeButtons.
const std::array<const char*, 4>& RaceSelection::classButtonOrder() {
    static const std::array<const char*, 4> ORDER = {"Super Stock", "Super Farm", "Hot Farm",
                                                     QUICK_PULL};
    return ORDER;
}

// The class records are copied once and the vector is not resized afterwards, so pointers from
// classCopy and levelOf stay good for the life of the screen.
RaceSelection::RaceSelection(GameContext& ctx) : ctx_(ctx), classCopies_(raceInfo().classes()) {}

// Defined here and not in the header because the unique_ptr members need complete types when they
// are destroyed, and the header itself only forward-declares UIButton.
RaceSelection::~RaceSelection() = default;

const RaceClassRecord* RaceSelection::classCopy(const std::string& raceClass) const {
    for (const RaceClassRecord& c : classCopies_) {
        if (c.raceClass == raceClass) return &c;
    }
    return nullptr;
}

// Event numbers count from 1, so event 1 is index 0. An unknown class, number 0 or a number past
// the end of the list gives nullptr.
const RaceLevel* RaceSelection::levelOf(const std::string& raceClass, int number) const {
    const RaceClassRecord* c = classCopy(raceClass);
    if (c == nullptr || number < 1 || number > static_cast<int>(c->raceLevels.size()))
        return nullptr;
    return &c->raceLevels[static_cast<std::size_t>(number - 1)];
}

double RaceSelection::hideOffset() const {
    // One layout width, or the whole screen's width in the group's units on a
    // screen wider than the layout, so a hidden button never peeps in.
    const double s = uiScale(ctx_.platform);
    // A scale of 0 would divide by zero. It yields 0 units instead, and the constant below then
    // wins.
    const double screenUnits = s > 0 ? ctx_.platform.host().viewportWidth() / s : 0;
    // A viewport 3000 wide at scale 2 is 1500 units, so 1500 is used; one 1000 wide at scale 1
    // stays at 1280.
    return std::max(RACE_SELECTION_HIDE_OFFSET, screenUnits);
}

// Builds both groups afresh with the class column in place and the event grid hidden. Event
// buttons get no label or action here: selectRaceClass fills them in for the class chosen.
void RaceSelection::makeButtons() {
    raceClassButtons_.clear();
    raceButtons_.clear();
    const double hide = hideOffset();

    // The class column, top to bottom.
    const Size classSize = ctx_.textures.getTextureDimensions(QUICK_IDLE_TEX).value_or(Size{});
    // Four pictures and three gaps: at a picture height of 100 the column is 445 high and its
    // first top is 400 - 222.5 = 177.5.
    const double columnHeight = 4 * classSize.height + 3 * CLASS_BUTTON_GAP;
    const double classLeft = CLASS_BUTTON_CENTRE_X - classSize.width / 2;
    double top = RACE_SELECTION_MIDDLE_Y - columnHeight / 2;
    for (const char* name : classButtonOrder()) {
        const std::string raceClass = name;
        const RaceClassRecord* record = classCopy(raceClass);
        const std::string idle = record != nullptr ? record->textures.idle : QUICK_IDLE_TEX;
        const std::string pressed =
            record != nullptr ? record->textures.pressed : QUICK_PRESSED_TEX;
        SlidingButton b;
        b.onScreenX = classLeft;
        // Classes hide to the left and events to the right, so the two groups pass in the same
        // direction when one replaces the other.
        b.hiddenX = classLeft - hide;
        b.finalX = b.onScreenX;
        b.button =
            makeButton(ctx_, classLeft, top, classSize.width, classSize.height, "", idle, pressed);
        b.button->name = raceClass;
        b.button->anchor = ANCHOR_CENTRE;
        if (record != nullptr) {
            // The name is captured by value because the loop's string is gone by the time of a
            // click.
            b.button->onClickUp = [this, raceClass](UIButton&) {
                pending_ = [this, raceClass] { selectRaceClass(raceClass); };
            };
        } else {
            b.button->onClickUp = [this](UIButton&) { pending_ = [this] { quickPull(); }; };
        }
        raceClassButtons_.push_back(std::move(b));
        top += classSize.height + CLASS_BUTTON_GAP;
    }

    // The events: three rows of three, numbered row by row, waiting off
    // screen to the right.
    const Size eventSize = ctx_.textures.getTextureDimensions(EVENT_IDLE_TEX).value_or(Size{});
    // Three pictures and two gaps: at a picture width of 200 the grid is 640 wide and its left
    // edge is 640 - 320 = 320.
    const double gridWidth = 3 * eventSize.width + 2 * EVENT_BUTTON_GAP_X;
    const double gridHeight = 3 * eventSize.height + 2 * EVENT_BUTTON_GAP_Y;
    const double gridLeft = EVENT_BUTTON_CENTRE_X - gridWidth / 2;
    const double gridTop = RACE_SELECTION_MIDDLE_Y - gridHeight / 2;
    for (int n = 0; n < 9; ++n) {
        // The remainder gives the column and the whole division the row: n = 5 is column 2, row 1,
        // and becomes "event 6".
        const double left = gridLeft + (n % 3) * (eventSize.width + EVENT_BUTTON_GAP_X);
        const double y = gridTop + (n / 3) * (eventSize.height + EVENT_BUTTON_GAP_Y);
        SlidingButton b;
        b.onScreenX = left;
        b.hiddenX = left + hide;
        // The target equals the hidden edge exactly. drawnControls and viewportChanged tell a
        // hidden button from a shown one by comparing these values for equality.
        b.finalX = b.hiddenX;
        b.button = makeButton(ctx_, b.hiddenX, y, eventSize.width, eventSize.height, "",
                              EVENT_IDLE_TEX, EVENT_PRESSED_TEX);
        b.button->name = "event " + std::to_string(n + 1);
        b.button->anchor = ANCHOR_CENTRE;
        b.button->badgeAsset = TROPHY_TEX;
        b.button->badge = false;
        raceButtons_.push_back(std::move(b));
    }
}

// Starts again from the class column with new buttons, and drops any closed dialog or stored click
// left from an earlier stay.
void RaceSelection::show() {
    retiredMessages_.clear();
    retiredRaceDialogs_.clear();
    pending_ = nullptr;

    navigationButtons_.clear();
    // The back button has to stay first, since its click action is replaced below through index 0.
    navigationButtons_.push_back(setUpBackButton(ctx_, 0, *this));
    navigationButtons_.push_back(setUpServiceButton(ctx_, 1, *this));
    navigationButtons_.push_back(setUpShopButton(ctx_, 2, *this));
    navigationButtons_.push_back(setUpGarageButton(ctx_, 3, *this));
    // Back here is one level back, not straight to the main menu.
    navigationButtons_[0]->onClickUp = [this](UIButton&) { pending_ = [this] { backStep(); }; };

    makeButtons();
    screen = 0;
}

// Fits the nine shared buttons to the class and then swaps the two groups by changing their
// targets only; slide does the moving over the next updates. An unknown class changes nothing.
void RaceSelection::selectRaceClass(const std::string& raceClass) {
    const RaceClassRecord* record = classCopy(raceClass);
    if (record == nullptr) return;
    for (int n = 1; n <= 9 && n <= static_cast<int>(raceButtons_.size()); ++n) {
        UIButton& b = *raceButtons_[static_cast<std::size_t>(n - 1)].button;
        b.label = record->raceLevels[static_cast<std::size_t>(n - 1)].title;
        // This replaces the action left by the class chosen before, so a button cannot start an
        // event of the wrong class.
        b.onClickUp = [this, raceClass, n](UIButton&) {
            pending_ = [this, raceClass, n] { raceButtonReleased(raceClass, n); };
        };
        const Value* result = ctx_.record.resultRecord(raceClass, n);
        // Assigned either way and not just switched on, because the same button may still carry
        // another class's trophy. No result record means no trophy.
        b.badge = result != nullptr && result->get("status").asString() == RACE_STATUS_COMPLELTE;
    }
    currentRaceClass = raceClass;
    for (SlidingButton& b : raceClassButtons_) b.finalX = b.hiddenX;
    for (SlidingButton& b : raceButtons_) b.finalX = b.onScreenX;
    screen = 1;
}

// Reads the level of the active tractor's "Gas" entry. With no tractor services, no such entry or
// nothing in it the answer is 0, which the callers treat as an empty tank.
double RaceSelection::fuelLevel() const {
    const Value* services = ctx_.record.getActiveCarServiceItems();
    if (services == nullptr) return 0;
    const Value* gas = services->find("Gas");
    if (gas == nullptr) return 0;
    auto entry = fetchServiceItemKeysAndVals(*gas);
    return entry ? entry->second : 0;
}

// Goes straight to the pull with no dialog and no entry cost. A level of 0.5 is refused, while
// exactly 1 is enough.
void RaceSelection::quickPull() {
    if (fuelLevel() < 1) {
        ctx_.platform.host().messageBox("No Fuel",
                                        "Buy More Diesel To Continue from the service center");
        return;
    }
    // This destroys the class buttons, the clicked one among them, which is why a click reaches
    // quickPull through pending_ and not directly.
    cleanUp();
    ctx_.controller.startPull(PullEntry{});
}

// Only the entry rules are tested here; points and fuel are left to selectedRace.
void RaceSelection::raceButtonReleased(const std::string& raceClass, int number) {
    const RaceLevel* level = levelOf(raceClass, number);
    if (level == nullptr) return;
    RaceEntryCheck check = checkRaceEntry(*level, raceClass, ctx_.record, catalogue());
    if (!check.passed) {
        displayRaceSelectionError(raceClass, number, check.message);
        return;
    }
    startRace(raceClass, number);
}

void RaceSelection::displayRaceSelectionError(const std::string& raceClass, int number,
                                              const std::string& message) {
    // Title and note come from the event catalogue itself.
    const RaceLevel* level = raceInfo().level(raceClass, number);
    if (level == nullptr) return;
    raceInfoDialog_ = std::make_unique<Message>(ctx_, *this, level->title, message, level->notes);
}

void RaceSelection::startRace(const std::string& raceClass, int number) {
    selectedRace(raceClass, number);
}

// Opens the pre-pull dialog and charges nothing yet. Points are tested before fuel, so a player
// short of both reads about the points.
void RaceSelection::selectedRace(const std::string& raceClass, int number) {
    const RaceLevel* level = levelOf(raceClass, number);
    if (level == nullptr) return;
    // Points equal to the cost are enough.
    if (level->Cost > ctx_.record.money()) {
        raceInfoDialog_ =
            std::make_unique<Message>(ctx_, *this, level->title, NOT_ENOUGH_POINTS, "");
        return;
    }
    if (fuelLevel() <= 0) {
        raceInfoDialog_ = std::make_unique<Message>(ctx_, *this, level->title, NOT_GAS_TO_PULL, "");
        return;
    }
    // Both stay empty unless the record holds a numeric best time. The vehicle is read only along
    // with a time, so the dialog is not given a vehicle alone.
    std::optional<double> besttime;
    std::optional<std::string> bestvehicle;
    if (const Value* result = ctx_.record.resultRecord(raceClass, number)) {
        const Value& best = result->get("besttime");
        if (best.isNumber()) {
            besttime = best.asNumber();
            const Value& vehicle = result->get("bestvehicle");
            if (vehicle.isString()) bestvehicle = vehicle.asString();
        }
    }
    // Set once both checks have passed; startEventPull reads it when the dialog answers "pull".
    currentRaceLevel = number;
    // Until the first event is won, its dialog says how a launch goes.
    std::string hint;
    const Value* result = ctx_.record.resultRecord(raceClass, number);
    if (number == 1 &&
        (result == nullptr || result->get("status").asString() != RACE_STATUS_COMPLELTE))
        hint = FIRST_PULL_HINT;
    raceSelectionDialog_ = std::make_unique<RaceDialog>(ctx_, *this, level->title, level->Cost,
                                                        level->Payout, besttime, bestvehicle, hint);
    // A ranked pull runs on the day's track, the same for everyone.
    if (const std::optional<std::uint32_t> track =
            todaysTrackSeed(ctx_.settings, leaderboardNumber(raceClass)))
        raceSelectionDialog_->trackLine = todaysTrackText(*track);
}

// Moving a dialog out leaves its pointer null, which is how update and drawnControls see that no
// dialog is open. The retired ones are freed at the next update or show.
void RaceSelection::closeDialogs() {
    if (raceInfoDialog_) retiredMessages_.push_back(std::move(raceInfoDialog_));
    if (raceSelectionDialog_) retiredRaceDialogs_.push_back(std::move(raceSelectionDialog_));
}

// Each string is the answer of a dialog button, and an unknown one is ignored. Answers that leave
// the controller's pending pull in place, "ghostSelect" and "ghostShop", make update offer it
// again later.
void RaceSelection::MessageMenuCallback(const std::string& message) {
    if (message == "quit") {
        closeDialogs();
    } else if (message == "pull") {
        // Closed before the start, because startEventPull may put up a message of its own that a
        // later close would take away.
        closeDialogs();
        startEventPull();
    } else if (message == "ghostBack") {
        // The controller's pull must go as well as ghost_, or the next update would offer it
        // again.
        ctx_.controller.dropPendingGhost();
        ghost_.reset();
        closeDialogs();
    } else if (message == "ghostPull") {
        closeDialogs();
        startGhostPull();
    } else if (message == "ghostSelect") {
        // The pull waits: the dialog opens again for the tractor selected.
        ctx_.record.setSelectedCar(ghostTractor_);
        saveGame(ctx_);
        ghost_.reset();
        closeDialogs();
    } else if (message == "ghostShop") {
        // Still waiting when the player is back with a tractor of the class.
        ghost_.reset();
        closeDialogs();
        cleanUp();
        ctx_.controller.setMode(MODE_SHOP);
    }
}

// With the controller's pull dropped, closing this message does not bring the offer back. ghost_
// may hold the last reference to the pull, so a caller must not use the pull's data after this
// returns.
void RaceSelection::refuseGhost(const std::string& title, const std::string& why) {
    ctx_.controller.dropPendingGhost();
    ghost_.reset();
    raceInfoDialog_ = std::make_unique<Message>(ctx_, *this, title, why, "");
}

// Asks in turn whether the other tractor is in the catalogue, whether the player's active tractor
// is of its class, whether the event can be entered and paid for, and whether there is fuel. A
// failure drops the pull, except for the wrong class: there the pull stays pending while the
// player selects or buys a tractor.
void RaceSelection::offerGhost() {
    ghost_ = ctx_.controller.pendingGhost();
    if (!ghost_) return;
    const GhostPull& g = *ghost_;
    const std::string title = "Pull against " + g.name;
    const TractorItem* theirs = catalogue().tractor(g.setup.tractor);
    if (theirs == nullptr) {
        refuseGhost(title, "That pull's tractor is not sold here.");
        return;
    }
    const std::string& raceClass = theirs->carClass;
    const std::string result = formatPullResult(g.distance, g.stopSeconds);
    const std::string pulled =
        g.name + " pulled " + result + " with the " + g.setup.tractor + " (" + raceClass + ")";
    const TractorItem* mine = ctx_.record.getActiveCar();
    // Having no active tractor is handled like having one of another class.
    if (mine == nullptr || mine->carClass != raceClass) {
        // The first the player owns of that class, by name.
        ghostTractor_.clear();
        for (const TableEntry& e : ctx_.record.cars().entries()) {
            // Numeric keys and names the catalogue does not know are passed over.
            const TractorItem* owned = e.key.isNumber ? nullptr : catalogue().tractor(e.key.text);
            // Keeps the smallest name so far, so the entries may come in any order: "Beta"
            // followed by "Alpha" ends with "Alpha".
            if (owned != nullptr && owned->carClass == raceClass &&
                (ghostTractor_.empty() || e.key.text < ghostTractor_))
                ghostTractor_ = e.key.text;
        }
        if (!ghostTractor_.empty()) {
            raceInfoDialog_ = std::make_unique<Message>(ctx_, *this, title, pulled + ".",
                                                        "Pull with your " + ghostTractor_ + "?");
            // The last two strings are the answers MessageMenuCallback receives for this button
            // and for backing out.
            raceInfoDialog_->addAction("Select", "ghostSelect", "ghostBack");
        } else {
            raceInfoDialog_ = std::make_unique<Message>(
                ctx_, *this, title, pulled + ".",
                "Buy a " + raceClass + " tractor in the shop to pull against it.");
            raceInfoDialog_->addAction("Shop", "ghostShop", "ghostBack");
        }
        return;
    }
    std::string event = "A quick pull";
    // A quick pull has no entry rules and no cost, so only the fuel test below applies to it.
    if (g.event != QUICK_PULL_EVENT) {
        const RaceLevel* level = levelOf(raceClass, g.event);
        if (level == nullptr) {
            refuseGhost(title, "That pull's event is not held here.");
            return;
        }
        const RaceEntryCheck check = checkRaceEntry(*level, raceClass, ctx_.record, catalogue());
        if (!check.passed) {
            // The check can fail without a message of its own; the event's notes then give the
            // reason.
            refuseGhost(level->title, check.message.empty() ? level->notes : check.message);
            return;
        }
        if (level->Cost > ctx_.record.money()) {
            refuseGhost(level->title, NOT_ENOUGH_POINTS);
            return;
        }
        event = level->title + ", cost " + formatNumber(level->Cost) + ", payout " +
                formatNumber(level->Payout);
    }
    if (fuelLevel() < 1) {
        refuseGhost(title, NOT_GAS_TO_PULL);
        return;
    }
    // Raced for the board on today's track; on another day's, for practice.
    const bool today = todaysTrackSeed(ctx_.settings, leaderboardNumber(raceClass)) == g.seed;
    // When there is no seed for today the comparison is false whatever the pull's seed, so the
    // pull is announced as practice.
    std::string note = today ? todaysTrackText(g.seed) : practiceTrackText(g.day) + ", not ranked";
    // A count of 1 adds "Beaten 1 time", 3 adds "Beaten 3 times" and 0 adds nothing.
    if (g.beaten > 0)
        note += ". Beaten " + formatNumber(g.beaten) + (g.beaten == 1 ? " time" : " times");
    raceInfoDialog_ =
        std::make_unique<Message>(ctx_, *this, title, event + ". " + pulled + ".", note + ".");
    raceInfoDialog_->addAction("Pull", "ghostPull", "ghostBack");
}

// The move empties ghost_ and the controller's pull is dropped before anything starts, so the same
// pull is not offered again on return. The local pointer keeps it alive until the pull entry takes
// it over.
void RaceSelection::startGhostPull() {
    std::shared_ptr<const GhostPull> ghost = std::move(ghost_);
    ctx_.controller.dropPendingGhost();
    if (!ghost) return;
    if (ghost->event == QUICK_PULL_EVENT) {
        cleanUp();
        ctx_.controller.startPull(PullEntry{.ghost = ghost});
        return;
    }
    const TractorItem* tractor = catalogue().tractor(ghost->setup.tractor);
    if (tractor == nullptr) return;
    // This path does not pass through selectRaceClass or selectedRace, so the choice
    // startEventPull depends on is set here.
    currentRaceClass = tractor->carClass;
    currentRaceLevel = ghost->event;
    startEventPull(ghost);
}

// The order matters: the entry is charged first, and only an accepted one is reported to the
// career, clears the screen and starts the pull.
void RaceSelection::startEventPull(std::shared_ptr<const GhostPull> ghost) {
    // Without a chosen event there is nothing to start.
    if (!currentRaceClass || !currentRaceLevel) return;
    // Class and number are copied because cleanUp resets both members before the pull entry is
    // filled in.
    const std::string raceClass = *currentRaceClass;
    const int number = *currentRaceLevel;
    // This points into classCopies_, which cleanUp leaves alone, so goal and payout can still be
    // read after it.
    const RaceLevel* level = levelOf(raceClass, number);
    if (level == nullptr) return;

    // The balance may have changed since the dialog opened (the entry and
    // the fuel were checked when it did).
    if (const Refusal refused = enterEvent(ctx_.record, raceClass, number)) {
        ctx_.platform.host().log("The event was not entered: " + *refused);
        // The player gets the points message whatever the refusal was; the actual reason goes to
        // the log only.
        raceInfoDialog_ =
            std::make_unique<Message>(ctx_, *this, level->title, NOT_ENOUGH_POINTS, "");
        return;
    }
    ctx_.controller.careerStep(
        CareerAction{.kind = CAREER_ENTER, .category = raceClass, .number = number});
    cleanUp();
    ctx_.controller.startPull(PullEntry{.quick = false,
                                        .goalDistance = level->goal,
                                        .fixedPayout = level->Payout,
                                        .event = number,
                                        .ghost = std::move(ghost)});
    // cleanUp does not save here, so this call is what stores the charged entry.
    saveGame(ctx_);
}

// Takes the event from the player record and not from currentRaceClass and currentRaceLevel, which
// cleanUp cleared before the pull began. Quick pulls keep no event result.
void RaceSelection::postRaceUpdate(int result, double distanceFeet) {
    if (ctx_.controller.pullEntry().quick) return;
    const Value& raceClass = ctx_.record.root.get("currentRaceClass");
    const Value& number = ctx_.record.root.get("currentRaceLevel");
    if (!raceClass.isString() || !number.isNumber()) return;
    const int n = static_cast<int>(number.asNumber());
    // Only numbers 1 to 9 belong to an event; anything else is left unrecorded.
    if (n < 1 || n > 9) return;

    const std::string eventClass = raceClass.asString();
    recordEventResult(ctx_.record, eventClass, n, result == RACE_RESULT_WIN, distanceFeet);
    saveGame(ctx_);
}

// From the events this reverses the swap made by selectRaceClass and stays on the screen. From the
// classes it cleans up and goes to the main menu.
void RaceSelection::backStep() {
    if (screen == 1) {
        for (SlidingButton& b : raceClassButtons_) b.finalX = b.onScreenX;
        for (SlidingButton& b : raceButtons_) b.finalX = b.hiddenX;
        screen = 0;
        return;
    }
    cleanUp();
    ctx_.controller.setMode(MODE_MAINMENU);
}

void RaceSelection::slide(SlidingButton& b, double delta) {
    UIButton& button = *b.button;
    const double step = RACE_SELECTION_SLIDE_SPEED * delta;
    if (button.x < b.finalX) {
        button.x = std::min(b.finalX, button.x + step);
    } else if (button.x > b.finalX) {
        button.x = std::max(b.finalX, button.x - step);
    }
}

// Closed dialogs are freed first, outside their own callbacks. The back key uses up the whole
// frame, and an open dialog stops the class and event buttons from sliding or taking clicks while
// the navigation row stays live.
void RaceSelection::update(double delta) {
    retiredMessages_.clear();
    retiredRaceDialogs_.clear();
    pending_ = nullptr;

    if (ctx_.platform.input().lastSpecialKey() == SPECIAL_KEY_BACK) {
        // Backing out of a board pull's dialog lets the pull go; any other
        // open dialog is closed, as its Back does; the view behind stays.
        if (ghost_)
            MessageMenuCallback("ghostBack");
        else if (raceInfoDialog_ || raceSelectionDialog_)
            closeDialogs();
        else
            backStep();
        return;
    }
    // A pending pull waits for any open dialog to close, so it does not replace one.
    if (!raceInfoDialog_ && !raceSelectionDialog_ && ctx_.controller.pendingGhost()) offerGhost();
    if (raceInfoDialog_) {
        raceInfoDialog_->update(delta);
    } else if (raceSelectionDialog_) {
        raceSelectionDialog_->update(delta);
    } else {
        for (SlidingButton& b : raceClassButtons_) {
            slide(b, delta);
            b.button->update(delta);
        }
        for (SlidingButton& b : raceButtons_) {
            slide(b, delta);
            b.button->update(delta);
        }
    }
    for (std::size_t i = 0; i < navigationButtons_.size(); ++i)
        navigationButtons_[i]->update(delta);

    if (pending_) {
        // The closure is moved out and pending_ emptied before the call, so the action may store a
        // new one or clean up the screen without destroying the function that is running.
        std::function<void()> action = std::move(pending_);
        pending_ = nullptr;
        action();
    }
}

// Recomputes the hidden edges for the new width. A button at rest off screen jumps to its new
// place, while one in mid-slide keeps its position and heads for the updated target.
void RaceSelection::viewportChanged() {
    const double hide = hideOffset();
    auto rehide = [](SlidingButton& b, double hiddenX) {
        // Both comparisons need the old hiddenX, so it is overwritten last. With onScreenX 540 and
        // the offset growing from 1280 to 1500, a hidden class button goes from -740 to -960.
        if (b.finalX == b.hiddenX) b.finalX = hiddenX;
        if (b.button->x == b.hiddenX) b.button->x = hiddenX;
        b.hiddenX = hiddenX;
    };
    for (SlidingButton& b : raceClassButtons_) rehide(b, b.onScreenX - hide);
    for (SlidingButton& b : raceButtons_) rehide(b, b.onScreenX + hide);
}

// An open dialog's controls stand in for the class and event buttons, while the navigation row is
// listed in either case.
std::vector<DrawnControl> RaceSelection::drawnControls() const {
    std::vector<DrawnControl> out;
    if (raceInfoDialog_) {
        out = raceInfoDialog_->drawnControls();
    } else if (raceSelectionDialog_) {
        out = raceSelectionDialog_->drawnControls();
    } else {
        // The buttons on show or sliding in; the hidden ones take no touch.
        for (const auto* list : {&raceClassButtons_, &raceButtons_}) {
            for (const SlidingButton& b : *list) {
                // Tests the target and not the position, so a group drops out of the list as soon
                // as it starts to leave.
                if (b.finalX == b.onScreenX) out.push_back(b.button->drawnControl());
            }
        }
    }
    for (const auto& b : navigationButtons_) out.push_back(b->drawnControl());
    return out;
}

// Both groups are drawn whatever the screen, since the hidden one lies outside the view. Dialogs
// come after the buttons so that they cover them.
void RaceSelection::render() {
    drawMenuBackground(ctx_, BACKGROUND_TEX);
    for (const SlidingButton& b : raceClassButtons_) b.button->render();
    for (const SlidingButton& b : raceButtons_) b.button->render();
    for (const auto& b : navigationButtons_) b->render();
    if (raceInfoDialog_) raceInfoDialog_->render();
    if (raceSelectionDialog_) raceSelectionDialog_->render();
    drawFooter(ctx_);
}

// Dialogs are retired and not destroyed, because this also runs from inside a dialog's callback.
// The event buttons stay until show rebuilds them.
void RaceSelection::cleanUp() {
    currentRaceClass.reset();
    currentRaceLevel.reset();
    // Destroys the buttons, so this must not run while update is looping over them.
    raceClassButtons_.clear();
    screen = 0;
    closeDialogs();
}

}  // namespace tg
