#include "screens/navigation_row.h"

#include <algorithm>

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "data/player_record.h"
#include "ui/layout.h"

namespace tg {

namespace {

inline constexpr double NAV_BUTTON_SCALE = 0.65;
// The navigation art's size, used should the registry know nothing of it.
inline constexpr Size NAV_TEXTURE_SIZE{189, 62};  // pixels at the reference resolution
inline constexpr double NAV_LEFT = 30;            // layout units
inline constexpr double NAV_GAP = 10;
// The row stands on the bottom edge, its lower edge just inside the screen so
// that no button is cut off, and a thumb at the edge still presses it.
inline constexpr double NAV_BOTTOM_MARGIN = 4;
// The footer: the coin and the balance beside it, against the top right corner.
inline constexpr Point COINS_CENTRE{1065, 85};
inline constexpr Size COINS_SIZE{49, 59};
inline constexpr Point BALANCE_AT{1100, 100};

std::unique_ptr<UIButton> navButton(GameContext& ctx, int slot, const std::string& name,
                                    const std::string& normal, const std::string& pressed,
                                    UIButton::Action onClickUp) {
    Size art = ctx.textures.getTextureDimensions(normal).value_or(NAV_TEXTURE_SIZE);
    double width = art.width * NAV_BUTTON_SCALE;
    double height = art.height * NAV_BUTTON_SCALE;
    double left = NAV_LEFT + slot * (width + NAV_GAP);
    double top = LAYOUT_HEIGHT - height - NAV_BOTTOM_MARGIN;
    // The name is written by the game, not into the art, so it is drawn at
    // a size a phone player can read.
    auto button = makeButton(ctx, left, top, width, height, name, normal, pressed);
    button->name = name;
    button->anchor = ANCHOR_BOTTOM_LEFT;
    button->touchEdges = TOUCH_EDGE_BOTTOM;
    button->onClickUp = std::move(onClickUp);
    return button;
}

// Service and Garage need a selected tractor; without one the player is told
// and stays on the screen.
UIButton::Action toModeWithTractor(GameContext& ctx, Screen& screen, Mode mode) {
    return [&ctx, &screen, mode](UIButton&) {
        if (!ctx.record.tractorSelected()) {
            ctx.platform.host().messageBox("Notice", NO_VEHICLE_TEXT);
            return;
        }
        screen.cleanUp();
        ctx.controller.setMode(mode);
    };
}

UIButton::Action toMode(GameContext& ctx, Screen& screen, Mode mode) {
    return [&ctx, &screen, mode](UIButton&) {
        screen.cleanUp();
        ctx.controller.setMode(mode);
    };
}

}  // namespace

std::unique_ptr<UIButton> setUpServiceButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "Service", "ui/ServiceButton.png", "ui/ServiceButtonPressed.png",
                     toModeWithTractor(ctx, screen, MODE_SERVICE));
}

std::unique_ptr<UIButton> setUpShopButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "Shop", "ui/ShopButton.png", "ui/ShopButtonPressed.png",
                     toMode(ctx, screen, MODE_SHOP));
}

std::unique_ptr<UIButton> setUpGarageButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "Garage", "ui/GarageButton.png", "ui/GarageButtonPressed.png",
                     toModeWithTractor(ctx, screen, MODE_GARAGE));
}

std::unique_ptr<UIButton> setUpBackButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "Back", "ui/BackButton.png", "ui/BackButtonPressed.png",
                     toMode(ctx, screen, MODE_MAINMENU));
}

void drawMenuBackground(GameContext& ctx, const std::string& texture) {
    Platform& p = ctx.platform;
    const double w = p.host().viewportWidth(), h = p.host().viewportHeight();
    // The whole screen, at the picture's own proportions: what does not fit
    // is cut off at two opposite sides.
    Size art = p.draw().loadedTextureSize(texture).value_or(Size{LAYOUT_WIDTH, LAYOUT_HEIGHT});
    if (art.width <= 0 || art.height <= 0) art = Size{LAYOUT_WIDTH, LAYOUT_HEIGHT};
    const double k = std::max(w / art.width, h / art.height);
    p.draw().drawBackgroundQuad(texture, w / 2, h / 2, art.width * k, art.height * k);
}

double navigationRowHitTop(const Platform& platform) {
    const double height = NAV_TEXTURE_SIZE.height * NAV_BUTTON_SCALE;
    const Rect drawn = placeRect(platform, ANCHOR_BOTTOM_LEFT,
                                 {NAV_LEFT + NAV_TEXTURE_SIZE.width * NAV_BUTTON_SCALE / 2,
                                  LAYOUT_HEIGHT - NAV_BOTTOM_MARGIN - height / 2},
                                 {NAV_TEXTURE_SIZE.width * NAV_BUTTON_SCALE, height});
    return touchArea(platform, drawn, TOUCH_EDGE_BOTTOM).top;
}

void drawFooter(GameContext& ctx) {
    Platform& p = ctx.platform;
    const Rect coins = placeRect(p, ANCHOR_TOP_RIGHT, COINS_CENTRE, COINS_SIZE);
    p.draw().drawQuad("ui/Coins.png", (coins.left + coins.right) / 2,
                      (coins.top + coins.bottom) / 2, coins.width(), coins.height(), 0);
    const Point balance = placeOnScreen(p, ANCHOR_TOP_RIGHT, BALANCE_AT);
    p.draw().drawText("menu2", formatNumber(ctx.record.money()), balance.x, balance.y, false);
    // The menu camera, the same the garage and shop use for their 3D views.
    ctx.platform.draw().setCamera(Vec3{0, -10, 4}, 75, 0);
}

std::vector<DrawnControl> navigationPlaces(const std::vector<std::unique_ptr<UIButton>>& buttons) {
    std::vector<DrawnControl> out;
    for (const auto& b : buttons) out.push_back(b->drawnControl());
    return out;
}

}  // namespace tg
