#pragma once

// The service screen: the player refills the selected tractor's fuel, engine
// oil and gear oil with points and sees what is left on a fuel meter and two
// oil lights. Items are browsed with the carousel the garage and shop use.
// "exit" (and the back key) end the program after saving.
//
// Positions are reference-layout units (1280 x 768).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/screen.h"
#include "screens/carousel.h"
#include "ui/screen_control.h"

namespace tg {

struct GameContext;
class UIButton;
struct ServiceItem;

inline constexpr const char* SERVICE_EXIT = "exit";
inline constexpr const char* BUTTON_GOLD_TEX = "ui/ButtonGold.png";
inline constexpr const char* LIGHT_GREEN_TEX = "service/light_green.png";
inline constexpr const char* LIGHT_YELLOW_TEX = "service/light_yellow.png";
inline constexpr const char* LIGHT_RED_TEX = "service/light_red.png";
inline constexpr const char* METER_TEX = "service/meter.png";
inline constexpr const char* METER_LEVEL_TEX = "service/meter_level.png";

// Category buttons: a column at the left.
inline constexpr double SERVICE_COLUMN_X = 145;
inline constexpr double SERVICE_FIRST_Y = 170;
inline constexpr double SERVICE_STEP_Y = 85;
// "exit" ends the program, so it stands where no screen has a way back (the
// lower right corner) and looks like leaving the game.
inline constexpr Point SERVICE_EXIT_PLACE{1190, 680};  // centre, layout units
inline constexpr double SERVICE_EXIT_SCALE = 0.5;      // of its picture, height-scaled
inline constexpr const char* QUIT_GAME_TEX = "service/QuitGame.png";
inline constexpr const char* QUIT_GAME_PRESSED_TEX = "service/QuitGamePressed.png";
inline constexpr double SERVICE_COST_Y = 570;  // the cost line below the item
// The meters at the right: the fuel frame, the empty frame below it, then
// the gear oil and engine oil lights.
inline constexpr double METER_X = 1080;  // frame centre
inline constexpr double FUEL_METER_Y = 250;
inline constexpr double SPARE_METER_Y = 330;
inline constexpr double LIGHT_X = 1140;  // light centre
inline constexpr double GEAR_OIL_LIGHT_Y = 430;
inline constexpr double ENGINE_OIL_LIGHT_Y = 520;
inline constexpr double METER_INNER_WIDTH = 0.95;  // of the frame
inline constexpr double METER_BAR_HEIGHT = 0.6;    // of the frame

// The column's reference rows: the three categories.
std::vector<double> columnReferenceRows();

// A service category: its catalogue name and the caption of its button.
struct ServiceCategory {
    const char* name;
    const char* caption;
};
inline constexpr std::array<ServiceCategory, 3> SERVICE_CATEGORIES = {{
    {"Gas", "Diesel"},
    {"Engine Oil", "Engine Oil"},
    {"Gear Oil", "Gear Oil"},
}};

// The light of an oil at `level`: green at or above the item's green level,
// yellow at or above its yellow level, else red; red at 0 or below and for
// an oil the catalogue lacks.
const char* oilLightTexture(const ServiceItem* oil, double level);

class Service : public Screen {
public:
    explicit Service(GameContext& ctx);
    ~Service() override;

    void show() override;
    void update(double delta) override;
    void render() override;
    void cleanUp() override;
    void screenControlPointerUp(const std::string& name, double x, double y) override;
    void viewportChanged() override;
    std::vector<DrawnControl> drawnControls() const override;

    // --- what the screen shows (read by tests) --------------------------------
    bool shown() const { return shown_; }
    const std::optional<std::string>& categorySelection() const { return categorySelection_; }
    const Carousel& carousel() const { return carousel_; }
    const ActionButtonState& action() const { return action_; }
    const ServiceItem* currentItem() const;
    const ScreenControl* control(const std::string& name) const;

private:
    struct CategoryButton {
        ScreenControl control;
        bool goldWhenPressEnds = false;
    };

    void chooseCategory(const std::string& name);
    void updateActionButton();
    void buy();
    void exitProgram();
    void drawMeters();
    void drawCurrentItem(const ServiceItem& item);

    GameContext& ctx_;
    bool shown_ = false;
    std::optional<std::string> categorySelection_;
    Carousel carousel_;
    ActionButtonState action_;
    std::vector<CategoryButton> categories_;
    std::optional<ScreenControl> exit_, previous_, next_, actionControl_;
    std::vector<std::unique_ptr<UIButton>> navigationButtons_;
};

}  // namespace tg
