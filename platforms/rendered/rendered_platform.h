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
#include "common/file_storage.h"
#include "common/input_state.h"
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

// Drawing is the renderer's, particles its particle system's, sound the
// sound system's; the rest is here.
class RenderedPlatform : public Platform,
                         public FrameHost,
                         public InputState,
                         public FileStorage,
                         public NativeHost,
                         public NativeEffects {
public:
    RenderedPlatform(GlRenderer& renderer, SoundSystem& sound, StoragePaths paths,
                     PromotionSettings promotions);
    RenderedPlatform(const RenderedPlatform&) = delete;
    RenderedPlatform& operator=(const RenderedPlatform&) = delete;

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
    void touchEnded(long long identifier) { touches_.erase(identifier); }
    // A typed character; none reaches the game while a box is up.
    void typed(int codepoint);
    // Before each update: the focus takes the screen's buttons as they are
    // (the game's own `drawn` ones with the platform's) and a waiting press
    // becomes pointer 0 down on the focused one, let go before the update
    // after. focusWanted: the focus visits buttons now (common/game_focus.h);
    // screen: the game's mode. A knob turned by a key or the pad is the
    // host's to hand to the game.
    std::optional<GameInput::Adjustment> applyGameInput(const std::vector<DrawnControl>& drawn,
                                                        bool focusWanted, int screen);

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
    // A page must not stop for long: it loads what was declared a little at
    // a time (preloadStep, once a frame) instead of all at once; anything
    // drawn before its turn loads when first drawn.
    void setPreloadInSteps(bool steps) {
        renderer_.setLoadInSteps(steps);
        sound_.setLoadInSteps(steps);
    }
    // Loads while `more` allows, pictures and models before sounds; false
    // while something is left.
    bool preloadStep(const std::function<bool()>& more) {
        return (!renderer_.loadDue() || renderer_.preload(more)) &&
               (!sound_.loadDue() || sound_.preload(more));
    }
    bool preloadPending() const { return renderer_.loadDue() || sound_.loadDue(); }
    // The storage directory's lock, looked at again before every save.
    void setStorageLock(StorageLock* lock) { FileStorage::setStorageLock(lock, this); }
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

    // --- FrameHost ------------------------------------------------------------
    void requestReset() override { resetRequested_ = true; }
    void requestQuit() override { quitRequested_ = true; }
    void setFrameRateDisplay(bool shown) override { showFps_ = shown; }
    void messageBox(const std::string& title, const std::string& text) override;
    void log(const std::string& line) override;
    double wallClockSeconds() const override;

    // --- NativeHost -------------------------------------------------------------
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
    NativeSide& nativeSide() { return native_; }
    // A box with a button per choice, one under another.
    void askChoice(const std::string& title, const std::string& prompt,
                   const std::vector<std::string>& choices,
                   std::function<void(std::optional<std::size_t>)> done) override;

    // How long a toast stays, seconds.
    static constexpr double TOAST_SECONDS = 3.0;

protected:
    // Scripts dismiss boxes at once, as the headless runner does.
    void clearMessageBoxes();
    void setReply(const std::string& command, const std::string& text) {
        native_.setReply(command, text);
    }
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

    NativeSide native_;
    ScreenControlSet controls_;
    FocusRing focusRing_;
    bool synthetic_ = false;  // pointer events made by a focus press, not a hand

    std::map<long long, int> touches_;  // touch identifier -> pointer number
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
};

}  // namespace tg
