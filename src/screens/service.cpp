/*
 * Sells fuel and oils for the active tractor: a category button fills the carousel, the arrows
 * browse it and the action button buys the current item. categorySelection_ and carousel_ together
 * determine that item, and updateActionButton derives the button from it and the balance, so a
 * change to any of these has to be followed by that call. Releases arrive by control name in
 * screenControlPointerUp, which the back key uses too. show builds the controls and sets shown_
 * last; cleanUp saves, removes them and clears the flag, after which update, releases and viewport
 * changes do nothing.
 */
#include "screens/service.h"

#include <algorithm>

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "screens/browser_controls.h"
#include "screens/browser_groups.h"
#include "screens/item_browser.h"
#include "screens/navigation_row.h"
#include "screens/price_order.h"
#include "screens/showroom.h"
#include "ui/layout.h"
#include "ui/touch_control.h"

namespace tg {

namespace {

inline constexpr const char* BACKGROUND_TEX = "ui/MenuBackground.jpg";
inline constexpr const char* IDLE_TEX = "ui/RaceSelection/RaceSelectionIdle.png";
inline constexpr const char* CASH_REGISTER = "sound/cash_register.ogg";

// Separates the category buttons from the other control names that reach screenControlPointerUp.
bool isServiceCategory(const std::string& name) {
    for (const ServiceCategory& c : SERVICE_CATEGORIES) {
        if (name == c.name) return true;
    }
    return false;
}

// The gold picture is smaller than the button pictures: it is scaled so that
// the chosen category keeps the size of the others.
void setCategoryLook(GameContext& ctx, ScreenControl& c, const char* texture) {
    double sx = CATEGORY_SCALE_X, sy = CATEGORY_SCALE_Y;
    const std::optional<Size> button = ctx.textures.getTextureDimensions(IDLE_TEX);
    const std::optional<Size> look = ctx.textures.getTextureDimensions(texture);
    // If the idle picture is 200 wide and the other 100, the horizontal scale doubles. When either
    // size is unknown, or the other picture has no extent to divide by, the plain category scale
    // stays.
    if (button && look && look->width > 0 && look->height > 0) {
        sx *= button->width / look->width;
        sy *= button->height / look->height;
    }
    // Nothing would change, so the control is not updated for no reason.
    if (c.asset == texture && c.scaleX == sx && c.scaleY == sy) return;
    c.scaleX = sx;
    c.scaleY = sy;
    c.asset = texture;
    c.modified = true;
    updateScreenControl(ctx, c);
}

}  // namespace

// One row for each category, evenly spaced: index 2 lies at SERVICE_FIRST_Y plus twice
// SERVICE_STEP_Y. show and viewportChanged both pass these through columnRows, which keeps the two
// layouts alike.
std::vector<double> columnReferenceRows() {
    std::vector<double> rows;
    for (std::size_t i = 0; i < SERVICE_CATEGORIES.size(); ++i)
        rows.push_back(SERVICE_FIRST_Y + SERVICE_STEP_Y * static_cast<double>(i));
    return rows;
}

// A missing oil or an empty level is red before any colour is asked for, and so is a colour other
// than green or yellow.
const char* oilLightTexture(const ServiceItem* oil, double level) {
    if (oil == nullptr || level <= 0) return LIGHT_RED_TEX;
    const std::string colour = oilColour(*oil, level);
    if (colour == "green") return LIGHT_GREEN_TEX;
    if (colour == "yellow") return LIGHT_YELLOW_TEX;
    return LIGHT_RED_TEX;
}

Service::Service(GameContext& ctx) : ctx_(ctx) {}

Service::~Service() = default;

// Opens with no category chosen and an empty carousel. The action control has to exist before
// updateActionButton dresses it.
void Service::show() {
    categorySelection_.reset();
    carousel_.clear();
    carousel_.rest();
    categories_.clear();

    // The category buttons stand in their places from the start.
    const std::vector<double> rows = columnRows(ctx_, columnReferenceRows());
    for (std::size_t i = 0; i < SERVICE_CATEGORIES.size(); ++i) {
        const ServiceCategory& c = SERVICE_CATEGORIES[i];
        // The name identifies the button in screenControlPointerUp and in the catalogue; the
        // caption is only what the player reads.
        CategoryButton b{makeCategoryControl(ctx_, c.name, SERVICE_COLUMN_X, rows[i]), false};
        b.control.label = c.caption;
        b.control.modified = true;
        updateScreenControl(ctx_, b.control);
        categories_.push_back(std::move(b));
    }
    // In its corner on every screen.
    exit_ = makeScreenControl(ctx_, {.name = SERVICE_EXIT,
                                     .position = SERVICE_EXIT_PLACE,
                                     .anchor = ANCHOR_BOTTOM_RIGHT,
                                     .asset = QUIT_GAME_TEX,
                                     .pressedAsset = QUIT_GAME_PRESSED_TEX,
                                     .isInteractive = true,
                                     .scaleX = SERVICE_EXIT_SCALE,
                                     .scaleY = SERVICE_EXIT_SCALE});

    previous_ = makeArrowControl(ctx_, PREVIOUS_NAME, PREVIOUS_ARROW_X, true);
    next_ = makeArrowControl(ctx_, NEXT_NAME, NEXT_ARROW_X, false);
    // Neither arrow has anything to browse yet; update refreshes both on each frame.
    refreshArrow(ctx_, previous_, false, false);
    refreshArrow(ctx_, next_, false, false);
    actionControl_ = makeActionControl(ctx_, "");
    updateActionButton();

    navigationButtons_.clear();
    navigationButtons_.push_back(setUpBackButton(ctx_, 0, *this));
    navigationButtons_.push_back(setUpGarageButton(ctx_, 1, *this));
    navigationButtons_.push_back(setUpShopButton(ctx_, 2, *this));
    shown_ = true;
}

// Returns a pointer into this screen's own controls, which is good only until show or cleanUp
// replaces them. An unknown name gives nullptr.
const ScreenControl* Service::control(const std::string& name) const {
    for (const CategoryButton& b : categories_) {
        if (b.control.name == name) return &b.control;
    }
    for (const std::optional<ScreenControl>* c : {&exit_, &previous_, &next_, &actionControl_}) {
        if (c->has_value() && (*c)->name == name) return &**c;
    }
    return nullptr;
}

// Null when no category is chosen, when the carousel is empty or when the catalogue does not know
// the name, so each caller has to test the result.
const ServiceItem* Service::currentItem() const {
    if (!categorySelection_) return nullptr;
    const std::string* name = carousel_.currentName();
    if (name == nullptr) return nullptr;
    return catalogue().findService(*categorySelection_, *name);
}

// Compares the balance with the current item's price. Without an item the button falls back to its
// default state.
void Service::updateActionButton() {
    const ServiceItem* item = currentItem();
    action_ =
        item == nullptr ? ActionButtonState{} : buyOrShortfall(ctx_.record.money(), item->price);
    if (actionControl_) setActionControl(ctx_, *actionControl_, action_);
}

// The selection is stored first because updateActionButton reads it through currentItem. A
// category missing from the catalogue leaves an empty carousel and no item to buy.
void Service::chooseCategory(const std::string& name) {
    categorySelection_ = name;
    if (catalogue().hasCategory(name)) {
        // Every fuel or oil of the category, cheapest first: nothing is
        // filtered by what the tractor already has.
        carousel_.setItems(sortedByPrice(name, catalogue().itemNames(name)));
    } else {
        carousel_.clear();
    }
    updateActionButton();
}

// Works in two stages: first the pressed look of the control and the gold look of the categories,
// then the action itself. The action comes last because leaving the program destroys the controls
// used before it.
void Service::screenControlPointerUp(const std::string& name, double /*x*/, double /*y*/) {
    if (!shown_) return;
    bool isCategory = false;
    for (CategoryButton& b : categories_) {
        if (b.control.name != name) continue;
        isCategory = true;
        // Pressed at the size of an idle button, gold again once the press has run.
        if (b.control.asset == BUTTON_GOLD_TEX) setCategoryLook(ctx_, b.control, IDLE_TEX);
        pressControl(ctx_, b.control);
        // update turns the button gold once the press is over.
        b.goldWhenPressEnds = true;
    }
    if (isCategory) {
        // The chosen category is the gold one; a button still showing its
        // press must not turn gold afterwards either.
        for (CategoryButton& b : categories_) {
            if (b.control.name == name) continue;
            b.goldWhenPressEnds = false;
            if (b.control.pressedAsset == BUTTON_GOLD_TEX) b.control.pressedAsset = IDLE_TEX;
            if (b.control.asset == BUTTON_GOLD_TEX) setCategoryLook(ctx_, b.control, IDLE_TEX);
        }
    }
    for (std::optional<ScreenControl>* c : {&exit_, &previous_, &next_, &actionControl_}) {
        if (c->has_value() && (*c)->name == name) pressControl(ctx_, **c);
    }

    if (name == SERVICE_EXIT) {
        exitProgram();
    } else if (name == PREVIOUS_NAME || name == NEXT_NAME) {
        const ServiceItem* leaving = currentItem();
        // The old picture's name is taken before the carousel moves, since currentItem gives
        // another item afterwards.
        const std::string outgoing = leaving != nullptr ? leaving->textureName : "";
        const bool moved = name == NEXT_NAME ? carousel_.next(outgoing, false)
                                             : carousel_.previous(outgoing, false);
        // At either end of the list nothing moves, and the button is already right.
        if (moved) updateActionButton();
    } else if (name == ACTION_NAME) {
        // When the button shows a shortfall, a release plays its press and buys nothing.
        if (action_.isBuy) buy();
    } else if (isServiceCategory(name) && name != categorySelection_) {
        // A second press on the chosen category does not get here, so the carousel keeps its
        // place.
        chooseCategory(name);
    }
}

void Service::buy() {
    const ServiceItem* item = currentItem();
    if (item == nullptr) return;
    // Without a tractor the till rings and nothing is filled or charged.
    const bool filled = ctx_.record.getActiveCarServiceItems() != nullptr;
    // A true result means the fill was refused, so no sound, career step or save follows.
    if (filled && fillService(ctx_.record, item->category, item->name)) {
        // The caption was older than the balance: it shows the shortfall now.
        updateActionButton();
        return;
    }
    ctx_.platform.audio().playSound(CASH_REGISTER);
    if (filled)
        ctx_.controller.careerStep(
            CareerAction{.kind = CAREER_FILL, .category = item->category, .item = item->name});
    saveGame(ctx_);
    // The purchase may have left too little for another, so the button is worked out again.
    updateActionButton();
}

// cleanUp saves the game, so it has to come before the request to quit.
void Service::exitProgram() {
    cleanUp();
    ctx_.platform.host().requestQuit();
}

void Service::update(double delta) {
    // shown_ is tested on every turn because a click may leave the screen, and the remaining
    // buttons must not be updated after that.
    for (std::size_t i = 0; i < navigationButtons_.size() && shown_; ++i) {
        navigationButtons_[i]->update(delta);
    }
    if (!shown_) return;
    if (ctx_.platform.input().lastSpecialKey() == SPECIAL_KEY_BACK) {
        // The back key is a release of "exit".
        screenControlPointerUp(SERVICE_EXIT, 0, 0);
        // The release has cleaned up the screen, so nothing below may run in this frame.
        return;
    }
    for (CategoryButton& b : categories_) {
        tickControl(ctx_, b.control, delta);
        // The gold look waits for the press to finish, so it does not replace the pressed picture
        // too early.
        if (b.goldWhenPressEnds && !b.control.ispressed) {
            b.goldWhenPressEnds = false;
            setCategoryLook(ctx_, b.control, BUTTON_GOLD_TEX);
        }
    }
    for (std::optional<ScreenControl>* c : {&exit_, &previous_, &next_, &actionControl_}) {
        if (c->has_value()) tickControl(ctx_, **c, delta);
    }
    // Nothing to browse before a category is chosen: no arrows.
    const bool listed = categorySelection_.has_value();
    refreshArrow(ctx_, next_, carousel_.hasNext(), listed);
    refreshArrow(ctx_, previous_, carousel_.hasPrevious(), listed);
    carousel_.update(delta);
}

// Draws the picture coming in and the one going out, so that a move of the carousel shows both.
void Service::drawCurrentItem(const ServiceItem& item) {
    Platform& p = ctx_.platform;
    drawIncomingPicture(ctx_, carousel_, item.textureName);
    drawOutgoingPicture(ctx_, carousel_);
    const Point name = carouselPoint(p, ITEM_NAME_X, ITEM_NAME_Y);
    p.draw().drawText("ui", item.name, name.x, name.y, true);
    const Point cost = carouselPoint(p, ITEM_NAME_X, SERVICE_COST_Y);
    p.draw().drawText("ui", "Cost: " + formatNumber(item.price), cost.x, cost.y, true);
}

// Draws the fuel bar and the two oil lights from the active tractor's services. Without services
// the frames and labels still appear, with no fuel bar and both lights red.
void Service::drawMeters() {
    Platform& p = ctx_.platform;
    const Value* services = ctx_.record.getActiveCarServiceItems();
    // Gives the name of the item filled in and its level, or nothing when the tractor has no such
    // entry.
    auto entry = [&](const char* category) -> std::optional<std::pair<std::string, double>> {
        if (services == nullptr) return std::nullopt;
        const Value* map = services->find(category);
        if (map == nullptr) return std::nullopt;
        return fetchServiceItemKeysAndVals(*map);
    };
    // The meters, the lights and their labels are one group at the right.
    const double k = uiScale(p);

    // Fuel: the bar grows from the frame's left edge in proportion to the
    // level over a full fill (not clamped).
    const Size frame = textureSize(ctx_, METER_TEX).value_or(Size{256, 64});
    const double frameW = frame.width * k;
    const double frameH = frame.height * k;
    const Point fuel = infoPoint(p, METER_X, FUEL_METER_Y);
    const double fuelX = fuel.x;
    const double fuelY = fuel.y;
    p.draw().drawQuad(METER_TEX, fuelX, fuelY, frameW, frameH, 0);
    // Labels end a fixed gap before what they name, however long they are.
    const double gap = 14 * k;
    // The text's own width is subtracted to align it on the right: with the edge at 500, a gap of
    // 14 and a text 60 wide it starts at 426.
    auto labelBefore = [&](const char* text, double rightEdge, double y) {
        p.draw().drawText("info", text, rightEdge - gap - p.draw().measureText("info", text).width,
                          y, false);
    };
    labelBefore("FUEL:", fuelX - frameW / 2, fuelY);
    if (auto fuel = entry("Gas")) {
        const ServiceItem* item = catalogue().findService("Gas", fuel->first);
        // The bar's width is divided by the item's amount, so an amount of 0 must not get through.
        // An empty tank draws no bar.
        if (fuel->second > 0 && item != nullptr && item->amount != 0) {
            const double inner = frameW * METER_INNER_WIDTH;
            // With 200 units inside the frame, a level of 30 out of 120 makes a bar 50 wide.
            const double width = inner * fuel->second / item->amount;
            // Quads are placed by their centre, so the left edge is fixed first and half the bar's
            // width added to it.
            const double left = fuelX - inner / 2;
            p.draw().drawQuad(METER_LEVEL_TEX, left + width / 2, fuelY, width,
                              frameH * METER_BAR_HEIGHT, 0);
        }
    }
    p.draw().drawQuad(METER_TEX, fuelX, infoPoint(p, METER_X, SPARE_METER_Y).y, frameW, frameH, 0);

    // The oil lights tell the player what the next pull gets from the oil.
    const Size light = textureSize(ctx_, LIGHT_GREEN_TEX).value_or(Size{64, 64});
    const double lightX = infoPoint(p, LIGHT_X, 0).x;
    struct Light {
        const char* category;
        const char* label;
        double y;
    };
    for (const Light& l : {Light{"Gear Oil", "Gear Oil:", GEAR_OIL_LIGHT_Y},
                           Light{"Engine Oil", "Engine Oil:", ENGINE_OIL_LIGHT_Y}}) {
        // Without an entry these values stay as they are, and oilLightTexture answers red.
        const ServiceItem* oil = nullptr;
        double level = 0;
        if (auto e = entry(l.category)) {
            oil = catalogue().findService(l.category, e->first);
            level = e->second;
        }
        const double y = infoPoint(p, LIGHT_X, l.y).y;
        p.draw().drawQuad(oilLightTexture(oil, level), lightX, y, light.width * k, light.height * k,
                          0);
        labelBefore(l.label, lightX - light.width * k / 2, y);
    }
}

// The category, exit, arrow and action controls are not drawn here: they are screen controls held
// by the platform, and only the navigation row is rendered directly.
void Service::render() {
    drawMenuBackground(ctx_, BACKGROUND_TEX);
    if (ctx_.record.tractorSelected()) drawMeters();
    for (const auto& b : navigationButtons_) b->render();
    if (const ServiceItem* item = currentItem()) drawCurrentItem(*item);
    drawFooter(ctx_);
}

void Service::viewportChanged() {
    if (!shown_) return;
    const std::vector<double> rows = columnRows(ctx_, columnReferenceRows());
    // Both lists have one element for each entry of SERVICE_CATEGORIES, so one index serves both.
    // Positions are set before updateSettings is called on the controls.
    for (std::size_t i = 0; i < categories_.size(); ++i)
        categories_[i].control.position.y = rows[i];
    if (exit_) exit_->position.y = rows.back();
    for (CategoryButton& b : categories_) b.control.updateSettings(ctx_);
    for (std::optional<ScreenControl>* c : {&exit_, &previous_, &next_, &actionControl_}) {
        if (c->has_value()) (*c)->updateSettings(ctx_);
    }
}

// Lists the navigation row only, not the screen controls.
std::vector<DrawnControl> Service::drawnControls() const {
    return navigationPlaces(navigationButtons_);
}

// Saves first, then removes the controls from the platform before dropping this screen's copies.
// navigationButtons_ is left alone because update may be in its loop over them when a click leads
// here.
void Service::cleanUp() {
    saveGame(ctx_);
    ctx_.platform.controls().removeAllScreenControls();
    categories_.clear();
    exit_.reset();
    previous_.reset();
    next_.reset();
    actionControl_.reset();
    categorySelection_.reset();
    carousel_.clear();
    shown_ = false;
}

}  // namespace tg
