#pragma once

// The gear panel of the adjustable transmission: one slider per gear with
// which the player sets the selected tractor's custom gear ratios. Ratios are
// stored in the tractor record's `CustomGears` as the knob moves; the screen
// that shows the panel saves at its own moments.

#include <optional>
#include <string>
#include <vector>

#include "screens/gear_math.h"
#include "ui/layout.h"
#include "ui/screen_control.h"

namespace tg {

struct GameContext;

inline constexpr const char* GEAR_KNOB_TEX = "ui/shop/gear_adjust_slider.png";
inline constexpr const char* GEAR_BAR_TEX = "ui/shop/slider_bar.png";
inline constexpr const char* GEAR_KNOB_PREFIX = "gearslider";
inline constexpr double GEAR_KNOB_SCALE = 0.8;
// A key's step of a ratio, and Shift's finer one: the panel shows three
// decimals.
inline constexpr double GEAR_STEP = 0.01;
inline constexpr double GEAR_FINE_STEP = 0.001;

struct GearSlider {
    double value = 0;   // the ratio as last set
    double minVal = 0;  // lower and upper bound of the gear's range
    double maxVal = 0;
    double minX = GEAR_KNOB_MIN_X;  // the knob's travel, reference units
    double maxX = GEAR_KNOB_MAX_X;
    double x = GEAR_BAR_X;  // the bar's centre, reference units
    double y = GEAR_BAR_FIRST_Y;
    double width = GEAR_BAR_WIDTH;
    double height = GEAR_BAR_HEIGHT;
    ScreenControl screenControl;  // the knob
};

class GearPanel {
public:
    // `createGearSliders`: one slider per gear of the selected tractor, from
    // its `CustomGears` (given the default ratios of its gear count first when
    // it has none). A panel already shown is made afresh.
    void create(GameContext& ctx);
    // `deleteGearSliders`: the sliders go and every knob control is removed.
    void remove(GameContext& ctx);
    // A knob dragged to x pixels: the knob follows within its travel and the
    // ratio is stored at once. False when `name` is no knob of the panel.
    bool drag(GameContext& ctx, const std::string& name, double xPixels);
    // A knob let go (and the panel closing): ratios changed since the last
    // time are one step of the career.
    void settle(GameContext& ctx);
    // Where knob n can go along its bar, pixels: the whole row the focus
    // rings, so the panel's rows line up for the keys and the pad.
    Rect travel(GameContext& ctx, std::size_t n) const;
    // The keyboard or pad turns a knob: `steps` steps of GEAR_STEP (of
    // GEAR_FINE_STEP when `fine`) up or down, within the gear's range, the
    // ratio stored at once. False when `name` is no knob of the panel.
    bool step(GameContext& ctx, const std::string& name, int steps, bool fine);
    // The knobs laid out again for the viewport (rows spread for fingers
    // where needed), each keeping its ratio.
    void relayout(GameContext& ctx);
    // The backing plate, then the bars, gear numbers and ratios ("%0.3f").
    void render(GameContext& ctx) const;
    // The plate the panel stands on, carousel units (none while not shown).
    std::optional<Rect> plate(GameContext& ctx) const;
    // Where the item's name goes while the panel is shown: at its own place
    // when the plate leaves room, else just above the plate.
    double nameY(GameContext& ctx, double wantedY) const;

    bool shown() const { return !sliders_.empty(); }
    const std::vector<GearSlider>& sliders() const { return sliders_; }

private:
    std::vector<GearSlider> sliders_;
    std::vector<double> reported_;  // the ratios as last told to the controller
};

// The selected tractor's `CustomGears` set to the default ratios of its gear
// count (5 or 6); installing the adjustable transmission starts from these.
void resetCustomGears(GameContext& ctx);

}  // namespace tg
