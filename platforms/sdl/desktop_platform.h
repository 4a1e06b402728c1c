#pragma once

// The desktop Platform: SDL2 for the window, input, clipboard and pages,
// the GL renderer for drawing, OpenAL for sound, POSIX files for storage.
// It also draws what the host itself shows in the window: the screen
// controls, message boxes (title, text, OK), the native side's panels and
// toasts, and the frame-rate counter.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "al/sound_system.h"
#include "common/screen_control_set.h"
#include "gl/gl_renderer.h"
#include "platform/platform.h"
#include "common/script_player.h"
#include "common/native_side.h"

union SDL_Event;
struct SDL_Window;

namespace tg {

class Game;

struct DesktopPaths {
    std::string storage;     // the application storage directory
    std::string oldStorage;  // read as the fallback
};

class DesktopPlatform : public Platform, public ScriptTarget, public NativeEffects {
public:
    DesktopPlatform(SDL_Window* window, GlRenderer& renderer, SoundSystem& sound,
                    DesktopPaths paths, PromotionSettings promotions);
    ~DesktopPlatform() override;

    void setGame(Game* game) { game_ = game; }

    // --- the host's loop ------------------------------------------------------
    // Window, mouse, touch and keyboard events. Events meant for a message
    // box on screen go to it, not to the game.
    void handleEvent(const SDL_Event& event);
    // After each fixed update: the frame's typed character and special key
    // are spent, particles and toasts move on by dt seconds.
    void afterUpdate(double dt);
    void beginFrame();
    // Screen controls, boxes, toasts and the counter, on top of the game.
    void drawHostLayer(double realSecondsSinceLastFrame);
    bool quitRequested() const { return quitRequested_; }
    bool takeResetRequest() {
        const bool r = resetRequested_;
        resetRequested_ = false;
        return r;
    }
    bool messageBoxShown() const { return !boxes_.empty(); }
    void dismissMessageBox();
    const NativeSide& nativeSide() const { return native_; }

    // --- Platform -------------------------------------------------------------
    void requestReset() override { resetRequested_ = true; }
    void requestQuit() override { quitRequested_ = true; }
    int viewportWidth() const override;
    int viewportHeight() const override;
    void setFrameRateDisplay(bool shown) override { showFps_ = shown; }

    void drawQuad(const std::string& texture, double cx, double cy, double width, double height,
                  double rotationRadians, double opacity = 1.0, double uvLeft = 0,
                  double uvTop = 0, double uvRight = 1, double uvBottom = 1) override;
    void drawBackgroundQuad(const std::string& texture, double cx, double cy, double width,
                            double height) override;
    void drawText(const std::string& fontTag, const std::string& text, double x, double y,
                  bool centred) override;
    Size measureText(const std::string& fontTag, const std::string& text,
                     double scale = 1.0) override;

    RenderItem drawModel(const std::string& model, const std::string& subModel,
                         const std::string& texture, Vec3 position, double scale,
                         Vec3 rotationDegrees) override;
    RenderItem drawWholeModel(const std::string& model, const std::string& texture, Vec3 position,
                              double scale, Vec3 rotationDegrees) override;
    void confineToViewport(RenderItem item, double left, double top, double width,
                           double height) override;
    void setItemFog(RenderItem item, bool enabled) override;
    void setItemPointLights(RenderItem item, bool enabled) override;
    void setItemDirectionalLight(RenderItem item, bool enabled) override;
    void setItemNodeCulling(RenderItem item, bool enabled) override;
    void setCamera(Vec3 position, double angleDown, double angleAround) override;
    void setProjection(double nearPlane, double farPlane, double fovDegrees) override;
    void setGlobalLightEnabled(bool enabled) override;
    void setGlobalLight(Vec3 direction, Color ambient, Color diffuse, Color specular) override;
    std::vector<PointLightId> createPointLightsAtNodes(const std::string& model,
                                                       const std::string& nodeName) override;
    void setPointLight(PointLightId light, Color ambient, Color diffuse, Color specular,
                       double constant, double linear, double quadratic) override;
    void removePointLight(PointLightId light) override;
    void setShadowType(int) override {}  // no shadows are drawn

    EmitterId addEmitter(const EmitterSettings& settings) override;
    void startEmitter(EmitterId emitter) override;
    void setEmitterRate(EmitterId emitter, double particlesPerSecond) override;
    void setEmitterPosition(EmitterId emitter, Vec3 position) override;
    void setEmitterDirection(EmitterId emitter, Vec3 direction) override;
    void removeEmitter(EmitterId emitter) override;

    void setScreenControlListener(ScreenControlListener* listener) override {
        controls_.setListener(listener);
    }
    void addScreenControl(const ScreenControlValues& values) override { controls_.add(values); }
    void updateScreenControl(const ScreenControlValues& values) override {
        controls_.update(values);
    }
    void removeScreenControl(const std::string& name) override { controls_.remove(name); }
    void removeAllScreenControls() override { controls_.removeAll(); }

    PointerState pointer(int index) const override;
    int keySlotCode(int slot) const override;
    bool keySlotDown(int slot) const override;
    int lastTypedCharacter() const override { return typedCharacter_; }
    int lastSpecialKey() const override { return specialKey_; }
    Vec3 accelerometer() const override;

