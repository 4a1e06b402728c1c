#pragma once

// The browser Platform: WebGL 1 through the shared GL renderer, Web Audio
// through the shared OpenAL sound, touch, mouse, keys and device motion
// from emscripten's html5 events, and a save directory kept in IndexedDB.
// Like the desktop host it draws what the host itself shows on the canvas:
// screen controls, message boxes, the native side's panels and toasts.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "al/sound_system.h"
#include "common/screen_control_set.h"
#include "gl/gl_renderer.h"
#include "platform/platform.h"
#include "common/native_side.h"

namespace tg {

class Game;

struct WebPaths {
    std::string storage;     // inside the IndexedDB mount
    std::string oldStorage;  // never present in a browser; read as the fallback
};

class WebPlatform : public Platform, public NativeEffects {
public:
    // `persist` is called after every file written, so the write reaches
    // IndexedDB before the tab can be closed.
    WebPlatform(GlRenderer& renderer, SoundSystem& sound, WebPaths paths,
                PromotionSettings promotions, std::function<void()> persist);

    void setGame(Game* game) { game_ = game; }

    // --- from the page's events (positions in drawing-buffer pixels) ----------
    void pointerDown(int pointer, double x, double y);
    void pointerMove(int pointer, double x, double y);
    void pointerUp(int pointer, double x, double y);
    // Touch identifiers become pointer numbers: the first finger is 0.
    int touchPointer(long identifier, bool create);
    void touchEnded(long identifier) { touches_.erase(identifier); }
    void keyDown(int keyCode, bool repeat);
    void keyUp(int keyCode);
    void typed(int codepoint);
    void backPressed();
    void setTilt(Vec3 reading) { tilt_ = reading; }
    void setViewport(int widthPixels, int heightPixels);

    // --- the host's loop ------------------------------------------------------
    void afterUpdate(double dt);
    void beginFrame() { renderer_.beginFrame(width_, height_); }
    void drawHostLayer();
    bool takeResetRequest() {
        const bool r = resetRequested_;
        resetRequested_ = false;
        return r;
    }
    bool quitRequested() const { return quitRequested_; }
    bool messageBoxShown() const { return !boxes_.empty(); }
    const ScreenControlSet& controls() const { return controls_; }
    // The last distance the game reported to a leaderboard, feet.
    std::optional<double> lastSubmittedDistance() const { return lastDistance_; }
    int savesWritten() const { return saves_; }

    // --- Platform -------------------------------------------------------------
    void requestReset() override { resetRequested_ = true; }
    void requestQuit() override;
    int viewportWidth() const override { return width_; }
    int viewportHeight() const override { return height_; }
    void setFrameRateDisplay(bool) override {}

    void drawQuad(const std::string& texture, double cx, double cy, double width, double height,
                  double rotationRadians, double opacity = 1.0, double uvLeft = 0, double uvTop = 0,
                  double uvRight = 1, double uvBottom = 1) override {
        renderer_.drawQuad(texture, cx, cy, width, height, rotationRadians, opacity, uvLeft, uvTop,
                           uvRight, uvBottom);
    }
    void drawBackgroundQuad(const std::string& texture, double cx, double cy, double width,
                            double height) override {
        renderer_.drawBackgroundQuad(texture, cx, cy, width, height);
    }
    void drawText(const std::string& fontTag, const std::string& text, double x, double y,
                  bool centred) override {
        renderer_.drawText(fontTag, text, x, y, centred);
    }
    Size measureText(const std::string& fontTag, const std::string& text,
                     double scale = 1.0) override {
        return renderer_.measureText(fontTag, text, scale);
    }

