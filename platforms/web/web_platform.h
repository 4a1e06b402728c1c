#pragma once

// The browser Platform: touch, mouse, keys and device motion from
// emscripten's html5 events, a save directory kept in IndexedDB, and the
// page's own hooks, on the shared rendered host (WebGL 1 through the GL
// renderer, Web Audio through the OpenAL sound, the host's own layer).

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "common/standard_pad.h"
#include "common/turn_hold.h"
#include "rendered/rendered_platform.h"

namespace tg {

// The page's `fetch`, one call per request; the page hands each answer back
// by its id (tgWebFetched) and the game's thread collects it in poll().
// The browser itself refuses a cross-origin server that does not allow the
// page's origin.
class FetchTransport : public HttpTransport {
public:
    explicit FetchTransport(ServerAddress address) : address_(std::move(address)) {}
    void send(const HttpRequest& request, std::function<void(const HttpReply&)> done) override;
    void poll() override;
    // From the page: status 0 means no answer, and `body` says why.
    void answered(int id, int status, const std::string& body);

private:
    ServerAddress address_;
    std::map<int, std::function<void(const HttpReply&)>> waiting_;
    std::deque<std::pair<HttpReply, std::function<void(const HttpReply&)>>> ready_;
};

class WebPlatform : public RenderedPlatform {
public:
    // `persist` is called after every file written, so the write reaches
    // IndexedDB before the tab can be closed.
    WebPlatform(GlRenderer& renderer, SoundSystem& sound, StoragePaths paths,
                PromotionSettings promotions, std::function<void()> persist);

    // --- from the page's events (positions in drawing-buffer pixels) ----------
    // Keys as the page reports them (letters in lower case); the keyboard
    // plays the menus and the pull as it does on the desktop.
    void keyDown(int keyCode, bool repeat, bool shift = false);
    void keyUp(int keyCode, bool shift = false);
    // The page lost the keyboard (another tab, another window).
    void keysLost();
    // The first pad of the Gamepad API, read once a frame.
    void padRead(const StandardPadReading& reading);
    // The rumble asked for, 0 none to 1, and whether it is to be sent again
    // (a browser's rumble lasts a few seconds at most).
    double rumble() const { return rumble_; }
    void backPressed();
    void setTilt(Vec3 reading) { tilt_ = reading; }
    // The drawing buffer's size, and its pixels per CSS pixel. A change of
    // size holds the fingers that are down (TurnHold).
    void setViewport(int widthPixels, int heightPixels, double pixelsPerPoint);
    TurnHold& turnHold() { return turnHold_; }

    // The last distance the game reported to a leaderboard, feet.
    std::optional<double> lastSubmittedDistance() const { return lastDistance_; }
    int savesWritten() const { return saves_; }
    // The page's clipboard answered copy `id` (see copyToClipboard).
    void clipboardAnswered(int id, bool copied);
    // Says in the game, once, that progress lasts only as long as the page.
    void showStorageNotice(const std::string& why);
    // Copies of the save to IndexedDB fail (`why`: a full phone, ...): the
    // record lives on in memory, the top of every screen says so, and a box
    // says what the player can do, once until a copy lands again.
    void copiesFailing(const std::string& why);
    // A copy landed after failing: the notice goes.
    void copiesLanding();
    // Another tab has taken the game over: every later write is refused.
    void stopSaving(const std::string& why) { savingStopped_ = why; }

    // --- Platform -------------------------------------------------------------
    void requestQuit() override;
    int viewportWidth() const override { return width_; }
    int viewportHeight() const override { return height_; }
    double pixelsPerPoint() const override { return density_; }
    Vec3 accelerometer() const override;
    void setRumble(double strength) override;
    void setBannerAdVisible(bool visible) override;
    std::string sendHostCommand(const std::string& command) override;

    // --- NativeEffects ----------------------------------------------------------
    void copyToClipboard(const std::string& text, std::function<void(bool)> done) override;
    void openUrl(const std::string& url) override;
    // A phone's share sheet (Web Share API), else the clipboard.
    void shareLink(const std::string& title, const std::string& url,
                   std::function<void(const std::string&)> done) override;
    // The page answered share `id`: 2 shared, 1 copied, 0 neither.
    void shareAnswered(int id, int how);
    // The browser's own prompt: it works with a phone's keyboard as well.
    void askText(const std::string& title, const std::string& prompt, std::size_t maxLength,
                 std::function<void(std::optional<std::string>)> done) override;

protected:
    bool writeStorageFile(const std::string& path, const std::string& contents, unsigned mode,
                          std::string* error) override;

private:
    std::function<void()> persist_;
    int width_ = 1280, height_ = 768;  // drawing-buffer pixels
    double density_ = 1;               // drawing-buffer pixels per CSS pixel
    Vec3 tilt_{0, 0, 0};
    TurnHold turnHold_;
    StandardPad pad_;
    double rumble_ = 0;  // 0 to 1
    bool bannerLogged_ = false;
    std::optional<double> lastDistance_;
    int saves_ = 0;
    std::map<int, std::function<void(bool)>> copies_;                // waiting for the clipboard
    std::map<int, std::function<void(const std::string&)>> shares_;  // waiting for the page
    bool storageNoticeShown_ = false;
    bool copyFailureTold_ = false;
    std::string savingStopped_;  // why writes are refused, or ""
};

}  // namespace tg
