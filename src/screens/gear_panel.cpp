#include "screens/gear_panel.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "data/career_action.h"
#include "data/catalogue.h"
#include "data/player_record.h"
#include "screens/browser_controls.h"
#include "screens/browser_groups.h"
#include "ui/layout.h"

namespace tg {

namespace {

int gearCount(const GameContext& ctx) {
    return gearPanelCount(ctx.record);
}

// The selected tractor's ratios as its record holds them.
std::vector<double> storedGears(const GameContext& ctx) {
    std::vector<double> out;
    const Value* upgrades = ctx.record.getActiveCarUpgrades();
    const Value* gears = upgrades != nullptr ? upgrades->find(CUSTOM_GEARS_KEY) : nullptr;
    if (gears == nullptr) return out;
    for (std::size_t i = 1; i <= gears->length(); ++i)
        out.push_back(gears->get(static_cast<double>(i)).asNumber());
    return out;
}

// The plain panel: the options panel's title bar would light up gear 1.
inline constexpr const char* PLATE_TEX = "ui/blank.png";
inline constexpr const char* PANEL_FONT = "ui";
inline constexpr double PLATE_PAD = 8;   // layout units around the rows and their texts
inline constexpr double LABEL_GAP = 12;  // between the knob's furthest reach and a text
inline constexpr double NAME_TOP = 30;   // the highest the item's name goes, carousel units
inline constexpr double NAME_GAP = 6;    // between the name and the plate

// Text sizes in layout units.
Size textSize(Platform& p, const std::string& text) {
    const double s = uiScale(p);
    return p.draw().measureText(PANEL_FONT, text, s > 0 ? 1.0 / s : 1.0);
}

// Sizes the panel is laid out with, in layout units.
struct PanelMetrics {
    double knobHalfWidth = 0;
    double rowHalf = 0;     // half of a row's height: the knob or a finger, the larger
    double numberX = 0;     // centre of the gear numbers
    double ratioX = 0;      // left end of the ratios
    double ratioWidth = 0;  // the widest ratio text
    double numberWidth = 0;
    double nameHalf = 0;  // half the height of the item's name
};

PanelMetrics metrics(GameContext& ctx) {
    Platform& p = ctx.platform;
    const Size knob = ctx.textures.getTextureDimensions(GEAR_KNOB_TEX).value_or(Size{});
    PanelMetrics m;
    m.knobHalfWidth = knob.width * GEAR_KNOB_SCALE / 2;
    m.rowHalf = std::max(knob.height * GEAR_KNOB_SCALE, touchUnits(p)) / 2;
    // A knob at either end of its travel keeps clear of the texts beside it.
    m.numberWidth = textSize(p, "6").width;
    m.numberX = GEAR_KNOB_MIN_X - m.knobHalfWidth - LABEL_GAP - m.numberWidth / 2;
    m.ratioX = GEAR_KNOB_MAX_X + m.knobHalfWidth + LABEL_GAP;
    m.ratioWidth = textSize(p, "0.000").width;
    m.nameHalf = textSize(p, "Adj. Trans").height / 2;
    return m;
}

// The rows of the panel's sliders: the reference rows, spread where a finger
// needs more room, kept above the action button and, where the screen is
// short, lifted towards the top, the name going up with them.
std::vector<double> gearRows(GameContext& ctx, int count) {
    std::vector<double> reference;
    for (int n = 0; n < count; ++n) reference.push_back(GEAR_BAR_FIRST_Y + GEAR_BAR_STEP_Y * n);
    const Size knob = ctx.textures.getTextureDimensions(GEAR_KNOB_TEX).value_or(Size{});
    const Platform& p = ctx.platform;
    const PanelMetrics m = metrics(ctx);
    const double top = NAME_TOP + m.nameHalf + NAME_GAP + PLATE_PAD;
    return spreadRows(reference, knob.height * GEAR_KNOB_SCALE, touchUnits(p), top,
                      actionHitTop(ctx) - PLATE_PAD);
}

}  // namespace

void resetCustomGears(GameContext& ctx) {
    std::vector<double> ratios;
    const Value defaults = defaultGearsFor(gearCount(ctx));
    for (std::size_t i = 1; i <= defaults.length(); ++i)
        ratios.push_back(defaults.get(static_cast<double>(i)).asNumber());
    if (!setCustomGears(ctx.record, ratios))
        ctx.controller.careerStep(CareerAction{.kind = CAREER_GEARS, .gears = ratios});
}

void GearPanel::create(GameContext& ctx) {
    remove(ctx);
    Value* upgrades = ctx.record.getActiveCarUpgrades();
    if (upgrades == nullptr) return;
    const int count = gearCount(ctx);
    const Value* gears = upgrades->find(CUSTOM_GEARS_KEY);
    if (gears == nullptr || !gears->isTable()) {
        resetCustomGears(ctx);
        gears = upgrades->find(CUSTOM_GEARS_KEY);
        if (gears == nullptr) return;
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
    reported_ = storedGears(ctx);
}

void GearPanel::remove(GameContext& ctx) {
    if (!sliders_.empty()) settle(ctx);
    sliders_.clear();
    for (int n = 0; n < 6; ++n) {
        ctx.platform.controls().removeScreenControl(GEAR_KNOB_PREFIX + std::to_string(n));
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
        setGearRatio(ctx.record, static_cast<int>(n) + 1, s.value);
        return true;
    }
    return false;
}

void GearPanel::settle(GameContext& ctx) {
    const std::vector<double> now = storedGears(ctx);
    if (now == reported_ || static_cast<int>(now.size()) != gearCount(ctx)) return;
    reported_ = now;
    ctx.controller.careerStep(CareerAction{.kind = CAREER_GEARS, .gears = now});
}

Rect GearPanel::travel(GameContext& ctx, std::size_t n) const {
    const PanelMetrics m = metrics(ctx);
    const Size knob = ctx.textures.getTextureDimensions(GEAR_KNOB_TEX).value_or(Size{});
    // As high as the knob, never into the next row.
    const double half = std::min(knob.height * GEAR_KNOB_SCALE, GEAR_BAR_STEP_Y - 8) / 2;
    const double y = sliders_[n].y;
    const Point a = carouselPoint(ctx.platform, GEAR_KNOB_MIN_X - m.knobHalfWidth, y - half);
    const Point b = carouselPoint(ctx.platform, GEAR_KNOB_MAX_X + m.knobHalfWidth, y + half);
    return Rect{a.x, a.y, b.x, b.y};
}

bool GearPanel::step(GameContext& ctx, const std::string& name, int steps, bool fine) {
    for (std::size_t n = 0; n < sliders_.size(); ++n) {
        GearSlider& s = sliders_[n];
        if (s.screenControl.name != name) continue;
        const double size = fine ? GEAR_FINE_STEP : GEAR_STEP;
        // On the panel's grid of thousandths, whatever a finger left.
        const double ratio =
            std::clamp(std::round((s.value + steps * size) / GEAR_FINE_STEP) * GEAR_FINE_STEP,
                       s.minVal, s.maxVal);
        // A refused ratio leaves the knob where it stood.
        if (setGearRatio(ctx.record, static_cast<int>(n) + 1, ratio)) return true;
        s.value = ratio;
        moveControlTo(ctx, s.screenControl, knobXForRatio(static_cast<int>(n), s.value));
        // A key press is a knob moved and let go: one step of the career.
        settle(ctx);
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

std::optional<Rect> GearPanel::plate(GameContext& ctx) const {
    if (sliders_.empty()) return std::nullopt;
    const PanelMetrics m = metrics(ctx);
    return Rect{m.numberX - m.numberWidth / 2 - PLATE_PAD - LABEL_GAP,
                sliders_.front().y - m.rowHalf - PLATE_PAD,
                m.ratioX + m.ratioWidth + PLATE_PAD + LABEL_GAP,
                sliders_.back().y + m.rowHalf + PLATE_PAD};
}

double GearPanel::nameY(GameContext& ctx, double wantedY) const {
    const std::optional<Rect> r = plate(ctx);
    if (!r) return wantedY;
    return std::min(wantedY, r->top - NAME_GAP - metrics(ctx).nameHalf);
}

void GearPanel::render(GameContext& ctx) const {
    Platform& p = ctx.platform;
    const double k = uiScale(p);
    const std::optional<Rect> r = plate(ctx);
    if (!r) return;
    // The plate covers the part's card below, so the bars read on one ground.
    const Point centre = carouselPoint(p, (r->left + r->right) / 2, (r->top + r->bottom) / 2);
    p.draw().drawQuad(PLATE_TEX, centre.x, centre.y, r->width() * k, r->height() * k, 0);
    const PanelMetrics m = metrics(ctx);
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        const GearSlider& s = sliders_[i];
        const Point bar = carouselPoint(p, s.x, s.y);
        p.draw().drawQuad(GEAR_BAR_TEX, bar.x, bar.y, s.width * k, s.height * k, 0);
        const Point number = carouselPoint(p, m.numberX, s.y);
        p.draw().drawText(PANEL_FONT, std::to_string(i + 1), number.x, number.y, true);
        const Point ratio = carouselPoint(p, m.ratioX, s.y);
        p.draw().drawText(PANEL_FONT, formatNumber("%0.3f", s.value), ratio.x, ratio.y, false);
    }
}

}  // namespace tg
