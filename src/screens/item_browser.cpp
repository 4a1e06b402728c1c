/*
 * Runs the screen that the garage and the shop share: a sliding column of category buttons that
 * feeds a carousel of items. The category buttons live in one flat list and lineups are lists of
 * indices into it, so changing level swaps index lists and creates no controls. show must come
 * first. A release then passes through screenControlPointerUp to a lineup change, a category
 * choice, an arrow step or the action, while update runs out presses, refreshes the arrows and
 * slides the lineup in. cleanUp saves, removes the controls and clears shown_, after which input
 * is ignored.
 */
#include "screens/item_browser.h"

#include <cmath>

#include "base/number_text.h"
#include "data/career.h"
#include "data/player_record.h"
#include "screens/browser_controls.h"
#include "screens/browser_groups.h"
#include "screens/navigation_row.h"
#include "screens/showroom.h"
#include "ui/layout.h"
#include "ui/touch_control.h"

namespace tg {

// "Points" goes last, so the other parents keep the same rows with it or without it.
std::vector<CategoryGroup> browserCategoryTree(bool withPoints) {
    std::vector<CategoryGroup> tree;
    for (const ShopGroup& group : shopGroups()) tree.push_back({group.parent, group.children});
    if (withPoints) tree.push_back({POINTS_CATEGORY, {FREE_POINTS_CATEGORY}});
    return tree;
}

double backButtonY(std::size_t children) {
    // Six entries reach down to 595, where "back" at 620 would overlap the
    // last one: such a lineup gets "back" one step further down.
    double belowLast = CHILD_FIRST_Y + CHILD_STEP_Y * static_cast<double>(children);
    // Five children put the next free row at 170 + 85 * 5 = 595, so "back" stays at 620; six put
    // it at 680, and that wins.
    return belowLast > BACK_Y ? belowLast : BACK_Y;
}

std::vector<double> parentRows(std::size_t count) {
    std::vector<double> rows;
    // The + 1 leaves the first step free: three parents stand at 155, 235 and 315.
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(PARENT_FIRST_Y + PARENT_STEP_Y * static_cast<double>(i + 1));
    return rows;
}

std::vector<double> childRows(std::size_t children) {
    std::vector<double> rows;
    for (std::size_t k = 0; k < children; ++k)
        rows.push_back(CHILD_FIRST_Y + CHILD_STEP_Y * static_cast<double>(k));
    // placeBack relies on "back" being last, as it takes rows.back(). With no children the list is
    // just {620}.
    rows.push_back(backButtonY(children));
    return rows;
}

// The context is held by reference and must outlive the screen. No control is made here; that
// waits for show.
ItemBrowser::ItemBrowser(GameContext& ctx, bool withPoints, std::string firstActionLabel)
    : ctx_(ctx),
      platform_(ctx.platform),
      withPoints_(withPoints),
      firstActionLabel_(std::move(firstActionLabel)) {}

// Defined here because the header only forward-declares UIButton, and destroying the pointers in
// navigationButtons_ needs the complete type.
ItemBrowser::~ItemBrowser() = default;

// --- building the screen ----------------------------------------------------------

void ItemBrowser::forgetControls() {
    // The index lists go together with buttons_, since an index kept longer would point into an
    // empty list. navigationButtons_ is left out: update walks it and rechecks shown_ before each
    // button, so it has to survive a cleanUp made on the way.
    categorySelection_.reset();
    carousel_.clear();
    buttons_.clear();
    refCategoryButtons_.clear();
    categoryButtons_.clear();
    backCat_.clear();
    previous_.reset();
    next_.reset();
    actionControl_.reset();
}

void ItemBrowser::show() {
    forgetControls();
    shown_ = true;

    // "back" has to be pushed first, because index 0 is written out for it at the end of each
    // parent's list and in placeBack.
    buttons_.push_back({makeCategoryControl(ctx_, BACK_CATEGORY, LINEUP_HIDDEN_X, BACK_Y), {}});
    const std::vector<CategoryGroup> tree = browserCategoryTree(withPoints_);
    for (std::size_t i = 0; i < tree.size(); ++i) {
        CategoryButton parent{
            makeCategoryControl(ctx_, tree[i].parent, LINEUP_X,
                                PARENT_FIRST_Y + PARENT_STEP_Y * static_cast<double>(i + 1)),
            {}};
        for (std::size_t k = 0; k < tree[i].children.size(); ++k) {
            // The index is noted before the push, so it names the button about to be added. A
            // first group of three children gets indices 1, 2 and 3, the list {1, 2, 3, 0} and its
            // parent at 4. Indices also outlast the vector's growth, which pointers would not.
            parent.children.push_back(buttons_.size());
            buttons_.push_back(
                {makeCategoryControl(ctx_, tree[i].children[k], LINEUP_HIDDEN_X,
                                     CHILD_FIRST_Y + CHILD_STEP_Y * static_cast<double>(k)),
                 {}});
        }
        parent.children.push_back(0);  // the shared "back"
        refCategoryButtons_.push_back(buttons_.size());
        buttons_.push_back(std::move(parent));
    }
    // The top level must be on display before checkButtonActivity runs, as that looks only at
    // categoryButtons_.
    categoryButtons_ = refCategoryButtons_;
    placeLineups();

    checkButtonActivity();
    createPrevNextControls();
    addBuiltins();

    actionControl_ = makeActionControl(ctx_, firstActionLabel_);
    // A first state, in place before the derived screen works out its own in updateActionButton.
    // The control exists by then, so setAction can push to it.
    action_ = {firstActionLabel_, true, false};
    updateActionButton();

    carousel_.rest();

    navigationButtons_.clear();
    navigationButtons_.push_back(setUpBackButton(ctx_, 0, *this));
    makeNavigationButtons();
}

void ItemBrowser::cleanUp() {
    saveGame(ctx_);
    // This clears the platform's side; forgetControls below drops the copies held here, so a later
    // show starts from nothing.
    platform_.controls().removeAllScreenControls();
    gearPanel_.remove(ctx_);
    shown_ = false;
    forgetControls();
}

void ItemBrowser::addBuiltins() {
    ctx_.record.addBuiltins();
}

// --- lineups ------------------------------------------------------------------------

const Item* ItemBrowser::getCurrentItem() const {
    const std::string* name = carousel_.currentName();
    if (!categorySelection_ || name == nullptr) return nullptr;
    return catalogue().find(*categorySelection_, *name);
}

std::optional<std::string> ItemBrowser::getCurrentItemName() const {
    const std::string* name = carousel_.currentName();
    if (name == nullptr) return std::nullopt;
    return *name;
}

std::vector<const CategoryButton*> ItemBrowser::lineupOnDisplay() const {
    // The pointers reach into buttons_ and hold only until the next show or cleanUp.
    std::vector<const CategoryButton*> out;
    for (std::size_t i : categoryButtons_) out.push_back(&buttons_[i]);
    return out;
}

const CategoryButton* ItemBrowser::parentOnDisplay() const {
    // After "back" is pressed backCat_ still holds the top level, so a filled list alone does not
    // mean that children are on display. What decides is whether a parent's whole list equals the
    // current lineup.
    if (backCat_.empty()) return nullptr;
    for (std::size_t i : backCat_) {
        if (buttons_[i].children == categoryButtons_) return &buttons_[i];
    }
    return nullptr;
}

void ItemBrowser::placeLineups() {
    if (buttons_.empty()) return;
    // Hidden lineups get their rows too, so opening a parent later needs a new position only for
    // "back".
    const std::vector<double> parents = columnRows(ctx_, parentRows(refCategoryButtons_.size()));
    for (std::size_t i = 0; i < refCategoryButtons_.size(); ++i) {
        CategoryButton& parent = buttons_[refCategoryButtons_[i]];
        moveControlToY(ctx_, parent.control, parents[i]);
        // The children, without the shared "back" at the end of the list.
        const std::size_t children = parent.children.size() - 1;
        const std::vector<double> rows = columnRows(ctx_, childRows(children));
        for (std::size_t k = 0; k < children; ++k)
            moveControlToY(ctx_, buttons_[parent.children[k]].control, rows[k]);
    }
    placeBack();
}

void ItemBrowser::placeBack() {
    // The shared "back" sits below whichever lineup is on display.
    const CategoryButton* parent = parentOnDisplay();
    // The - 1 leaves out the shared "back" itself. At the top level the count is 0, and "back"
    // waits off screen at its usual row.
    const std::size_t children = parent != nullptr ? parent->children.size() - 1 : 0;
    const std::vector<double> rows = columnRows(ctx_, childRows(children));
    moveControlToY(ctx_, buttons_[0].control, rows.back());
}

CategoryButton* ItemBrowser::findInLineup(const std::string& name) {
    for (std::size_t i : categoryButtons_) {
        if (buttons_[i].control.name == name) return &buttons_[i];
    }
    return nullptr;
}

void ItemBrowser::hideLineup(const std::vector<std::size_t>& lineup) {
    // Hiding is a jump, not a slide. It also puts the buttons where the next slide in starts.
    for (std::size_t i : lineup) moveControlTo(ctx_, buttons_[i].control, LINEUP_HIDDEN_X);
}

void ItemBrowser::checkButtonActivity() {
    const bool selected = ctx_.record.tractorSelected();
    for (std::size_t i : categoryButtons_) {
        ScreenControl& c = buttons_[i].control;
        if (c.name == TRACTORS_CATEGORY) continue;
        if (selected) {
            // A button that is already available is left alone, because setCategoryAvailable puts
            // the idle look back and would wipe a selected one.
            if (!controlAvailable(c)) setCategoryAvailable(ctx_, c, true);
        } else if (c.name != POINTS_CATEGORY && controlAvailable(c)) {
            setCategoryAvailable(ctx_, c, false);
        }
    }
}

void ItemBrowser::enableLineup() {
    // Unlike checkButtonActivity, this does not ask whether a tractor is selected, and it switches
    // nothing off.
    for (std::size_t i : categoryButtons_) {
        ScreenControl& c = buttons_[i].control;
        if (c.name != TRACTORS_CATEGORY && !controlAvailable(c)) {
            setCategoryAvailable(ctx_, c, true);
        }
    }
}

// --- the carousel ---------------------------------------------------------------------

void ItemBrowser::createPrevNextControls() {
    // Existing arrows are reset and not made a second time under the same name. They look disabled
    // until refreshArrow, called from update, finds that the carousel can move.
    if (previous_) {
        setArrowAvailable(ctx_, *previous_, false);
    } else {
        previous_ = makeArrowControl(ctx_, PREVIOUS_NAME, PREVIOUS_ARROW_X, true);
    }
    if (next_) {
        setArrowAvailable(ctx_, *next_, false);
    } else {
        next_ = makeArrowControl(ctx_, NEXT_NAME, NEXT_ARROW_X, false);
    }
}

void ItemBrowser::deletePrevNextControls() {
    // The platform knows the arrows by name, so they are removed there as well as here. The
    // has_value checks in the other methods then skip them.
    platform_.controls().removeScreenControl(PREVIOUS_NAME);
    platform_.controls().removeScreenControl(NEXT_NAME);
    previous_.reset();
    next_.reset();
}

bool ItemBrowser::hasNextItem() const {
    // With no category chosen the empty optional compares unequal to the string, so the carousel
    // is told that this is not the tractor list.
    return carousel_.hasNext(categorySelection_ == TRACTORS_CATEGORY);
}

bool ItemBrowser::hasPreviousItem() const {
    return carousel_.hasPrevious(categorySelection_ == TRACTORS_CATEGORY);
}

namespace {

// What leaves the carousel: a tractor's model or a part's picture.
std::pair<std::string, bool> outgoingOf(const Item* item) {
    if (item == nullptr) return {"", false};
    if (item->kind == ItemKind::Tractor) {
        return {static_cast<const TractorItem*>(item)->model, true};
    }
    return {item->textureName, false};
}

}  // namespace

void ItemBrowser::nextItem() {
    if (!hasNextItem()) return;
    // Read before the carousel moves: getCurrentItem by default follows the carousel and would
    // afterwards give the incoming item.
    auto [outgoing, isModel] = outgoingOf(getCurrentItem());
    carousel_.next(outgoing, isModel);
    updateActionButton();
}

void ItemBrowser::previousItem() {
    if (!hasPreviousItem()) return;
    auto [outgoing, isModel] = outgoingOf(getCurrentItem());
    carousel_.previous(outgoing, isModel);
    updateActionButton();
}

void ItemBrowser::setAction(ActionButtonState state) {
    // The state is kept even when there is no control to show it, since a press is judged by
    // action_.available and not by the button's look.
    action_ = std::move(state);
    if (actionControl_) setActionControl(ctx_, *actionControl_, action_);
}

// --- releases -----------------------------------------------------------------------

void ItemBrowser::screenControlPointerUp(const std::string& name, double /*x*/, double /*y*/) {
    if (!shown_) return;
    if (name.rfind(GEAR_KNOB_PREFIX, 0) == 0) gearPanel_.settle(ctx_);
    for (std::optional<ScreenControl>* c : {&previous_, &next_, &actionControl_}) {
        if (c->has_value() && (*c)->name == name) pressControl(ctx_, **c);
    }

    // The looks and the lineup are settled first, and the same name then goes on to the dispatch
    // below. Pressing a parent therefore opens its children and is also handled as a name there.
    if (CategoryButton* pressed = findInLineup(name)) {
        pressControl(ctx_, pressed->control);
        // The selected look waits for updateControls, so that it does not replace the pressed look
        // while the press still shows.
        if (!pressed->isParent() && name != BACK_CATEGORY) pressed->selectWhenPressEnds = true;
        for (std::size_t i : categoryButtons_) {
            CategoryButton& other = buttons_[i];
            if (&other == pressed) continue;
            // This also cancels a sibling whose press is still running; otherwise two buttons
            // could end up looking selected.
            other.selectWhenPressEnds = false;
            if (other.control.asset == BROWSER_SELECTED_TEX) {
                setControlAsset(ctx_, other.control, BROWSER_IDLE_TEX);
            }
        }
        if (pressed->isParent()) {
            std::vector<std::size_t> children = pressed->children;
            hideLineup(categoryButtons_);
            // The old lineup is saved before it is overwritten, and placeBack comes last because
            // it finds the parent through both backCat_ and categoryButtons_.
            backCat_ = categoryButtons_;
            categoryButtons_ = children;
            placeBack();
        }
    }

    if (name == FREE_POINTS_CATEGORY && withPoints_) {
        onFreePoints();
    } else if (name == TRACTORS_CATEGORY) {
        onTractors();
    } else if (name == PREVIOUS_NAME) {
        previousItem();
    } else if (name == NEXT_NAME) {
        nextItem();
    } else if (name == ACTION_NAME) {
        if (action_.available) handleActionPress();
    } else if (name == BACK_CATEGORY) {
        pressBack();
    } else if (name != categorySelection_) {
        // Releasing the current category again does not get here, so its list and the place in the
        // carousel are kept. With nothing chosen yet, any name differs.
        chooseCategory(name);
    }
}

void ItemBrowser::pressBack() {
    hideLineup(categoryButtons_);
    categoryButtons_ = backCat_.empty() ? refCategoryButtons_ : backCat_;
    // Run after the swap, since only the lineup on display is updated and the selection may have
    // changed while the top level was hidden.
    checkButtonActivity();
    onBack();
}

void ItemBrowser::chooseCategory(const std::string& name) {
    // A knob released on the gear panel is no choice.
    if (categorySelection_ == ADJ_TRANS && name.rfind(GEAR_KNOB_PREFIX, 0) == 0) return;
    if (name == ADJ_TRANS) {
        deletePrevNextControls();
        const Value* upgrades = ctx_.record.getActiveCarUpgrades();
        // The sliders appear only when the active car has the part installed; otherwise the
        // category shows just its list.
        if (upgrades != nullptr && upgrades->get(ADJ_TRANS).asString() == ADJ_TRANS) {
            gearPanel_.create(ctx_);
        }
    } else {
        createPrevNextControls();
        gearPanel_.remove(ctx_);
    }
    // Set before the list is built, because getCurrentItem looks the carousel's name up in this
    // category.
    categorySelection_ = name;
    if (catalogue().hasCategory(name)) {
        buildList(name);
    } else {
        // A name that has no list in the catalogue empties the carousel, so no item of the
        // previous category stays on show.
        carousel_.clear();
    }
    updateActionButton();
}

void ItemBrowser::screenControlPointerMove(const std::string& name, double x, double /*y*/) {
    if (shown_) gearPanel_.drag(ctx_, name, x);
}

// --- installing ---------------------------------------------------------------------

bool ItemBrowser::installCurrentItem() {
    const std::optional<std::string> part = getCurrentItemName();
    if (!part || !categorySelection_) return false;
    if (installPart(ctx_.record, *categorySelection_, *part)) return false;
    platform_.audio().playSound("sound/install_" + std::to_string(ctx_.random.nextInt(1, 3)) +
                                ".ogg");
    // The panel opens here because the category is already chosen, and releasing it again would do
    // nothing.
    if (*part == ADJ_TRANS) gearPanel_.create(ctx_);
    return true;
}

// --- one frame ------------------------------------------------------------------------

void ItemBrowser::updateControls(double delta) {
    for (std::optional<ScreenControl>* c : {&previous_, &next_, &actionControl_}) {
        if (c->has_value()) tickControl(ctx_, **c, delta);
    }
    // Every button's press runs out, also one whose lineup was just hidden,
    // so a parent never comes back still pressed and deaf to touches.
    for (CategoryButton& b : buttons_) {
        // Ticked before the test, so a press that ends in this frame gets its selected look in the
        // same frame.
        tickControl(ctx_, b.control, delta);
        if (b.selectWhenPressEnds && !b.control.ispressed) {
            b.selectWhenPressEnds = false;
            setControlAsset(ctx_, b.control, BROWSER_SELECTED_TEX);
        }
    }
}

void ItemBrowser::update(double delta) {
    const int key = platform_.input().lastSpecialKey();
    // The loop stops as soon as a button's update closes the screen, and shown_ is tested again
    // below before any control is touched.
    for (std::size_t i = 0; i < navigationButtons_.size() && shown_; ++i) {
        navigationButtons_[i]->update(delta);
    }
    if (key == SPECIAL_KEY_BACK && shown_) {
        cleanUp();
        ctx_.controller.setMode(MODE_MAINMENU);
        return;
    }
    if (!shown_) return;

    updateControls(delta);
    const bool listed = carousel_.currentName() != nullptr;
    // With an empty carousel the arrows are blanked altogether; otherwise each is live or disabled
    // by whether there is an item on its side.
    refreshArrow(ctx_, next_, hasNextItem(), listed);
    refreshArrow(ctx_, previous_, hasPreviousItem(), listed);
    for (std::size_t i : categoryButtons_) {
        ScreenControl& c = buttons_[i].control;
        if (controlX(c) < LINEUP_X) {
            // From -335 to 145 is 480 units, or 0.16 seconds. At 60 frames a second a step is 50:
            // nine bring the button to 115, and the tenth would reach 165 and is cut to 145.
            double x = controlX(c) + LINEUP_SLIDE_SPEED * delta;
            moveControlTo(ctx_, c, x > LINEUP_X ? LINEUP_X : x);
        }
    }
    carousel_.update(delta);
}

// --- drawing ----------------------------------------------------------------------------

void ItemBrowser::render() {
    platform_.draw().setProjection(2.0, 500.0, 60);
    platform_.draw().setCamera({0, -10, 4}, 75, 0);
    platform_.draw().setGlobalLight({0, -0.77, 0.5}, {1.0, 1.0, 1.0, 1}, {0.8, 0.8, 0.8, 1},
                                    {1.0, 1.0, 1.0, 1});
    for (const std::unique_ptr<UIButton>& b : navigationButtons_) b->render();

    drawMenuBackground(ctx_, MENU_BACKGROUND_TEX);

    if (const Item* item = getCurrentItem()) drawCurrentItem(*item);
    drawFooter(ctx_);
    gearPanel_.render(ctx_);
}

void ItemBrowser::drawTractor(const Item& item) {
    // Tested before the cast, so a caller may pass a part and nothing is drawn.
    if (item.kind != ItemKind::Tractor) return;
    drawShowroomTractor(ctx_, static_cast<const TractorItem&>(item), carousel_.itemSpin);
}

void ItemBrowser::drawHorsePower(const Item& item) {
    if (item.kind != ItemKind::Tractor) return;
    const auto& tractor = static_cast<const TractorItem&>(item);
    const Point at = infoPoint(platform_, HORSE_POWER_X, HORSE_POWER_Y);
    platform_.draw().drawText("info", "Horse Power: " + formatNumber(tractor.baseHP), at.x, at.y,
                              false);
}

void ItemBrowser::drawName(const std::string& name) {
    // The usual height is only a proposal; the gear panel returns the one to use.
    const Point at = carouselPoint(platform_, ITEM_NAME_X, gearPanel_.nameY(ctx_, ITEM_NAME_Y));
    platform_.draw().drawText("ui", name, at.x, at.y, true);
}

// --- the viewport --------------------------------------------------------------------

void ItemBrowser::viewportChanged() {
    if (!shown_) return;
    placeLineups();
    // moveControlToY skips a button whose row did not change, yet its place in pixels still
    // depends on the window, so the hidden and the unmoved ones are settled here too.
    for (CategoryButton& b : buttons_) b.control.updateSettings(ctx_);
    for (std::optional<ScreenControl>* c : {&previous_, &next_, &actionControl_}) {
        if (c->has_value()) (*c)->updateSettings(ctx_);
    }
    gearPanel_.relayout(ctx_);
}

std::vector<DrawnControl> ItemBrowser::drawnControls() const {
    std::vector<DrawnControl> out = navigationPlaces(navigationButtons_);
    // The gear panel's knobs are the platform's; keys and a pad turn them,
    // a row at a time.
    const std::vector<GearSlider>& sliders = gearPanel_.sliders();
    for (std::size_t n = 0; n < sliders.size(); ++n) {
        const Rect r = gearPanel_.travel(ctx_, n);
        // The knob is reported under its control's name, with the slider's travel and not the
        // knob's own picture as its area.
        DrawnControl knob(sliders[n].screenControl.name, r.left, r.top, r.right, r.bottom);
        knob.adjustable = true;
        out.push_back(knob);
    }
    return out;
}

void ItemBrowser::adjust(const std::string& name, int steps, bool fine) {
    if (shown_) gearPanel_.step(ctx_, name, steps, fine);
}

}  // namespace tg
