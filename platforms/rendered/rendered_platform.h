#pragma once

// The part of a Platform that any host drawing with the GL renderer and
// playing through OpenAL has in common: the game's drawing, particles,
// sound and assets handed to them, the screen controls and the pointers and
// keys that drive them, files, the native side, and the host's own layer on
// top of the game (screen controls, message boxes, panels, toasts, the
// frame-rate counter). A host adds its window or page: the viewport, where
// input comes from, the clipboard and pages.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "al/sound_system.h"
#include "common/game_input.h"
#include "common/native_side.h"
#include "common/screen_control_set.h"
#include "gl/gl_renderer.h"
#include "platform/platform.h"
#include "rendered/choice_panel.h"
#include "rendered/focus_ring.h"

namespace tg {

class StorageLock;

struct StoragePaths {
    std::string storage;     // the application storage directory
    std::string oldStorage;  // read as the fallback
};

class RenderedPlatform : public Platform, public NativeEffects {
public:
    RenderedPlatform(GlRenderer& renderer, SoundSystem& sound, StoragePaths paths,
                     PromotionSettings promotions);

    // --- input from the host (positions in drawable pixels) ------------------
    // While a message box is up, presses go to it: a release that began on
    // the box dismisses it.
    void pointerDown(int pointer, double x, double y);
    void pointerMove(int pointer, double x, double y);
    void pointerUp(int pointer, double x, double y);
    // Touch identifiers become pointer numbers: the first finger is 0.
    // -1 for an unknown touch when `create` is false.
    int touchPointer(long long identifier, bool create);
    // The pointers down now, by number.
    std::vector<int> pointersDown() const;
    void touchEnded(long long identifier) { touches_.erase(identifier); }
    // A typed character; none reaches the game while a box is up.
    void typed(int codepoint);
    // Keyboard and pad, as the host has mapped them.
    GameInput& input() { return input_; }
    const GameInput& input() const { return input_; }
    // Before each update: the focus takes the screen's buttons as they are
    // (the game's own `drawn` ones with the platform's) and a waiting press
    // becomes pointer 0 down on the focused one, let go before the update
    // after. pullState: the pull snapshot's state, none outside a pull.
    void applyGameInput(const std::vector<DrawnControl>& drawn,
                        const std::optional<std::string>& pullState);

    // --- the host's loop ------------------------------------------------------
    // After each fixed update: the frame's typed character and special key
    // are spent, particles and toasts move on by dt seconds.
    virtual void afterUpdate(double dt);
    void beginFrame() { renderer_.beginFrame(viewportWidth(), viewportHeight(), pixelsPerPoint()); }
    // Screen controls, boxes, toasts and the counter, on top of the game.
    void drawHostLayer(double realSecondsSinceLastFrame);
    bool quitRequested() const { return quitRequested_; }
    bool takeResetRequest() {
        const bool r = resetRequested_;
        resetRequested_ = false;
        return r;
    }
    bool messageBoxShown() const { return !boxes_.empty(); }
    // A line of the host's own across the top of every screen (the browser's
    // storage trouble); empty for none.
    void setHostNotice(std::string text) { hostNotice_ = std::move(text); }
    const std::string& hostNotice() const { return hostNotice_; }
    // The box on top: its title, then its lines; empty when none is up.
    std::vector<std::string> frontBoxText() const;
    // The buttons of the box on top, where they are now (pixels); none for
    // a plain box.
    std::vector<ChoicePanel::Placed> frontBoxButtons();
    // A key for a box with buttons: true when the box on top has them and
    // took it.
    bool choiceKey(ChoicePanel::Key key);
    void dismissMessageBox();
    const ScreenControlSet& controls() const { return controls_; }
    const NativeSide& nativeSide() const { return native_; }
    // The online boards; none keeps them on the device.
    void setOnline(OnlineClient* online) { native_.setOnline(online); }

    // --- a choice asked for (askChoice) ---------------------------------------------
    bool choiceShown() const { return !boxes_.empty() && !boxes_.front().choices.empty(); }
    // The choices on show and the one in focus.
    const std::vector<std::string>& choices() const;
    std::size_t choiceInFocus() const { return choiceShown() ? boxes_.front().focus : 0; }
    // Arrow keys and Tab move the focus between the choices (by `step`).
    void moveChoice(int step);
    // Picks the choice in focus, or backs out (`none`).
    void finishChoice(std::optional<std::size_t> pick);
    // Each choice with the middle of its button, pixels (tests press them).
    std::vector<std::pair<std::string, std::pair<double, double>>> choiceButtons();

    // --- a line of text asked for (askText) ---------------------------------------
    bool textEntryShown() const { return !boxes_.empty() && boxes_.front().entry; }
    const std::string& enteredText() const;
    void entryBackspace();
    // Hands the text over (`accept`) or backs out.
    void finishTextEntry(bool accept);

    // --- Platform -------------------------------------------------------------
    void requestReset() override { resetRequested_ = true; }
    void requestQuit() override { quitRequested_ = true; }
    void setFrameRateDisplay(bool shown) override { showFps_ = shown; }

    void drawQuad(const std::string& texture, double cx, double cy, double width, double height,
                  double rotationRadians, double opacity = 1.0, double uvLeft = 0, double uvTop = 0,
                  double uvRight = 1, double uvBottom = 1) override;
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
    void setItemOpacity(RenderItem item, double opacity) override;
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
    HeldControls heldControls() const override { return input_.held(); }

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
    // A page must not stop for long: it loads what was declared a little at
    // a time (preloadStep, once a frame) instead of all at once; anything
    // drawn before its turn loads when first drawn.
    void setPreloadInSteps(bool steps) { preloadInSteps_ = steps; }
    // Loads while `more` allows; false while something is left.
    bool preloadStep(const std::function<bool()>& more);
    bool preloadPending() const { return preloadPending_; }
    std::optional<Size> loadedTextureSize(const std::string& name) override {
        return renderer_.textureSize(name);
    }