    SoundHandle playSound(const std::string& name, bool loop = false, double volume = 1.0,
                          double rate = 1.0) override;
    void setSoundRate(SoundHandle sound, double rate) override { sound_.setRate(sound, rate); }
    void stopSound(SoundHandle sound) override { sound_.stop(sound); }
    void stopSoundsNamed(const std::string& name) override { sound_.stopNamed(name); }
    void playMusic(const std::string& name, bool loop, double volume, double rate) override {
        sound_.playMusic(name, loop, volume, rate);
    }
    void stopMusic() override { sound_.stopMusic(); }
    void setSoundEffectsEnabled(bool enabled) override { sound_.setEffectsEnabled(enabled); }

    void setDefaultTextureFilterBilinear() override { renderer_.setDefaultFilterBilinear(); }
    void declareTexture(const std::string& name, bool onDemand) override {
        renderer_.declareTexture(name, onDemand);
    }
    void buildMipmaps(const std::string& name) override { renderer_.buildMipmaps(name); }
    void declareFont(const std::string& tag, const std::string& file, double pixelSize,
                     double innerStroke, double outerStroke, double r, double g, double b,
                     double a) override {
        renderer_.declareFont(tag, file, pixelSize, innerStroke, outerStroke, r, g, b, a);
    }
    void declareSound(const std::string& name) override { sound_.declare(name); }
    void declareModel(const std::string& name, bool) override { renderer_.declareModel(name); }
    // Flag animations are drawn frame by frame from their textures.
    void declareAnimation(const std::string&) override {}
    void loadDeclaredResources() override;
    std::optional<Size> loadedTextureSize(const std::string& name) override {
        return renderer_.textureSize(name);
    }

    std::string storageDirectory() const override { return paths_.storage; }
    std::string oldStorageDirectory() const override { return paths_.oldStorage; }
    std::string pathSeparator() const override { return "/"; }
    bool fileExists(const std::string& path) const override;
    std::optional<std::string> readFile(const std::string& path) const override;
    bool writeFileAtomically(const std::string& path, const std::string& contents,
                             std::string* error = nullptr) override;

    void messageBox(const std::string& title, const std::string& text) override;
    void log(const std::string& line) override;
    double wallClockSeconds() const override;
    void setBannerAdVisible(bool visible) override;

    std::string sendHostCommand(const std::string& command) override;

    // --- ScriptTarget -----------------------------------------------------------
    void scriptPointer(const std::string& verb, int pointer, double x, double y) override;
    void scriptSpecialKey(int key) override { specialKey_ = key; }
    void scriptCharacter(int code) override { typedCharacter_ = code; }
    void scriptTilt(Vec3 reading) override { scriptTilt_ = reading; }
    void scriptHostMessage(const std::string& text) override;
    void scriptReply(const std::string& command, const std::string& text) override {
        native_.setReply(command, text);
    }
    void scriptClock(double seconds) override { fixedClock_ = seconds; }
    void scriptViewport(int width, int height) override;
    void scriptPrint(const std::string& what) override;

    // --- NativeEffects ----------------------------------------------------------
    void copyToClipboard(const std::string& text) override;
    void openUrl(const std::string& url) override;
    void toast(const std::string& text) override;
    void showPanel(const std::string& title, const std::vector<std::string>& lines) override;

    // How long a toast stays, seconds.
    static constexpr double TOAST_SECONDS = 3.0;

private:
    struct Box {
        std::string title;
        std::vector<std::string> lines;
    };
    void pointerDown(int pointer, double x, double y);
    void pointerMove(int pointer, double x, double y);
    void pointerUp(int pointer, double x, double y);
    void keyDown(int keycode, bool repeat);
    void keyUp(int keycode);
    int fingerPointer(long long finger, bool create);
    void drawBox(const Box& box);
    // Mouse positions in window coordinates become drawable pixels.
    double pixelScaleX() const;
    double pixelScaleY() const;

    SDL_Window* window_;
    GlRenderer& renderer_;
    SoundSystem& sound_;
    DesktopPaths paths_;
    NativeSide native_;
    Game* game_ = nullptr;
    ScreenControlSet controls_;

    std::map<int, PointerState> pointers_;
    std::map<long long, int> fingers_;  // SDL finger id -> pointer number
    struct KeySlot {
        int code = 0;
        bool down = false;
    };
    KeySlot keySlots_[KEY_SLOT_COUNT];
    int typedCharacter_ = 0;
    int specialKey_ = SPECIAL_KEY_NONE;
    int tiltKeys_ = 0;  // -1 left arrow held, +1 right
    std::optional<Vec3> scriptTilt_;
    void* sensor_ = nullptr;  // SDL_Sensor of a device's accelerometer, when there is one
    bool boxPointerDown_ = false;

    std::deque<Box> boxes_;
    std::string toastText_;
    double toastLeft_ = 0;  // seconds
    bool showFps_ = false;
    double fpsTime_ = 0;
    int fpsFrames_ = 0;
    int fpsShown_ = 0;
    std::optional<double> fixedClock_;  // seconds; a script's clock
    bool resetRequested_ = false;
    bool quitRequested_ = false;
    bool bannerLogged_ = false;
};

}  // namespace tg
