#pragma once

// The shop: tractors of the three classes and parts for the selected tractor
// are bought here with points; a tractor just bought can be selected and a
// part just bought installed. "Free Points" opens the host's offer wall.

#include "screens/item_browser.h"

namespace tg {

inline constexpr const char* CASH_REGISTER_SOUND = "sound/cash_register.ogg";
inline constexpr const char* HP_CHART_TEX = "ui/shop/HpChart.png";
inline constexpr const char* HP_INCREASE_TEX = "ui/shop/hpIncrease.jpg";
inline constexpr const char* HP_DECREASE_TEX = "ui/shop/hpDecrease.jpg";
inline constexpr const char* SHOP_SLIDER_TEX = "ui/shop/gear_adjust_slider.png";
inline constexpr double COST_X = 640;  // the cost line, centred
inline constexpr double COST_Y = 570;
// The power chart's centre: 450 right of and 50 below the screen's centre.
inline constexpr double CHART_X = 640 + 450;
inline constexpr double CHART_Y = 384 + 50;

// One bar of the power chart: what a part adds in a band over the part it
// would replace.
struct PowerBars {
    double low = 0;
    double mid = 0;
    double high = 0;
};

class Shop : public ItemBrowser {
public:
    explicit Shop(GameContext& ctx);

    // The chart of a part for the selected tractor: its power curve less that
    // of the part installed in the same category, if any.
    PowerBars powerBars(const PartItem& part) const;

protected:
    void buildList(const std::string& category) override;
    void updateActionButton() override;
    void handleActionPress() override;
    void makeNavigationButtons() override;
    void drawCurrentItem(const Item& item) override;
    void onFreePoints() override;

private:
    void drawPowerChart(const PartItem& part);
};

}  // namespace tg
