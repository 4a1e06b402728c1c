#include "screens/gear_panel.h"

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "screens/item_browser_support.h"
#include "ui/layout.h"

namespace tg {

namespace {

int gearCount(const GameContext& ctx) {
    const TractorItem* tractor = ctx.record.getActiveCar();
    // A tractor has 5 or 6 gears; anything else is read as the 6 the ranges cover.
    return tractor != nullptr && tractor->gears == 5 ? 5 : 6;
}

// The rows of the panel's sliders: the reference rows, spread where a finger
// needs more room and kept above the action button.
std::vector<double> gearRows(GameContext& ctx, int count) {
    std::vector<double> reference;
    for (int n = 0; n < count; ++n) reference.push_back(GEAR_BAR_FIRST_Y + GEAR_BAR_STEP_Y * n);
    const Size knob = ctx.textures.getTextureDimensions(GEAR_KNOB_TEX).value_or(Size{});
    const Platform& p = ctx.platform;
    return spreadRows(reference, knob.height * GEAR_KNOB_SCALE, touchUnits(p),
                      groupY(p, CAROUSEL_ANCHOR, 0), actionHitTop(ctx));
}

}  // namespace

void resetCustomGears(GameContext& ctx) {
    Value* upgrades = ctx.record.getActiveCarUpgrades();
    if (upgrades != nullptr) upgrades->set("CustomGears", defaultGearsFor(gearCount(ctx)));
}

void GearPanel::create(GameContext& ctx) {
    remove(ctx);
    Value* upgrades = ctx.record.getActiveCarUpgrades();
    if (upgrades == nullptr) return;
    const int count = gearCount(ctx);
    const Value* gears = upgrades->find("CustomGears");
    if (gears == nullptr || !gears->isTable()) {
        resetCustomGears(ctx);
        gears = upgrades->find("CustomGears");
    }
    const std::vector<double> rows = gearRows(ctx, count);
    for (int n = 0; n < count; ++n) {
        const GearRange& range = GEAR_RANGES[static_cast<std::size_t>(n)];
        GearSlider s;
        // A list cut short by a hand-edited save falls back to the default ratio.
        const Value& stored = gears->get(n + 1);
        s.value =
            stored.isNumber() ? stored.asNumber() : defaultGearsFor(count).get(n + 1).asNumber();
        s.minVal = range.lower;
        s.maxVal = range.upper;
        s.y = rows[static_cast<std::size_t>(n)];
        s.screenControl = makeKnobControl(ctx, GEAR_KNOB_PREFIX + std::to_string(n),
                                          knobXForRatio(n, s.value), s.y);
        sliders_.push_back(std::move(s));
    }
}

void GearPanel::remove(GameContext& ctx) {
    sliders_.clear();
    for (int n = 0; n < 6; ++n) {
        ctx.platform.removeScreenControl(GEAR_KNOB_PREFIX + std::to_string(n));
    }
}

bool GearPanel::drag(GameContext& ctx, const std::string& name, double xPixels) {
    for (std::size_t n = 0; n < sliders_.size(); ++n) {
        GearSlider& s = sliders_[n];
        if (s.screenControl.name != name) continue;
        const double knobX =
            clampKnobX(placeInLayout(ctx.platform, CAROUSEL_ANCHOR, {xPixels, 0}).x);
        moveControlTo(ctx, s.screenControl, knobX);
        s.value = ratioForKnobX(static_cast<int>(n), knobX);
        Value* upgrades = ctx.record.getActiveCarUpgrades();
        if (upgrades != nullptr)
            upgrades->operator[]("CustomGears").set(static_cast<int>(n) + 1, s.value);
        return true;
    }
    return false;
}

void GearPanel::relayout(GameContext& ctx) {
    const std::vector<double> rows = gearRows(ctx, static_cast<int>(sliders_.size()));
    for (std::size_t n = 0; n < sliders_.size(); ++n) {
        GearSlider& s = sliders_[n];
        s.y = rows[n];
        s.screenControl.position.y = s.y;
        s.screenControl.updateSettings(ctx);
    }
}

void GearPanel::render(GameContext& ctx) const {
    Platform& p = ctx.platform;
    const double k = uiScale(p);
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        const GearSlider& s = sliders_[i];
        const Point bar = carouselPoint(p, s.x, s.y);
        p.drawQuad(GEAR_BAR_TEX, bar.x, bar.y, s.width * k, s.height * k, 0);
        const Point number = carouselPoint(p, s.x - s.width / 2 - 45, s.y);
        p.drawText("ui", std::to_string(i + 1), number.x, number.y, false);
        const Point ratio = carouselPoint(p, s.x + s.width / 2 + 5, s.y);
        p.drawText("ui", formatNumber("%0.3f", s.value), ratio.x, ratio.y, false);
    }
}

}  // namespace tg
