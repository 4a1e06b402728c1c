#include "sdl/desktop_platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/file_store.h"
#include "data/number_text.h"
#include "shell/game.h"

namespace tg {

namespace {

// Tilt read from the arrow keys: a device turned about 30 degrees.
inline constexpr Vec3 TILT_LEFT{0.5, 0.866, 0};
inline constexpr Vec3 TILT_RIGHT{-0.5, 0.866, 0};
inline constexpr Vec3 LEVEL{0, 0, 0};

inline constexpr Color BOX_SHADE{0, 0, 0, 0.55};
inline constexpr Color BOX_PANEL{0.13, 0.14, 0.17, 0.97};
inline constexpr Color BOX_EDGE{0.95, 0.67, 0.3, 1};
inline constexpr Color BOX_BUTTON{0.95, 0.67, 0.3, 1};
inline constexpr Color TEXT_LIGHT{1, 1, 1, 1};
inline constexpr Color TEXT_DARK{0.1, 0.1, 0.1, 1};
inline constexpr double BOX_WIDTH = 640;        // layout units
inline constexpr double BOX_LINE = 34;          // layout units per line
inline constexpr double BOX_TEXT_WIDTH = 580;   // layout units before a line wraps

// Splits text into lines that fit `width` pixels, at spaces where it can.
std::vector<std::string> wrap(GlRenderer& r, const std::string& text, double width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t newline = text.find('\n', start);
        std::string paragraph =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        std::string line;
        std::size_t pos = 0;
        while (pos < paragraph.size()) {
            std::size_t space = paragraph.find(' ', pos);
            std::string word = paragraph.substr(pos, space == std::string::npos ? std::string::npos
                                                                                 : space - pos);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && r.measureText("ui", candidate, 1).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos) break;
            pos = space + 1;
        }
        lines.push_back(line);
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    return lines;
}

}  // namespace

