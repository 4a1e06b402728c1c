#include "sdl/desktop_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "base/number_text.h"
#include "shell/game.h"

namespace tg {

namespace {

// Tilt read from the arrow keys: a device turned about 30 degrees.
inline constexpr Vec3 TILT_LEFT{0.5, 0.866, 0};
inline constexpr Vec3 TILT_RIGHT{-0.5, 0.866, 0};
inline constexpr Vec3 LEVEL{0, 0, 0};

}  // namespace

DesktopPlatform::DesktopPlatform(SDL_Window* window, GlRenderer& renderer, SoundSystem& sound,
                                 StoragePaths paths, PromotionSettings promotions)
    : RenderedPlatform(renderer, sound, std::move(paths), std::move(promotions)), window_(window) {
    // A tablet's accelerometer tilts the tractor; elsewhere the arrow keys do.
    if (SDL_WasInit(SDL_INIT_SENSOR) != 0 || SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                sensor_ = SDL_SensorOpen(i);
                if (sensor_ != nullptr) break;
            }
    }
}

DesktopPlatform::~DesktopPlatform() {
    if (sensor_ != nullptr) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
}

// --- the host's loop -----------------------------------------------------------

int DesktopPlatform::viewportWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return std::max(1, w);
}

int DesktopPlatform::viewportHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return std::max(1, h);
}

double DesktopPlatform::pixelsPerPoint() const {
    if (density_) return *density_;
    return pixelScaleY();
}

double DesktopPlatform::pixelScaleX() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w > 0 ? static_cast<double>(viewportWidth()) / w : 1.0;
}

double DesktopPlatform::pixelScaleY() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h > 0 ? static_cast<double>(viewportHeight()) / h : 1.0;
}

void DesktopPlatform::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointerDown(0, e.button.x * pixelScaleX(), e.button.y * pixelScaleY());
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointerMove(0, e.motion.x * pixelScaleX(), e.motion.y * pixelScaleY());
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointerUp(0, e.button.x * pixelScaleX(), e.button.y * pixelScaleY());
            break;
        case SDL_FINGERDOWN: {
            const int p = touchPointer(static_cast<long long>(e.tfinger.fingerId), true);
            pointerDown(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
            break;
        }
        case SDL_FINGERMOTION: {
            const int p = touchPointer(static_cast<long long>(e.tfinger.fingerId), false);
            if (p >= 0)
                pointerMove(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
            break;
        }
        case SDL_FINGERUP: {
            const int p = touchPointer(static_cast<long long>(e.tfinger.fingerId), false);
            if (p >= 0) pointerUp(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
            touchEnded(static_cast<long long>(e.tfinger.fingerId));
            break;
        }
        case SDL_KEYDOWN:
            keyDown(e.key.keysym.sym, e.key.repeat != 0);
            break;
        case SDL_KEYUP:
            keyUp(e.key.keysym.sym);
            break;
        case SDL_WINDOWEVENT:
            // Keys released in another window never report here.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                releaseAllKeys();
                tiltKeys_ = 0;
            }
            // A resize or full screen (F11): the screen lays out again before
            // the next touch can reach a control at its old place.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && game_ != nullptr)
                game_->checkViewport();
            break;
        case SDL_TEXTINPUT:
            if (e.text.text[0] != '\0') {
                std::string text = e.text.text;
                std::size_t pos = 0;
                typed(static_cast<int>(nextCodepoint(text, pos)));
            }
            break;
        default:
            break;
    }
}

