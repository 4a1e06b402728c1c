#pragma once

// The garage: the player's own tractors and parts. Another owned tractor can
// be selected here and an owned part installed on the selected tractor;
// nothing is bought. Without a list on show the carousel shows the selected
// tractor.

#include "screens/item_browser.h"

namespace tg {

inline constexpr const char* GARAGE_SLIDER_TEX = "ui/shop/gear_adjust_slider.png";
inline constexpr const char* DISPLAY_SELECTED_TRACTOR = "Selected Tractor";
inline constexpr const char* DISPLAY_OWNED_CARS = "Owned Cars";
inline constexpr const char* DISPLAY_OWNED_PARTS = "Owned Parts";

class Garage : public ItemBrowser {
public:
    explicit Garage(GameContext& ctx);

    void show() override;
    const Item* getCurrentItem() const override;
    std::optional<std::string> getCurrentItemName() const override;

    // The kind of list on show; only the action button reads it.
    const std::string& displayType() const { return displayType_; }

protected:
    void buildList(const std::string& category) override;
    void updateActionButton() override;
    void handleActionPress() override;
    void makeNavigationButtons() override;
    void drawCurrentItem(const Item& item) override;
    void onTractors() override;
    void onBack() override;

private:
    std::string displayType_ = DISPLAY_SELECTED_TRACTOR;
};

}  // namespace tg