DesktopPlatform::DesktopPlatform(SDL_Window* window, GlRenderer& renderer, SoundSystem& sound,
                                 DesktopPaths paths, PromotionSettings promotions)
    : window_(window),
      renderer_(renderer),
      sound_(sound),
      paths_(std::move(paths)),
      native_(*this, std::move(promotions), paths_.storage + "/" + NATIVE_RECORD_FILE) {
    native_.load();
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

int DesktopPlatform::fingerPointer(long long finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // The lowest number no finger and no held mouse button is using, so the
    // first finger is pointer 0.
    for (int n = 0;; ++n) {
        bool used = n == 0 && pointers_[0].down;
        for (const auto& [id, p] : fingers_) used = used || p == n;
        if (!used) return fingers_[finger] = n;
    }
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
        const int p = fingerPointer(static_cast<long long>(e.tfinger.fingerId), true);
        pointerDown(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
        break;
    }
    case SDL_FINGERMOTION: {
        const int p = fingerPointer(static_cast<long long>(e.tfinger.fingerId), false);
        if (p >= 0) pointerMove(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
        break;
    }
    case SDL_FINGERUP: {
        const int p = fingerPointer(static_cast<long long>(e.tfinger.fingerId), false);
        if (p >= 0) pointerUp(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
        fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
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
            for (KeySlot& slot : keySlots_) slot = KeySlot{};
            tiltKeys_ = 0;
        }
        break;
    case SDL_TEXTINPUT:
        if (!messageBoxShown() && e.text.text[0] != '\0') {
            std::string text = e.text.text;
            std::size_t pos = 0;
            typedCharacter_ = static_cast<int>(nextCodepoint(text, pos));
        }
        break;
    default:
        break;
    }
}

void DesktopPlatform::pointerDown(int pointer, double x, double y) {
    if (messageBoxShown()) {
        boxPointerDown_ = true;
        return;
    }
    pointers_[pointer] = PointerState{true, x, y};
    controls_.pointerDown(pointer, x, y);
}

void DesktopPlatform::pointerMove(int pointer, double x, double y) {
    PointerState& p = pointers_[pointer];
    p.x = x;
    p.y = y;
    if (!messageBoxShown() && p.down) controls_.pointerMove(pointer, x, y);
}

void DesktopPlatform::pointerUp(int pointer, double x, double y) {
    if (messageBoxShown()) {
        // A release that began on the box dismisses it; one that began
        // before the box came up still ends the game's own press.
        if (boxPointerDown_) {
            boxPointerDown_ = false;
            dismissMessageBox();
            return;
        }
    }
    const bool wasDown = pointers_[pointer].down;
    pointers_[pointer] = PointerState{false, x, y};
    if (wasDown) controls_.pointerUp(pointer, x, y);
}

void DesktopPlatform::keyDown(int keycode, bool repeat) {
    if (keycode == SDLK_F11 && !repeat) {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (messageBoxShown()) {
        if (!repeat && (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER ||
                        keycode == SDLK_ESCAPE || keycode == SDLK_SPACE || keycode == SDLK_AC_BACK))
            dismissMessageBox();
        return;
    }
    if (keycode == SDLK_ESCAPE || keycode == SDLK_AC_BACK) specialKey_ = SPECIAL_KEY_BACK;
    if (keycode == SDLK_LEFT) tiltKeys_ = -1;
    if (keycode == SDLK_RIGHT) tiltKeys_ = 1;
    if (repeat) return;
    for (KeySlot& slot : keySlots_)
        if (slot.code == keycode) return;
    for (KeySlot& slot : keySlots_)
        if (slot.code == 0) {
            slot = KeySlot{keycode, true};
            return;
        }
}

void DesktopPlatform::keyUp(int keycode) {
    if ((keycode == SDLK_LEFT && tiltKeys_ < 0) || (keycode == SDLK_RIGHT && tiltKeys_ > 0))
        tiltKeys_ = 0;
    for (KeySlot& slot : keySlots_)
        if (slot.code == keycode) slot = KeySlot{};
}

void DesktopPlatform::afterUpdate(double dt) {
    typedCharacter_ = 0;
    specialKey_ = SPECIAL_KEY_NONE;
    renderer_.particles().advance(dt);
    if (toastLeft_ > 0) toastLeft_ = std::max(0.0, toastLeft_ - dt);
    if (fixedClock_) *fixedClock_ += dt;
    sound_.update();
}

void DesktopPlatform::beginFrame() { renderer_.beginFrame(viewportWidth(), viewportHeight()); }

void DesktopPlatform::dismissMessageBox() {
    if (!boxes_.empty()) boxes_.pop_front();
}

void DesktopPlatform::drawBox(const Box& box) {
    const double w = viewportWidth(), h = viewportHeight();
    const double s = h / REFERENCE_HEIGHT;
    std::vector<std::string> lines;
    for (const std::string& l : box.lines)
        for (const std::string& part : wrap(renderer_, l, BOX_TEXT_WIDTH * s)) lines.push_back(part);
    const double bw = std::min(BOX_WIDTH * s, w * 0.95);
    const double bh = (150 + BOX_LINE * static_cast<double>(lines.size())) * s;
    const double left = (w - bw) / 2, top = (h - bh) / 2;
    renderer_.drawRect(0, 0, w, h, BOX_SHADE);
    renderer_.drawRect(left - 3 * s, top - 3 * s, bw + 6 * s, bh + 6 * s, BOX_EDGE);
    renderer_.drawRect(left, top, bw, bh, BOX_PANEL);
    renderer_.drawTextColoured("ui", box.title, w / 2, top + 32 * s, true, BOX_EDGE);
    for (std::size_t i = 0; i < lines.size(); ++i)
        renderer_.drawTextColoured("ui", lines[i], w / 2,
                                   top + (78 + BOX_LINE * static_cast<double>(i)) * s, true,
                                   TEXT_LIGHT);
    const double okW = 120 * s, okH = 44 * s;
    renderer_.drawRect(w / 2 - okW / 2, top + bh - okH - 16 * s, okW, okH, BOX_BUTTON);
    renderer_.drawTextColoured("ui", "OK", w / 2, top + bh - okH / 2 - 16 * s, true, TEXT_DARK);
}

void DesktopPlatform::drawHostLayer(double realSecondsSinceLastFrame) {
    const double w = viewportWidth(), h = viewportHeight();
    const double s = h / REFERENCE_HEIGHT;
    for (const ScreenControlValues& c : controls_.controls()) {
        const double cx = (c.drawLeft + c.drawRight) / 2, cy = (c.drawTop + c.drawBottom) / 2;
        if (!c.texture.empty())
            renderer_.drawQuad(c.texture, cx, cy, c.drawRight - c.drawLeft,
                               c.drawBottom - c.drawTop, 0, 1, c.texLeft, c.texTop, c.texRight,
                               c.texBottom);
    }
    // Labels after every picture: a caption is never hidden under a later
    // control (the pull's "clutch" caption sits where the clutch knob rests).
    for (const ScreenControlValues& c : controls_.controls()) {
        const double cx = (c.drawLeft + c.drawRight) / 2, cy = (c.drawTop + c.drawBottom) / 2;
        if (!c.label.empty()) renderer_.drawText("ui", c.label, cx, cy, true);
    }

    fpsTime_ += realSecondsSinceLastFrame;
    ++fpsFrames_;
    if (fpsTime_ >= 0.5) {
        fpsShown_ = static_cast<int>(fpsFrames_ / fpsTime_ + 0.5);
        fpsTime_ = 0;
        fpsFrames_ = 0;
    }
    if (showFps_) renderer_.drawText("ui", "FPS: " + std::to_string(fpsShown_), 10 * s, 20 * s, false);

    if (toastLeft_ > 0 && !toastText_.empty()) {
        const double tw = renderer_.measureText("ui", toastText_, 1).width + 40 * s;
        const double alpha = std::min(1.0, toastLeft_ * 2);
        renderer_.drawRect(w / 2 - tw / 2, h - 110 * s, tw, 48 * s, Color{0, 0, 0, 0.75 * alpha});
        renderer_.drawTextColoured("ui", toastText_, w / 2, h - 86 * s, true,
                                   Color{1, 1, 1, alpha});
    }
    if (!boxes_.empty()) drawBox(boxes_.front());
}

// --- drawing -------------------------------------------------------------------

void DesktopPlatform::drawQuad(const std::string& texture, double cx, double cy, double width,
                               double height, double rotationRadians, double opacity,
                               double uvLeft, double uvTop, double uvRight, double uvBottom) {
    renderer_.drawQuad(texture, cx, cy, width, height, rotationRadians, opacity, uvLeft, uvTop,
                       uvRight, uvBottom);
}

void DesktopPlatform::drawBackgroundQuad(const std::string& texture, double cx, double cy,
                                         double width, double height) {
    renderer_.drawBackgroundQuad(texture, cx, cy, width, height);
}

void DesktopPlatform::drawText(const std::string& fontTag, const std::string& text, double x,
                               double y, bool centred) {
    renderer_.drawText(fontTag, text, x, y, centred);
}

Size DesktopPlatform::measureText(const std::string& fontTag, const std::string& text,
                                  double scale) {
    return renderer_.measureText(fontTag, text, scale);
}

RenderItem DesktopPlatform::drawModel(const std::string& model, const std::string& subModel,
                                      const std::string& texture, Vec3 position, double scale,
                                      Vec3 rotationDegrees) {
    return renderer_.drawModel(model, subModel, texture, position, scale, rotationDegrees, false);
}

RenderItem DesktopPlatform::drawWholeModel(const std::string& model, const std::string& texture,
                                           Vec3 position, double scale, Vec3 rotationDegrees) {
    return renderer_.drawModel(model, "", texture, position, scale, rotationDegrees, true);
}

void DesktopPlatform::confineToViewport(RenderItem item, double left, double top, double width,
                                        double height) {
    renderer_.confine(item, left, top, width, height);
}
void DesktopPlatform::setItemFog(RenderItem item, bool enabled) { renderer_.setItemFog(item, enabled); }
void DesktopPlatform::setItemPointLights(RenderItem item, bool enabled) {
    renderer_.setItemPointLights(item, enabled);
}
void DesktopPlatform::setItemDirectionalLight(RenderItem item, bool enabled) {
    renderer_.setItemDirectionalLight(item, enabled);
}
void DesktopPlatform::setItemNodeCulling(RenderItem item, bool enabled) {
    renderer_.setItemNodeCulling(item, enabled);
}
void DesktopPlatform::setCamera(Vec3 position, double angleDown, double angleAround) {
    renderer_.setCamera(position, angleDown, angleAround);
}
void DesktopPlatform::setProjection(double nearPlane, double farPlane, double fovDegrees) {
    renderer_.setProjection(nearPlane, farPlane, fovDegrees);
}
void DesktopPlatform::setGlobalLightEnabled(bool enabled) { renderer_.setGlobalLightEnabled(enabled); }
void DesktopPlatform::setGlobalLight(Vec3 direction, Color ambient, Color diffuse, Color specular) {
    renderer_.setGlobalLight(direction, ambient, diffuse, specular);
}
std::vector<PointLightId> DesktopPlatform::createPointLightsAtNodes(const std::string& model,
                                                                    const std::string& nodeName) {
    return renderer_.createPointLightsAtNodes(model, nodeName);
}
void DesktopPlatform::setPointLight(PointLightId light, Color ambient, Color diffuse, Color,
                                    double constant, double linear, double quadratic) {
    renderer_.setPointLight(light, ambient, diffuse, constant, linear, quadratic);
}
void DesktopPlatform::removePointLight(PointLightId light) { renderer_.removePointLight(light); }

EmitterId DesktopPlatform::addEmitter(const EmitterSettings& settings) {
    return renderer_.particles().add(settings);
}
void DesktopPlatform::startEmitter(EmitterId emitter) { renderer_.particles().start(emitter); }
void DesktopPlatform::setEmitterRate(EmitterId emitter, double particlesPerSecond) {
    renderer_.particles().setRate(emitter, particlesPerSecond);
}
void DesktopPlatform::setEmitterPosition(EmitterId emitter, Vec3 position) {
    renderer_.particles().setPosition(emitter, position);
}
void DesktopPlatform::setEmitterDirection(EmitterId emitter, Vec3 direction) {
    renderer_.particles().setDirection(emitter, direction);
}
void DesktopPlatform::removeEmitter(EmitterId emitter) { renderer_.particles().remove(emitter); }

// --- input ---------------------------------------------------------------------

PointerState DesktopPlatform::pointer(int index) const {
    auto it = pointers_.find(index);
    return it == pointers_.end() ? PointerState{} : it->second;
}

int DesktopPlatform::keySlotCode(int slot) const {
    return slot >= 0 && slot < KEY_SLOT_COUNT ? keySlots_[slot].code : 0;
}

bool DesktopPlatform::keySlotDown(int slot) const {
    return slot >= 0 && slot < KEY_SLOT_COUNT && keySlots_[slot].down;
}

Vec3 DesktopPlatform::accelerometer() const {
    if (scriptTilt_) return *scriptTilt_;
    if (tiltKeys_ == 0 && sensor_ != nullptr) {
        float data[3] = {};
        if (SDL_SensorGetData(static_cast<SDL_Sensor*>(sensor_), data, 3) == 0)
            return Vec3{data[0], data[1], data[2]};
    }
    return tiltKeys_ < 0 ? TILT_LEFT : tiltKeys_ > 0 ? TILT_RIGHT : LEVEL;
}

// --- sound, assets ---------------------------------------------------------------

SoundHandle DesktopPlatform::playSound(const std::string& name, bool loop, double volume,
                                       double rate) {
    return sound_.play(name, loop, volume, rate);
}

void DesktopPlatform::loadDeclaredResources() {
    renderer_.preload();
    sound_.preload();
}

// --- storage ---------------------------------------------------------------------

bool DesktopPlatform::fileExists(const std::string& path) const { return pathExists(path); }

std::optional<std::string> DesktopPlatform::readFile(const std::string& path) const {
    return readWholeFile(path);
}

bool DesktopPlatform::writeFileAtomically(const std::string& path, const std::string& contents,
                                          std::string* error) {
    return writeWholeFileAtomically(path, contents, error);
}

// --- system ----------------------------------------------------------------------

void DesktopPlatform::messageBox(const std::string& title, const std::string& text) {
    boxes_.push_back(Box{title, {text}});
    log("box " + title + "|" + text);
}

void DesktopPlatform::log(const std::string& line) {
    std::fprintf(stderr, "tillgrove: %s\n", line.c_str());
}

double DesktopPlatform::wallClockSeconds() const {
    if (fixedClock_) return *fixedClock_;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void DesktopPlatform::setBannerAdVisible(bool visible) {
    // No adverts on a desktop; say so once.
    if (visible && !bannerLogged_) {
        bannerLogged_ = true;
        log("banner adverts are not shown on this device");
    }
}

std::string DesktopPlatform::sendHostCommand(const std::string& command) {
    return native_.handle(command);
}

// --- script ----------------------------------------------------------------------

void DesktopPlatform::scriptPointer(const std::string& verb, int pointer, double x, double y) {
    // Scripts are written for the headless runner, which dismisses boxes at
    // once: here a box stays up until the next scripted pointer event.
    boxes_.clear();
    boxPointerDown_ = false;
    if (verb == "down") pointerDown(pointer, x, y);
    else if (verb == "move") pointerMove(pointer, x, y);
    else if (verb == "up") pointerUp(pointer, x, y);
}

void DesktopPlatform::scriptHostMessage(const std::string& text) {
    if (game_ != nullptr) game_->callback(text);
}

void DesktopPlatform::scriptViewport(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

void DesktopPlatform::scriptPrint(const std::string& what) {
    if (game_ == nullptr) return;
    std::string line;
    if (what == "money") line = "money " + formatNumber(game_->record.money());
    else if (what == "selected") line = "selected " + game_->record.selectedCar();
    else if (what == "mode") line = "mode " + formatNumber(game_->mode);
    else if (what == "record") line = game_->record.saveText();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// --- native effects --------------------------------------------------------------

void DesktopPlatform::copyToClipboard(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0)
        log(std::string("Could not copy to the clipboard: ") + SDL_GetError());
}

void DesktopPlatform::openUrl(const std::string& url) {
    log("opening " + url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        log(std::string("Could not open the page: ") + SDL_GetError());
        toast("Could not open " + url);
    }
}

void DesktopPlatform::toast(const std::string& text) {
    toastText_ = text;
    toastLeft_ = TOAST_SECONDS;
    log(text);
}

void DesktopPlatform::showPanel(const std::string& title, const std::vector<std::string>& lines) {
    boxes_.push_back(Box{title, lines});
}

}  // namespace tg