void DesktopPlatform::keyDown(int keycode, bool repeat) {
    if (keycode == SDLK_F11 && !repeat) {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (textEntryShown()) {
        if (keycode == SDLK_BACKSPACE) entryBackspace();
        if (!repeat && (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER)) finishTextEntry(true);
        if (!repeat && (keycode == SDLK_ESCAPE || keycode == SDLK_AC_BACK)) finishTextEntry(false);
        return;
    }
    if (messageBoxShown()) {
        if (!repeat && (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER ||
                        keycode == SDLK_ESCAPE || keycode == SDLK_SPACE || keycode == SDLK_AC_BACK))
            dismissMessageBox();
        return;
    }
    if (keycode == SDLK_ESCAPE || keycode == SDLK_AC_BACK) setSpecialKey(SPECIAL_KEY_BACK);
    if (keycode == SDLK_LEFT) tiltKeys_ = -1;
    if (keycode == SDLK_RIGHT) tiltKeys_ = 1;
    if (!repeat) pressKey(keycode);
}

void DesktopPlatform::keyUp(int keycode) {
    if ((keycode == SDLK_LEFT && tiltKeys_ < 0) || (keycode == SDLK_RIGHT && tiltKeys_ > 0))
        tiltKeys_ = 0;
    releaseKey(keycode);
}

void DesktopPlatform::afterUpdate(double dt) {
    RenderedPlatform::afterUpdate(dt);
    if (fixedClock_) *fixedClock_ += dt;
}

// --- input ---------------------------------------------------------------------

Vec3 DesktopPlatform::accelerometer() const {
    if (scriptTilt_) return *scriptTilt_;
    if (tiltKeys_ == 0 && sensor_ != nullptr) {
        float data[3] = {};
        if (SDL_SensorGetData(static_cast<SDL_Sensor*>(sensor_), data, 3) == 0)
            return Vec3{data[0], data[1], data[2]};
    }
    return tiltKeys_ < 0 ? TILT_LEFT : tiltKeys_ > 0 ? TILT_RIGHT : LEVEL;
}

// --- system ----------------------------------------------------------------------

double DesktopPlatform::wallClockSeconds() const {
    if (fixedClock_) return *fixedClock_;
    return RenderedPlatform::wallClockSeconds();
}

void DesktopPlatform::setBannerAdVisible(bool visible) {
    // No adverts on a desktop; say so once.
    if (visible && !bannerLogged_) {
        bannerLogged_ = true;
        log("banner adverts are not shown on this device");
    }
}

// --- script ----------------------------------------------------------------------

void DesktopPlatform::scriptPointer(const std::string& verb, int pointer, double x, double y) {
    // Scripts are written for the headless runner, which dismisses boxes at
    // once: here a box stays up until the next scripted pointer event.
    clearMessageBoxes();
    if (verb == "down")
        pointerDown(pointer, x, y);
    else if (verb == "move")
        pointerMove(pointer, x, y);
    else if (verb == "up")
        pointerUp(pointer, x, y);
}

void DesktopPlatform::scriptHostMessage(const std::string& text) {
    if (game_ != nullptr) game_->callback(text);
}

void DesktopPlatform::scriptViewport(int width, int height, double density) {
    SDL_SetWindowSize(window_, width, height);
    density_ = density;
    if (game_ != nullptr) game_->checkViewport();
}

std::optional<Point> DesktopPlatform::scriptPlace(const std::string& name) {
    if (game_ == nullptr) return std::nullopt;
    std::optional<PullControlPlaces> pull;
    if (std::optional<PullSnapshot> s = game_->pullSnapshot()) pull = s->places;
    return findPlace(name, controls(), game_->drawnControls(), pull);
}

void DesktopPlatform::scriptPrint(const std::string& what) {
    if (game_ == nullptr) return;
    std::string line;
    if (what == "money")
        line = "money " + formatNumber(game_->record.money());
    else if (what == "selected")
        line = "selected " + game_->record.selectedCar();
    else if (what == "mode")
        line = "mode " + formatNumber(game_->mode());
    else if (what == "record")
        line = game_->record.saveText();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// --- native effects --------------------------------------------------------------

void DesktopPlatform::copyToClipboard(const std::string& text, std::function<void(bool)> done) {
    const bool copied = SDL_SetClipboardText(text.c_str()) == 0;
    if (!copied) log(std::string("Could not copy to the clipboard: ") + SDL_GetError());
    if (done) done(copied);
}

void DesktopPlatform::openUrl(const std::string& url) {
    log("opening " + url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        log(std::string("Could not open the page: ") + SDL_GetError());
        toast("Could not open " + url);
    }
}

}  // namespace tg
