/*
 * Lets the player browse owned tractors and parts, and select or install one. buildList fills the
 * carousel from the player record and sets displayType_; updateActionButton turns that and the
 * current item into a caption, and handleActionPress acts on the caption. While the carousel has
 * no position, or the tractors category is chosen, both getters answer with the selected tractor,
 * so the two must keep the same condition.
 */
#include "screens/garage.h"

#include "data/career_action.h"
#include "data/player_record.h"
#include "screens/navigation_row.h"
#include "screens/price_order.h"
#include "screens/showroom.h"
#include "ui/touch_control.h"

namespace tg {

Garage::Garage(GameContext& ctx) : ItemBrowser(ctx, /*withPoints=*/false, "") {}

void Garage::show() {
    displayType_ = DISPLAY_SELECTED_TRACTOR;
    ItemBrowser::show();
}

const Item* Garage::getCurrentItem() const {
    if (!carousel_.index() || categorySelection_ == TRACTORS_CATEGORY) {
        return ctx_.record.getActiveCar();
    }
    return ItemBrowser::getCurrentItem();
}

std::optional<std::string> Garage::getCurrentItemName() const {
    if (!carousel_.index() || categorySelection_ == TRACTORS_CATEGORY) {
        return ctx_.record.selectedCar();
    }
    return ItemBrowser::getCurrentItemName();
}

void Garage::buildList(const std::string& category) {
    PlayerRecord& record = ctx_.record;
    if (isTractorClass(category)) {
        std::vector<std::string> owned;
        for (const TableEntry& e : record.cars().entries()) {
            if (e.key.isNumber) continue;
            const TractorItem* t = catalogue().tractor(e.key.text);
            if (t != nullptr && t->carClass == category) owned.push_back(e.key.text);
        }
        // An empty class still gets position 1, so the getters go on to the base class instead of
        // falling back to the selected tractor.
        carousel_.setItemsAtFirst(sortedByPrice(TRACTORS_CATEGORY, std::move(owned)));
        displayType_ = DISPLAY_OWNED_CARS;
        return;
    }
    const std::string car = record.selectedCar();
    Value* bin = record.partsBin(car);
    Value* map = bin != nullptr ? bin->find(category) : nullptr;
    if (map == nullptr || !map->isTable()) {
        // No set for the category: the carousel falls back to the tractor.
        carousel_.clear();
        return;
    }
    // The installed part is listed with the owned ones, so the player can
    // see it there and swap back to it later.
    const std::string installed = record.installedPart(car, category);
    // map points into the player record, so this adds the part to the stored set itself, not just
    // to the list on show.
    if (!installed.empty()) map->set(installed, installed);
    std::vector<std::string> names;
    for (const TableEntry& e : map->entries()) {
        if (!e.key.isNumber) names.push_back(e.key.text);
    }
    carousel_.setItemsAtFirst(sortedByPrice(category, std::move(names)));
    displayType_ = DISPLAY_OWNED_PARTS;
}

void Garage::updateActionButton() {
    const std::optional<std::string> name = getCurrentItemName();
    // Tested before the list kinds, so among owned tractors A and B with A selected, A reads
    // "Selected Tractor" and cannot be pressed, while B reads "Select".
    if (name && *name == ctx_.record.selectedCar()) {
        setAction({"Selected Tractor", false, false});
        return;
    }
    const Item* item = getCurrentItem();
    if (item == nullptr || !name) {
        setAction({"", false, false});
        return;
    }
    if (displayType_ == DISPLAY_OWNED_PARTS && categorySelection_) {
        const std::string installed =
            ctx_.record.installedPart(ctx_.record.selectedCar(), *categorySelection_);
        if (installed == *name) {
            setAction({"Installed", false, false});
        } else {
            setAction({"Install", true, false});
        }
        return;
    }
    if (displayType_ == DISPLAY_OWNED_CARS) {
        setAction({"Select", true, false});
        return;
    }
    setAction({"", false, false});
}

// The caption decides the action, so its text must match updateActionButton's exactly. The name is
// copied into the step before anything changes, because going back clears the carousel and with it
// the current item.
void Garage::handleActionPress() {
    const std::optional<std::string> name = getCurrentItemName();
    if (!name) return;
    CareerAction step;
    if (action_.label == "Select") {
        step = {.kind = CAREER_SELECT, .item = *name};
        // A true result means the selection did not go through, the opposite sense to
        // installCurrentItem below; either way out skips the career step and the save.
        if (selectTractor(ctx_.record, *name)) return;
        enableLineup();
        displayType_ = DISPLAY_SELECTED_TRACTOR;
        // As if "back" were pressed: the top level returns with the newly
        // selected tractor on show.
        screenControlPointerUp(BACK_CATEGORY, 0, 0);
    } else if (action_.label == "Install" && categorySelection_) {
        step = {.kind = CAREER_INSTALL, .category = *categorySelection_, .item = *name};
        if (!installCurrentItem()) return;
    } else {
        return;
    }
    ctx_.controller.careerStep(step);
    updateActionButton();
    saveGame(ctx_);
}

void Garage::onTractors() {
    categorySelection_ = TRACTORS_CATEGORY;
}

void Garage::onBack() {
    // The carousel is cleared before the button is updated: only without a position does the name
    // fall back to the selected tractor and give the "Selected Tractor" caption.
    carousel_.clear();
    displayType_ = DISPLAY_SELECTED_TRACTOR;
    updateActionButton();
}

void Garage::makeNavigationButtons() {
    navigationButtons_.push_back(setUpServiceButton(ctx_, 1, *this));
    navigationButtons_.push_back(setUpShopButton(ctx_, 2, *this));
}

void Garage::drawCurrentItem(const Item& item) {
    if (item.kind == ItemKind::Tractor) {
        drawTractor(item);
    } else {
        drawIncomingPicture(ctx_, carousel_, item.textureName);
    }
    std::optional<std::string> name;
    if (!categorySelection_ || categorySelection_ == TRACTORS_CATEGORY) {
        name = ctx_.record.selectedCar();
    } else {
        name = getCurrentItemName();
    }
    if (name) drawName(*name);
    drawHorsePower(item);
}

}  // namespace tg