    std::string storageDirectory() const override { return paths_.storage; }
    std::string oldStorageDirectory() const override { return paths_.oldStorage; }
    std::string pathSeparator() const override { return "/"; }
    bool fileExists(const std::string& path) const override;
    StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const override;
    bool moveFileAside(const std::string& from, const std::string& to,
                       std::string* error = nullptr) override;
    bool writeFileAtomically(const std::string& path, const std::string& contents,
                             std::string* error = nullptr) override;
    bool writePrivateFileAtomically(const std::string& path, const std::string& contents,
                                    std::string* error = nullptr) override;
    // The storage directory's lock, looked at again before every save.
    void setStorageLock(StorageLock* lock) { storageLock_ = lock; }
    std::string storageTakenOver() override;

    void messageBox(const std::string& title, const std::string& text) override;
    void log(const std::string& line) override;
    double wallClockSeconds() const override;

    std::string sendHostCommand(const std::string& command) override;

    // --- NativeEffects ----------------------------------------------------------
    void toast(const std::string& text) override;
    void showPanel(const std::string& title, const std::vector<std::string>& lines) override;
    // A box with a line the keyboard types into; OK or Enter hands it over.
    void askText(const std::string& title, const std::string& prompt, std::size_t maxLength,
                 std::function<void(std::optional<std::string>)> done) override;
    void showChoices(const std::string& title, const std::vector<PanelLine>& lines,
                     const std::vector<PanelLine>& buttons,
                     std::function<void(const std::string&)> chosen) override;
    // What the native side has for the game's callback, in order.
    std::vector<std::string> takeGameMessages() { return native_.takeGameMessages(); }
    NativeSide& native() { return native_; }
    // A box with a button per choice, one under another.
    void askChoice(const std::string& title, const std::string& prompt,
                   const std::vector<std::string>& choices,
                   std::function<void(std::optional<std::size_t>)> done) override;

    // How long a toast stays, seconds.
    static constexpr double TOAST_SECONDS = 3.0;

protected:
    // Key codes are the host's own; a slot holds a key from press to release.
    void pressKey(int code);
    void releaseKey(int code);
    void releaseAllKeys();
    void setSpecialKey(int key) { specialKey_ = key; }
    void setTypedCharacter(int code) { typedCharacter_ = code; }
    // Scripts dismiss boxes at once, as the headless runner does.
    void clearMessageBoxes();
    void setReply(const std::string& command, const std::string& text) {
        native_.setReply(command, text);
    }
    // Every write of a storage file, `mode` the new file's (a browser keeps
    // a copy of it elsewhere as well).
    virtual bool writeStorageFile(const std::string& path, const std::string& contents,
                                  unsigned mode, std::string* error);

    GlRenderer& renderer_;
    SoundSystem& sound_;

private:
    struct Box {
        Box(std::string t, std::vector<std::string> l) : title(std::move(t)), lines(std::move(l)) {}
        std::string title;
        std::vector<std::string> lines;
        bool entry = false;  // a line is typed into it
        std::string text;
        std::size_t maxLength = 0;
        std::function<void(std::optional<std::string>)> done;
        std::shared_ptr<ChoicePanel> panel;  // a box of lines and buttons
        std::vector<std::string> choices;    // buttons instead of OK
        std::size_t focus = 0;
        std::function<void(std::optional<std::size_t>)> picked;
    };
    // Where a box and its parts stand on the screen, pixels.
    struct BoxLayout {
        std::vector<std::string> lines;  // the text wrapped to the box
        double left = 0, top = 0, width = 0, height = 0;
        struct Button {
            double left = 0, top = 0, width = 0, height = 0;
            bool contains(double x, double y) const {
                return x >= left && x <= left + width && y >= top && y <= top + height;
            }
        };
        std::vector<Button> buttons;  // OK, or one per choice
    };
    BoxLayout layoutBox(const Box& box);
    void drawBox(const Box& box);
    // Takes the box on top away, then tells its owner what was chosen.
    void closeChoices(const std::string& action);

    StoragePaths paths_;
    StorageLock* storageLock_ = nullptr;
    NativeSide native_;
    ScreenControlSet controls_;
    GameInput input_;
    FocusRing focusRing_;
    bool synthetic_ = false;  // pointer events made by a focus press, not a hand

    std::map<int, PointerState> pointers_;
    std::map<long long, int> touches_;  // touch identifier -> pointer number
    struct KeySlot {
        int code = 0;
        bool down = false;
    };
    KeySlot keySlots_[KEY_SLOT_COUNT];
    int typedCharacter_ = 0;
    int specialKey_ = SPECIAL_KEY_NONE;
    bool boxPointerDown_ = false;

    std::deque<Box> boxes_;
    std::string hostNotice_;
    std::string toastText_;
    double toastLeft_ = 0;  // seconds
    bool showFps_ = false;
    double fpsTime_ = 0;  // seconds
    int fpsFrames_ = 0;
    int fpsShown_ = 0;
    bool resetRequested_ = false;
    bool quitRequested_ = false;
    bool preloadInSteps_ = false;
    bool preloadPending_ = false;
};

}  // namespace tg
