/*
 * Fills the carousel with what the player does not have yet and turns presses of the action button
 * into purchases, selections and installations in the player record. buildList() picks the items
 * of a category, updateActionButton() derives the button's state from the record, and
 * handleActionPress() acts on that state. A purchase does not rebuild the list here, so a bought
 * item stays on show and the same button then offers to select or install it. The drawing side
 * shows the item, its cost and, for a part, its power against the installed one.
 */
#include "screens/shop.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "data/career_action.h"
#include "data/player_record.h"
#include "screens/browser_groups.h"
#include "screens/navigation_row.h"
#include "screens/price_order.h"
#include "screens/showroom.h"
#include "ui/layout.h"
#include "ui/touch_control.h"

namespace tg {

Shop::Shop(GameContext& ctx) : ItemBrowser(ctx, /*withPoints=*/true, "Buy") {}

// Tractors are left out once owned, parts once they are installed on the selected tractor or lie
// in its bin. Both lookups need a tractor, so with none selected a part category gives an empty
// list.
void Shop::buildList(const std::string& category) {
    const PlayerRecord& record = ctx_.record;
    std::vector<std::string> names;
    if (isTractorClass(category)) {
        for (const std::string& name : catalogue().itemNames(category)) {
            if (!record.ownsCar(name)) names.push_back(name);
        }
    } else if (ctx_.record.tractorSelected()) {
        const std::string car = record.selectedCar();
        const std::string installed = record.installedPart(car, category);
        for (const std::string& name : catalogue().itemNames(category)) {
            if (name != installed && !record.inBin(car, category, name)) names.push_back(name);
        }
    }
    carousel_.setItems(sortedByPrice(category, std::move(names)));
}

// What the player already has is settled before the price is looked at: only a tractor not owned,
// or a part neither installed nor in the bin, falls through to buyOrShortfall().
void Shop::updateActionButton() {
    const Item* item = getCurrentItem();
    if (item == nullptr) {
        setAction({"", false, false});
        return;
    }
    const PlayerRecord& record = ctx_.record;
    const std::string car = record.selectedCar();
    if (item->kind == ItemKind::Tractor) {
        if (record.ownsCar(item->name)) {
            if (car == item->name) {
                setAction({"Selected", false, false});
            } else {
                setAction({"Select", true, false});
            }
            return;
        }
    } else {
        // A part on show needs a chosen category, which is dereferenced here without a check.
        const bool installed = record.installedPart(car, *categorySelection_) == item->name;
        if (installed) {
            setAction({"Installed", false, false});
            return;
        }
        if (record.inBin(car, *categorySelection_, item->name)) {
            setAction({"Install!", true, false});
            return;
        }
    }
    setAction(buyOrShortfall(record.money(), item->price));
}

// Mind the opposite senses: a true result from buyItem() or selectTractor() ends the press, as
// does a false one from installCurrentItem(). These early returns come before careerStep() and
// saveGame(), so a step that did not go through is neither reported nor saved.
void Shop::handleActionPress() {
    const Item* item = getCurrentItem();
    if (item == nullptr || !categorySelection_) return;
    PlayerRecord& record = ctx_.record;
    CareerAction step;
    if (action_.isBuy) {
        step = {.kind = CAREER_BUY, .category = *categorySelection_, .item = item->name};
        if (buyItem(record, step.category, step.item)) {
            // The caption was older than the balance: it shows the shortfall now.
            updateActionButton();
            return;
        }
        platform_.audio().playSound(CASH_REGISTER_SOUND);
    } else if (item->kind == ItemKind::Tractor) {
        step = {.kind = CAREER_SELECT, .item = item->name};
        if (selectTractor(record, item->name)) return;
        enableLineup();
    } else {
        step = {.kind = CAREER_INSTALL, .category = *categorySelection_, .item = item->name};
        if (!installCurrentItem()) return;
    }
    ctx_.controller.careerStep(step);
    updateActionButton();
    saveGame(ctx_);
}

void Shop::makeNavigationButtons() {
    navigationButtons_.push_back(setUpServiceButton(ctx_, 1, *this));
    navigationButtons_.push_back(setUpGarageButton(ctx_, 2, *this));
}

// No points are added here; an award reaches the record through Game::callback().
void Shop::onFreePoints() {
    platform_.native().sendHostCommand("showOfferWall");
}

// A missing curve counts as zeros, and with no installed part found the part's own curve is
// returned. For example, 10, 20, 30 against an installed 12, 20, 25 gives -2, 0, 5.
PowerBars Shop::powerBars(const PartItem& part) const {
    PowerCurve own = part.powerCurve.value_or(PowerCurve{0, 0, 0});
    const std::string installed =
        ctx_.record.installedPart(ctx_.record.selectedCar(), part.category);
    const PartItem* reference =
        installed.empty() ? nullptr : catalogue().findPart(part.category, installed);
    if (reference == nullptr) return {own.low, own.mid, own.high};
    PowerCurve ref = reference->powerCurve.value_or(PowerCurve{0, 0, 0});
    return {own.low - ref.low, own.mid - ref.mid, own.high - ref.high};
}

void Shop::drawCurrentItem(const Item& item) {
    if (!item.textureName.empty()) {
        drawIncomingPicture(ctx_, carousel_, item.textureName);
    } else if (item.kind == ItemKind::Tractor) {
        drawTractor(item);
    }
    drawOutgoingPicture(ctx_, carousel_);

    const PlayerRecord& record = ctx_.record;
    const std::string car = record.selectedCar();
    // A tractor keeps its cost line even once owned; a part loses it when installed or in the bin.
    bool showCost = item.kind == ItemKind::Tractor;
    if (!showCost && categorySelection_) {
        showCost = record.installedPart(car, *categorySelection_) != item.name &&
                   !record.inBin(car, *categorySelection_, item.name);
    }
    if (showCost) {
        const Point at = carouselPoint(platform_, COST_X, COST_Y);
        platform_.draw().drawText("ui", "Cost: " + formatNumber(item.price), at.x, at.y, true);
    }
    drawName(item.name);
    if (item.kind == ItemKind::Tractor) {
        drawHorsePower(item);
    } else if (item.kind == ItemKind::Part) {
        drawPowerChart(static_cast<const PartItem&>(item));
    }
}

void Shop::drawPowerChart(const PartItem& part) {
    const PowerBars bars = powerBars(part);
    // The chart, its frame and its bars are one group at the right.
    const double k = uiScale(platform_);
    const Point centre = infoPoint(platform_, CHART_X, CHART_Y);
    const double cx = centre.x;
    const double cy = centre.y;
    if (std::optional<Size> chart = textureSize(ctx_, HP_CHART_TEX)) {
        platform_.draw().drawBackgroundQuad(HP_CHART_TEX, cx, cy, chart->width * k,
                                            chart->height * k * 1.2);
    }
    const double barTexWidth = textureSize(ctx_, HP_INCREASE_TEX).value_or(Size{8, 8}).width;
    const double width = 7 * barTexWidth * k;
    const double gap = 5 * k;
    const double values[3] = {bars.low, bars.mid, bars.high};
    for (int i = 0; i < 3; ++i) {
        // The bars stand at -89, -4 and 81 from the centre, times k.
        const double x = cx + (-89 + 85 * i) * k;
        const double height = 8 * std::fabs(values[i]) * k;
        if (values[i] > 0) {
            // Gains rise from just above the centre line and losses hang below it. At k = 1 a
            // value of 5 is 40 high and spans cy - 45 to cy - 5; zero takes the other branch with
            // no height.
            platform_.draw().drawQuad(HP_INCREASE_TEX, x, cy - gap - height / 2, width, height, 0);
        } else {
            platform_.draw().drawQuad(HP_DECREASE_TEX, x, cy + gap + height / 2, width, height, 0);
        }
    }
}

}  // namespace tg
