#pragma once

// The desktop Platform: SDL2 for the window, input, clipboard and pages, on
// the shared rendered host (GL drawing, OpenAL sound, POSIX files, the
// host's own layer of controls, boxes and toasts).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/script_player.h"
#include "rendered/rendered_platform.h"

union SDL_Event;
struct SDL_Window;

namespace tg {

class Game;

class DesktopPlatform : public RenderedPlatform, public ScriptTarget {
public:
    DesktopPlatform(SDL_Window* window, GlRenderer& renderer, SoundSystem& sound,
                    StoragePaths paths, PromotionSettings promotions);
    ~DesktopPlatform() override;

    void setGame(Game* game) { game_ = game; }
    // Drawing pixels per point, fixed (the --density option); none: the
    // window's own, its drawable size over its size.
    void setDensity(std::optional<double> density) {
        density_ = density;
        keepSmallestSize();
    }

    // --- the host's loop ------------------------------------------------------
    // Window, mouse, touch and keyboard events. Events meant for a message
    // box on screen go to it, not to the game.
    void handleEvent(const SDL_Event& event);
    // A script's clock moves on with the updates.
    void afterUpdate(double dt) override;
    // Before each update: the keyboard's and pad's focus moves and presses.
    void beforeUpdate();

    // --- Platform -------------------------------------------------------------
    int viewportWidth() const override;
    int viewportHeight() const override;
    double pixelsPerPoint() const override;
    Vec3 accelerometer() const override;
    double wallClockSeconds() const override;
    void setBannerAdVisible(bool visible) override;
    void setRumble(double strength) override;

    // --- ScriptTarget -----------------------------------------------------------
    void scriptPointer(const std::string& verb, int pointer, double x, double y) override;
    void scriptSpecialKey(int key) override { setSpecialKey(key); }
    void scriptCharacter(int code) override { setTypedCharacter(code); }
    void scriptTilt(Vec3 reading) override { scriptTilt_ = reading; }
    void scriptHostMessage(const std::string& text) override;
    void scriptReply(const std::string& command, const std::string& text) override {
        setReply(command, text);
    }
    void scriptClock(double seconds) override { fixedClock_ = seconds; }
    void scriptViewport(int width, int height, double density) override;
    std::optional<Point> scriptPlace(const std::string& name) override;
    void scriptPrint(const std::string& what) override;
    void scriptKey(const std::string& name, bool down) override;
    // Scripts play a pad through SDL's virtual game controller, so that they
    // go the whole way a real pad's events go.
    void scriptPad(const std::string& verb, const std::string& name, int raw) override;

    // --- NativeEffects ----------------------------------------------------------
    void copyToClipboard(const std::string& text, std::function<void(bool)> done) override;
    void openUrl(const std::string& url) override;

private:
    // The window never gets smaller than the smallest screen every list
    // fits (SMALLEST_SCREEN_POINTS at the density in force): it is made as
    // big where it is smaller.
    void keepSmallestSize();
    void keyDown(int keycode, bool repeat);
    void keyUp(int keycode);
    void controllerAdded(int deviceIndex);
    void controllerRemoved(int instanceId);
    // Handles the pad events SDL has queued, at once.
    void takePadEvents();
    // Mouse positions in window coordinates become drawable pixels.
    double pixelScaleX() const;
    double pixelScaleY() const;

    SDL_Window* window_;
    Game* game_ = nullptr;
    int tiltKeys_ = 0;  // -1 left arrow held, +1 right
    std::optional<Vec3> scriptTilt_;
    void* sensor_ = nullptr;            // SDL_Sensor of a device's accelerometer, when there is one
    std::optional<double> fixedClock_;  // seconds; a script's clock
    std::optional<double> density_;
    bool bannerLogged_ = false;
    void* controller_ = nullptr;  // SDL_GameController: the pad in use, the first one plugged in
    int controllerId_ = -1;       // its joystick instance id
    double rumble_ = 0;           // 0 to 1
    void* virtualPad_ = nullptr;  // SDL_Joystick a script plays
    int virtualPadIndex_ = -1;
};

}  // namespace tg
