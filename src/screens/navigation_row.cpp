#include "screens/navigation_row.h"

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
// The row is placed in a frame 800 units high, so its lower edge lies at 770,
// just below the 768-unit screen; the art is drawn that way on purpose.
inline constexpr double NAV_FRAME_HEIGHT = 800;
inline constexpr double NAV_BOTTOM_MARGIN = 30;

inline constexpr const char* NO_VEHICLE_TEXT =
    "You must purchase and select a vehicle from the shop first!";

std::unique_ptr<UIButton> navButton(GameContext& ctx, int slot, const std::string& normal,
                                    const std::string& pressed, UIButton::Action onClickUp) {
    Size art = ctx.textures.getTextureDimensions(normal).value_or(NAV_TEXTURE_SIZE);
    double width = art.width * NAV_BUTTON_SCALE;
    double height = art.height * NAV_BUTTON_SCALE;
    double left = NAV_LEFT + slot * (width + NAV_GAP);
    double top = NAV_FRAME_HEIGHT - height - NAV_BOTTOM_MARGIN;
    auto button = makeButton(ctx, left, top, width, height, "", normal, pressed);
    button->onClickUp = std::move(onClickUp);
    return button;
}

// Service and Garage need a selected tractor; without one the player is told
// and stays on the screen.
UIButton::Action toModeWithTractor(GameContext& ctx, Screen& screen, int mode) {
    return [&ctx, &screen, mode](UIButton&) {
        if (!ctx.record.tractorSelected()) {
            ctx.platform.messageBox("Notice", NO_VEHICLE_TEXT);
            return;
        }
        screen.cleanUp();
        ctx.controller.setMode(mode);
    };
}

UIButton::Action toMode(GameContext& ctx, Screen& screen, int mode) {
    return [&ctx, &screen, mode](UIButton&) {
        screen.cleanUp();
        ctx.controller.setMode(mode);
    };
}

}  // namespace

std::unique_ptr<UIButton> setUpServiceButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "ui/ServiceButton.png", "ui/ServiceButtonPressed.png",
                     toModeWithTractor(ctx, screen, MODE_SERVICE));
}

std::unique_ptr<UIButton> setUpShopButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "ui/ShopButton.png", "ui/ShopButtonPressed.png",
                     toMode(ctx, screen, MODE_SHOP));
}

std::unique_ptr<UIButton> setUpGarageButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "ui/GarageButton.png", "ui/GarageButtonPressed.png",
                     toModeWithTractor(ctx, screen, MODE_GARAGE));
}

std::unique_ptr<UIButton> setUpBackButton(GameContext& ctx, int slot, Screen& screen) {
    return navButton(ctx, slot, "ui/BackButton.png", "ui/BackButtonPressed.png",
                     toMode(ctx, screen, MODE_MAINMENU));
}

void drawFooter(GameContext& ctx) {
    Point coins = fromLayout(ctx.platform, 1065, 85);
    Point coinsSize = fromLayout(ctx.platform, 49, 59);
    ctx.platform.drawQuad("ui/Coins.png", coins.x, coins.y, coinsSize.x, coinsSize.y, 0);
    Point balance = fromLayout(ctx.platform, 1100, 100);
    ctx.platform.drawText("menu2", formatNumber(ctx.record.money()), balance.x, balance.y, false);
    // The menu camera, the same the garage and shop use for their 3D views.
    ctx.platform.setCamera(Vec3{0, -10, 4}, 75, 0);
}

}  // namespace tg
