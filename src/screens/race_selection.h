#pragma once

// The pull selection screen: the player picks a tractor class (or the quick
// pull), then one of the class's nine events. It runs the checks before a
// pull, asks for confirmation with the pre-pull dialog, charges the entry
// cost, hands the pull's settings to the controller and switches to the
// pull. After every judged pull the pull screen reports back here and the
// event's result record is kept up to date.
//
// Positions are reference-layout units. The button rows are laid out in a
// frame 1280 by 800 (400 its vertical middle) and used as they stand.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/screen.h"
#include "data/race_info.h"
#include "pull/race_result_listener.h"
#include "ui/dialogs.h"

namespace tg {

struct GameContext;
struct GhostPull;
class UIButton;
class Message;
class RaceDialog;

inline constexpr double RACE_SELECTION_SLIDE_SPEED = 4000;  // units per second
inline constexpr double RACE_SELECTION_HIDE_OFFSET = 1280;  // one layout width
inline constexpr double RACE_SELECTION_MIDDLE_Y = 400;      // of the 800-high frame

// Class buttons: one column of four, centred on the frame's middle.
inline constexpr double CLASS_BUTTON_CENTRE_X = 640;
inline constexpr double CLASS_BUTTON_GAP = 15;
// Event buttons: three rows of three, centred on the frame's middle.
inline constexpr double EVENT_BUTTON_CENTRE_X = 640;
inline constexpr double EVENT_BUTTON_GAP_X = 20;
inline constexpr double EVENT_BUTTON_GAP_Y = 15;

inline constexpr const char* QUICK_PULL = "Quick Pull";  // the fourth class button

inline constexpr const char* NOT_ENOUGH_POINTS = "Not enough points for the pull";
inline constexpr const char* NOT_GAS_TO_PULL = "Not gas to pull";
// Under the first event's figures until it is won: the launch in one line.
inline constexpr const char* FIRST_PULL_HINT = "Hold the throttle up before the green";

// A button that slides along x towards `finalX` (its left edge).
struct SlidingButton {
    std::unique_ptr<UIButton> button;
    double onScreenX = 0;  // left edge in place
    double hiddenX = 0;    // left edge off screen
    double finalX = 0;     // where the slide is heading
};

class RaceSelection : public Screen, public DialogOwner, public RaceResultListener {
public:
    explicit RaceSelection(GameContext& ctx);
    ~RaceSelection() override;

    void show() override;
    void update(double delta) override;
    void render() override;
    void viewportChanged() override;
    std::vector<DrawnControl> drawnControls() const override;
    // Forgets the event on show and closes any open dialog (so "Pull" can
    // never start a pull without a chosen event). Does not save.
    void cleanUp() override;

    void MessageMenuCallback(const std::string& message) override;
    void postRaceUpdate(int result, double distanceFeet) override;

    void selectRaceClass(const std::string& raceClass);
    // The quick pull button: a free pull, refused without fuel.
    void quickPull();
    // An event button: its entry check, then the error or the hand-over.
    void raceButtonReleased(const std::string& raceClass, int number);
    // A failed entry check: the event's title and notes with `message`.
    void displayRaceSelectionError(const std::string& raceClass, int number,
                                   const std::string& message);
    // A passed entry check.
    void startRace(const std::string& raceClass, int number);
    // The points and fuel checks, then the pre-pull dialog.
    void selectedRace(const std::string& raceClass, int number);
    // "Pull" from the pre-pull dialog: charge, hand over, switch, save;
    // against `ghost` when one is given.
    void startEventPull(std::shared_ptr<const GhostPull> ghost = nullptr);
    // A board pull to race: the tractor it needs, the entry, then its dialog.
    void offerGhost();
    void startGhostPull();
    // The back button and the back key: events to classes, classes to menu.
    void backStep();

    // --- what the screen shows (read by tests) --------------------------------
    int screen = 0;  // 0: the class buttons, 1: the events of currentRaceClass
    std::optional<std::string> currentRaceClass;
    std::optional<int> currentRaceLevel;

    const std::vector<SlidingButton>& raceClassButtons() const { return raceClassButtons_; }
    const std::vector<SlidingButton>& raceButtons() const { return raceButtons_; }
    const std::vector<std::unique_ptr<UIButton>>& navigationButtons() const {
        return navigationButtons_;
    }
    const Message* raceInfoDialog() const { return raceInfoDialog_.get(); }
    const RaceDialog* raceSelectionDialog() const { return raceSelectionDialog_.get(); }
    // The screen's own copy of a class record; nullptr for an unknown class.
    const RaceClassRecord* classCopy(const std::string& raceClass) const;
    // The class names of the class buttons top to bottom, the quick pull last.
    static const std::array<const char*, 4>& classButtonOrder();

private:
    // How far (layout units) a hidden button waits beside its place.
    double hideOffset() const;
    void makeButtons();
    void slide(SlidingButton& b, double delta);
    void closeDialogs();
    double fuelLevel() const;
    const RaceLevel* levelOf(const std::string& raceClass, int number) const;

    GameContext& ctx_;
    std::vector<RaceClassRecord> classCopies_;  // one per tractor class, made once

    std::vector<SlidingButton> raceClassButtons_;  // Super Stock, Super Farm, Hot Farm, quick
    std::vector<SlidingButton> raceButtons_;       // nine, row by row
    std::vector<std::unique_ptr<UIButton>> navigationButtons_;
    std::unique_ptr<Message> raceInfoDialog_;
    std::unique_ptr<RaceDialog> raceSelectionDialog_;
    // Dialogs closed from inside their own callback live until it returns.
    std::vector<std::unique_ptr<Message>> retiredMessages_;
    std::vector<std::unique_ptr<RaceDialog>> retiredRaceDialogs_;
    // A button's action runs after the loop that updated it, so an action
    // that leaves the screen never pulls the buttons from under the loop.
    std::function<void()> pending_;
    // The board pull whose dialog is open, and the player's tractor of its
    // class the dialog offers to select.
    std::shared_ptr<const GhostPull> ghost_;
    std::string ghostTractor_;
    // Drops the board pull and says why.
    void refuseGhost(const std::string& title, const std::string& why);
};

}  // namespace tg
