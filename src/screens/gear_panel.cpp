#include "screens/gear_panel.h"

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "screens/item_browser_support.h"
#include "screens/navigation_row.h"
#include "ui/layout.h"

namespace tg {

namespace {

int gearCount(const GameContext& ctx) {
    const TractorItem* tractor = ctx.record.getActiveCar();
    // A tractor has 5 or 6 gears; anything else is read as the 6 the ranges cover.
    return tractor != nullptr && tractor->gears == 5 ? 5 : 6;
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
    for (int n = 0; n < count; ++n) {
        const GearRange& range = GEAR_RANGES[static_cast<std::size_t>(n)];
        GearSlider s;
        // A list cut short by a hand-edited save falls back to the default ratio.
        const Value& stored = gears->get(n + 1);
        s.value =
            stored.isNumber() ? stored.asNumber() : defaultGearsFor(count).get(n + 1).asNumber();
        s.minVal = range.lower;
        s.maxVal = range.upper;
        s.y = GEAR_BAR_FIRST_Y + GEAR_BAR_STEP_Y * n;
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
            clampKnobX(xPixels * 1280.0 / static_cast<double>(ctx.platform.viewportWidth()));
        moveControlTo(ctx, s.screenControl, knobX);
        s.value = ratioForKnobX(static_cast<int>(n), knobX);
        Value* upgrades = ctx.record.getActiveCarUpgrades();
        if (upgrades != nullptr)
            upgrades->operator[]("CustomGears").set(static_cast<int>(n) + 1, s.value);
        return true;
    }
    return false;
}

void GearPanel::render(GameContext& ctx) const {
    Platform& p = ctx.platform;
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        const GearSlider& s = sliders_[i];
        p.drawQuad(GEAR_BAR_TEX, fromLayoutX(p, s.x), fromLayoutY(p, s.y), fromLayoutX(p, s.width),
                   fromLayoutY(p, s.height), 0);
        p.drawText("ui", std::to_string(i + 1), fromLayoutX(p, s.x - s.width / 2 - 45),
                   fromLayoutY(p, s.y), false);
        p.drawText("ui", formatNumber("%0.3f", s.value), fromLayoutX(p, s.x + s.width / 2 + 5),
                   fromLayoutY(p, s.y), false);
    }
}

}  // namespace tg
