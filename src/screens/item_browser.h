#pragma once

// The item browser that the garage and the shop share: a two-level column of
// category buttons at the left, the carousel in the middle (a spinning tractor
// or a part picture between two arrows, the action button below), and the gear
// panel of the adjustable transmission. Each screen supplies its own lists,
// the item on show, the action button's caption and what pressing it does.
//
// Positions are reference-layout units (1280 x 768) unless a name says pixels.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/screen.h"
#include "data/career.h"
#include "data/catalogue.h"
#include "screens/carousel.h"
#include "screens/gear_panel.h"
#include "ui/screen_control.h"

namespace tg {

struct GameContext;
class UIButton;

inline constexpr const char* BROWSER_IDLE_TEX = "ui/RaceSelection/RaceSelectionIdle.png";
inline constexpr const char* BROWSER_PRESSED_TEX = "ui/RaceSelection/RaceSelectionPressed.png";
inline constexpr const char* BROWSER_SELECTED_TEX = "ui/RaceSelection/RaceSelectionSelected.png";
inline constexpr const char* MENU_BACKGROUND_TEX = "ui/MenuBackground.jpg";

inline constexpr const char* BACK_CATEGORY = "back";
inline constexpr const char* TRACTORS_CATEGORY = "Tractors";
inline constexpr const char* POINTS_CATEGORY = "Points";
inline constexpr const char* FREE_POINTS_CATEGORY = "Free Points";
inline constexpr const char* ADJ_TRANS = ADJUSTABLE_TRANSMISSION;

inline constexpr double LINEUP_X = 145;             // a lineup on display
inline constexpr double LINEUP_HIDDEN_X = -335;     // a lineup off screen
inline constexpr double LINEUP_SLIDE_SPEED = 3000;  // units per second
inline constexpr double PARENT_FIRST_Y = 75;        // parent i (from 1) at 75 + 80 i
inline constexpr double PARENT_STEP_Y = 80;
inline constexpr double CHILD_FIRST_Y = 170;  // child k (from 0) at 170 + 85 k
inline constexpr double CHILD_STEP_Y = 85;
inline constexpr double BACK_Y = 620;
inline constexpr double CATEGORY_SCALE_X = 0.8;
inline constexpr double CATEGORY_SCALE_Y = 0.4;
inline constexpr double ITEM_NAME_X = 640;  // the item's name, centred
inline constexpr double ITEM_NAME_Y = 170;
inline constexpr double HORSE_POWER_X = 900;  // the horse power line
inline constexpr double HORSE_POWER_Y = 485;

// One parent of the category tree with its children, top to bottom.
struct CategoryGroup {
    std::string parent;
    std::vector<std::string> children;
};

// The tree of the shop; the garage has every group but "Points".
std::vector<CategoryGroup> browserCategoryTree(bool withPoints);

// Where "back" stands under a lineup of `children` entries: 620, or 85 below
// the last child when that one would reach it (a six-entry lineup).
double backButtonY(std::size_t children);
// The reference rows of the top-level lineup, and of a child lineup of
// `children` entries with "back" last.
std::vector<double> parentRows(std::size_t count);
std::vector<double> childRows(std::size_t children);

// A category button; a parent holds the indices of its children's buttons
// (the shared "back" last).
struct CategoryButton {
    ScreenControl control;
    std::vector<std::size_t> children;
    bool selectWhenPressEnds = false;  // a chosen child shows selectedTex after its press

    bool isParent() const { return !children.empty(); }
};

class ItemBrowser : public Screen {
public:
    ~ItemBrowser() override;

    void show() override;
    void update(double delta) override;
    void render() override;
    void cleanUp() override;
    void screenControlPointerMove(const std::string& name, double x, double y) override;
    void screenControlPointerUp(const std::string& name, double x, double y) override;
    void viewportChanged() override;
    std::vector<DrawnControl> drawnControls() const override;
    void adjust(const std::string& name, int steps, bool fine) override;

    // `addBuiltins`: the selected tractor's built-in parts owned (and
    // installed where nothing else is). The pull uses the garage's.
    void addBuiltins();

    // --- what the screen shows (read by tests and the other screens) ----------
    bool shown() const { return shown_; }
    const std::optional<std::string>& categorySelection() const { return categorySelection_; }
    const Carousel& carousel() const { return carousel_; }
    const ActionButtonState& action() const { return action_; }
    const GearPanel& gearPanel() const { return gearPanel_; }
    // The buttons of the lineup on display, top to bottom.
    std::vector<const CategoryButton*> lineupOnDisplay() const;

    // The hooks of each screen. By default, what the carousel shows in the
    // chosen category; none without a category or an item.
    virtual const Item* getCurrentItem() const;
    virtual std::optional<std::string> getCurrentItemName() const;

protected:
    ItemBrowser(GameContext& ctx, bool withPoints, std::string firstActionLabel);

    // The list of a catalogue category, built when it is chosen.
    virtual void buildList(const std::string& category) = 0;
    // Sets action_ (and pushes it to the action button).
    virtual void updateActionButton() = 0;
    virtual void handleActionPress() = 0;
    // The navigation buttons of slots 1 and 2.
    virtual void makeNavigationButtons() = 0;
    // The carousel's item and the information area.
    virtual void drawCurrentItem(const Item& item) = 0;
    // Extra steps of "Tractors" and "back"; the shop has none.
    virtual void onTractors() {}
    virtual void onBack() {}
    virtual void onFreePoints() {}

    // --- shared operations ------------------------------------------------------
    void setAction(ActionButtonState state);
    // Drops the lineup, the carousel and the controls; show builds them anew.
    void forgetControls();
    void checkButtonActivity();
    void createPrevNextControls();
    void deletePrevNextControls();
    bool hasNextItem() const;
    bool hasPreviousItem() const;
    void nextItem();
    void previousItem();
    void chooseCategory(const std::string& name);
    void pressBack();
    // The install operation: the current item (a part the selected tractor
    // owns in the chosen category) swaps places with the installed one, and
    // the built-in parts follow. False when it could not be installed.
    bool installCurrentItem();
    // Every button of the lineup on display but "Tractors" made available.
    void enableLineup();

    void drawTractor(const Item& item);
    void drawHorsePower(const Item& item);
    void drawName(const std::string& name);

    GameContext& ctx_;
    Platform& platform_;
    bool withPoints_;
    std::string firstActionLabel_;
    bool shown_ = false;

    std::optional<std::string> categorySelection_;
    Carousel carousel_;
    ActionButtonState action_;
    GearPanel gearPanel_;

    std::vector<CategoryButton> buttons_;  // every category button; "back" first
    std::vector<std::size_t> refCategoryButtons_, categoryButtons_, backCat_;
    std::optional<ScreenControl> previous_, next_, actionControl_;
    std::vector<std::unique_ptr<UIButton>> navigationButtons_;

private:
    CategoryButton* findInLineup(const std::string& name);
    // The parent whose children are on display; none at the top level.
    const CategoryButton* parentOnDisplay() const;
    // Every lineup's rows for this viewport (spread for fingers where needed).
    void placeLineups();
    void placeBack();
    void hideLineup(const std::vector<std::size_t>& lineup);
    void updateControls(double delta);
};

}  // namespace tg