    RenderItem drawModel(const std::string& model, const std::string& subModel,
                         const std::string& texture, Vec3 position, double scale,
                         Vec3 rotationDegrees) override {
        return renderer_.drawModel(model, subModel, texture, position, scale, rotationDegrees,
                                   false);
    }
    RenderItem drawWholeModel(const std::string& model, const std::string& texture, Vec3 position,
                              double scale, Vec3 rotationDegrees) override {
        return renderer_.drawModel(model, "", texture, position, scale, rotationDegrees, true);
    }
    void confineToViewport(RenderItem item, double left, double top, double width,
                           double height) override {
        renderer_.confine(item, left, top, width, height);
    }
    void setItemFog(RenderItem item, bool enabled) override { renderer_.setItemFog(item, enabled); }
    void setItemPointLights(RenderItem item, bool enabled) override {
        renderer_.setItemPointLights(item, enabled);
    }
    void setItemDirectionalLight(RenderItem item, bool enabled) override {
        renderer_.setItemDirectionalLight(item, enabled);
    }
    void setItemNodeCulling(RenderItem item, bool enabled) override {
        renderer_.setItemNodeCulling(item, enabled);
    }
    void setCamera(Vec3 position, double angleDown, double angleAround) override {
        renderer_.setCamera(position, angleDown, angleAround);
    }
    void setProjection(double nearPlane, double farPlane, double fovDegrees) override {
        renderer_.setProjection(nearPlane, farPlane, fovDegrees);
    }
    void setGlobalLightEnabled(bool enabled) override { renderer_.setGlobalLightEnabled(enabled); }
    void setGlobalLight(Vec3 direction, Color ambient, Color diffuse, Color specular) override {
        renderer_.setGlobalLight(direction, ambient, diffuse, specular);
    }
    std::vector<PointLightId> createPointLightsAtNodes(const std::string& model,
                                                       const std::string& nodeName) override {
        return renderer_.createPointLightsAtNodes(model, nodeName);
    }
    void setPointLight(PointLightId light, Color ambient, Color diffuse, Color, double constant,
                       double linear, double quadratic) override {
        renderer_.setPointLight(light, ambient, diffuse, constant, linear, quadratic);
    }
    void removePointLight(PointLightId light) override { renderer_.removePointLight(light); }
    void setShadowType(int) override {}  // no shadows are drawn

    EmitterId addEmitter(const EmitterSettings& settings) override {
        return renderer_.particles().add(settings);
    }
    void startEmitter(EmitterId emitter) override { renderer_.particles().start(emitter); }
    void setEmitterRate(EmitterId emitter, double particlesPerSecond) override {
        renderer_.particles().setRate(emitter, particlesPerSecond);
    }
    void setEmitterPosition(EmitterId emitter, Vec3 position) override {
        renderer_.particles().setPosition(emitter, position);
    }
    void setEmitterDirection(EmitterId emitter, Vec3 direction) override {
        renderer_.particles().setDirection(emitter, direction);
    }
    void removeEmitter(EmitterId emitter) override { renderer_.particles().remove(emitter); }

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
    Vec3 accelerometer() const override { return tilt_; }

    SoundHandle playSound(const std::string& name, bool loop = false, double volume = 1.0,
                          double rate = 1.0) override {
        return sound_.play(name, loop, volume, rate);
    }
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
    void declareAnimation(const std::string&) override {}
    void loadDeclaredResources() override {
        renderer_.preload();
        sound_.preload();
    }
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

    // --- NativeEffects ----------------------------------------------------------
    void copyToClipboard(const std::string& text) override;
    void openUrl(const std::string& url) override;
    void toast(const std::string& text) override;
    void showPanel(const std::string& title, const std::vector<std::string>& lines) override;

    static constexpr double TOAST_SECONDS = 3.0;

private:
    struct Box {
        std::string title;
        std::vector<std::string> lines;
    };
    void drawBox(const Box& box);
    void dismissMessageBox() {
        if (!boxes_.empty()) boxes_.pop_front();
    }

    GlRenderer& renderer_;
    SoundSystem& sound_;
    WebPaths paths_;
    std::function<void()> persist_;
    NativeSide native_;
    Game* game_ = nullptr;
    ScreenControlSet controls_;
    int width_ = 1280, height_ = 768;  // drawing-buffer pixels

    std::map<int, PointerState> pointers_;
    std::map<long, int> touches_;  // touch identifier -> pointer number
    struct KeySlot {
        int code = 0;
        bool down = false;
    };
    KeySlot keySlots_[KEY_SLOT_COUNT];
    int typedCharacter_ = 0;
    int specialKey_ = SPECIAL_KEY_NONE;
    Vec3 tilt_{0, 0, 0};
    bool boxPointerDown_ = false;

    std::deque<Box> boxes_;
    std::string toastText_;
    double toastLeft_ = 0;  // seconds
    bool resetRequested_ = false;
    bool quitRequested_ = false;
    bool bannerLogged_ = false;
    std::optional<double> lastDistance_;
    int saves_ = 0;
};

}  // namespace tg
