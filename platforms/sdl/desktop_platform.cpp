/*
 * Feeds SDL's mouse, touch, key, pad and sensor input into the shared platform and GameInput, and
 * carries out what is asked of the desktop in return, such as rumble, the clipboard and web pages.
 * The host's loop passes events to handleEvent, then wraps each game update in beforeUpdate and
 * afterUpdate. While a choice, text entry or box is up, it takes the key presses and the game does
 * not, though key releases still go through. Script calls join the same paths, with a virtual SDL
 * device standing in for a pad. Methods that need the game do nothing until game_ is set.
 */
#include "sdl/desktop_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/game_focus.h"
#include "common/script_game.h"
#include "shell/game.h"
#include "ui/layout.h"

namespace tg {

namespace {

// Tilt read from the arrow keys: a device turned about 30 degrees.
inline constexpr Vec3 TILT_LEFT{0.5, 0.866, 0};
// The mirror image of the left tilt in x. Both have a length of about one: 0.25 + 0.75.
inline constexpr Vec3 TILT_RIGHT{-0.5, 0.866, 0};
inline constexpr Vec3 LEVEL{0, 0, 0};
// A rumble lasts until the game stops it; SDL wants an end, so a long one.
inline constexpr Uint32 RUMBLE_MILLISECONDS = 60000;

// Only Left, Right and Tab have a shifted form; with the others Shift changes nothing. A key with
// no entry gives nullopt, and the callers then leave GameInput alone.
std::optional<InputKey> inputKeyFor(int keycode, bool shift) {
    switch (keycode) {
        case SDLK_UP:
            return InputKey::Up;
        case SDLK_DOWN:
            return InputKey::Down;
        case SDLK_LEFT:
            return shift ? InputKey::ShiftLeft : InputKey::Left;
        case SDLK_RIGHT:
            return shift ? InputKey::ShiftRight : InputKey::Right;
        case SDLK_TAB:
            return shift ? InputKey::ShiftTab : InputKey::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return InputKey::Enter;
        case SDLK_SPACE:
            return InputKey::Space;
        case SDLK_w:
            return InputKey::W;
        case SDLK_s:
            return InputKey::S;
        case SDLK_n:
            return InputKey::N;
        default:
            return std::nullopt;
    }
}

// Buttons without an entry, such as the shoulders, give nullopt and handleEvent drops them.
std::optional<PadButton> padButtonFor(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::Right;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        default:
            return std::nullopt;
    }
}

// The right stick has no entry, so its movement goes no further than handleEvent.
std::optional<PadAxis> padAxisFor(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::RightTrigger;
        default:
            return std::nullopt;
    }
}

// Steps through a box in one line, so Up and Left mean the same, as do Down and Right. The
// modifiers matter for Tab alone, which goes backwards with Shift.
std::optional<ChoicePanel::Key> choiceKeyFor(int keycode, int modifiers) {
    switch (keycode) {
        case SDLK_UP:
        case SDLK_LEFT:
            return ChoicePanel::Key::Previous;
        case SDLK_TAB:
            return (modifiers & KMOD_SHIFT) != 0 ? ChoicePanel::Key::Previous
                                                 : ChoicePanel::Key::Next;
        case SDLK_DOWN:
        case SDLK_RIGHT:
            return ChoicePanel::Key::Next;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            return ChoicePanel::Key::Press;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return ChoicePanel::Key::Close;
        default:
            return std::nullopt;
    }
}

std::optional<ChoicePanel::Key> choicePadFor(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return ChoicePanel::Key::Previous;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return ChoicePanel::Key::Next;
        case SDL_CONTROLLER_BUTTON_A:
            return ChoicePanel::Key::Press;
        case SDL_CONTROLLER_BUTTON_B:
            return ChoicePanel::Key::Close;
        default:
            return std::nullopt;
    }
}

// Takes SDL's own mapping names, such as "a" or "dpup". An unknown name gives
// SDL_CONTROLLER_BUTTON_INVALID, which is no button on the pad.
SDL_GameControllerButton sdlButtonNamed(const std::string& name) {
    return SDL_GameControllerGetButtonFromString(name.c_str());
}

// Names here are SDL's too, such as "leftx" or "lefttrigger".
SDL_GameControllerAxis sdlAxisNamed(const std::string& name) {
    return SDL_GameControllerGetAxisFromString(name.c_str());
}

}  // namespace

// The window is borrowed: the destructor leaves it alone, so it must outlive this object. The
// sensor and pad handles are this object's own, and are cast back to their SDL types where they
// are used.
DesktopPlatform::DesktopPlatform(SDL_Window* window, GlRenderer& renderer, SoundSystem& sound,
                                 StoragePaths paths, PromotionSettings promotions)
    : RenderedPlatform(renderer, sound, std::move(paths), std::move(promotions)), window_(window) {
    // A tablet's accelerometer tilts the tractor; elsewhere the arrow keys do.
    if (SDL_WasInit(SDL_INIT_SENSOR) != 0 || SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        // The first accelerometer that opens is kept; one that fails to open passes the turn to
        // the next. With none, sensor_ stays null and accelerometer() falls back on the arrow
        // keys.
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                sensor_ = SDL_SensorOpen(i);
                if (sensor_ != nullptr) break;
            }
    }
}

// Must run while SDL is still up, so the host destroys the platform before its SdlSession. The
// script's pad is closed before its device is detached, and after controller_, which may be open
// on that same device.
DesktopPlatform::~DesktopPlatform() {
    if (sensor_ != nullptr) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
    if (controller_ != nullptr)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    if (virtualPad_ != nullptr) {
        SDL_JoystickClose(static_cast<SDL_Joystick*>(virtualPad_));
        SDL_JoystickDetachVirtual(virtualPadIndex_);
    }
}

// --- the host's loop -----------------------------------------------------------

int DesktopPlatform::viewportWidth() const {
    // The size in drawing pixels, which on a high-density display is larger than the window size.
    // It is kept to at least 1, so code that divides by it never meets a zero.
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
    // A density set by a script or by the host wins. Without one, a window unit counts as a point,
    // so a display with two pixels per unit gives 2.
    if (density_) return *density_;
    return pixelScaleY();
}

// Drawing pixels per window unit: 2560 pixels across a window 1280 wide give 2. SDL reports the
// mouse in window units, so handleEvent multiplies by this. A window with no width gives 1 rather
// than a division by zero.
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

void DesktopPlatform::keepSmallestSize() {
    // Window units per point: one, unless the density is set apart from the
    // window's own.
    const double units = pixelsPerPoint() / std::max(1e-6, pixelScaleY());
    // With a density of 2 on a display of one pixel per unit, units is 2, and the window must be
    // twice as wide as the smallest screen is in points. Rounding up keeps a fraction from leaving
    // it one unit short.
    const int w = static_cast<int>(std::ceil(SMALLEST_SCREEN_POINTS.width * units));
    const int h = static_cast<int>(std::ceil(SMALLEST_SCREEN_POINTS.height * units));
    SDL_SetWindowMinimumSize(window_, w, h);
    int now = 0, nowH = 0;
    SDL_GetWindowSize(window_, &now, &nowH);
    // Each side grows only if it is too short. If the smallest is 600x400, a 500x900 window
    // becomes 600x900.
    if (now < w || nowH < h) {
        log("The window is made " + std::to_string(std::max(now, w)) + "x" +
            std::to_string(std::max(nowH, h)) + ", the smallest every screen fits");
        SDL_SetWindowSize(window_, std::max(now, w), std::max(nowH, h));
    }
}

// The host passes on its events here, except SDL_QUIT, and takePadEvents sends a script's pad
// events the same way, so real and scripted pads share one path.
void DesktopPlatform::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // The mouse is pointer 0. SDL_TOUCH_MOUSEID marks mouse events that SDL makes up from
            // a finger; dropping them keeps one touch from counting twice, as the finger events
            // below already report it.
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
            // Finger positions run from 0 to 1 across the window, so they are multiplied by the
            // viewport and not by the pixel scale: 0.25 of 1280 pixels is 320.
            const int p = touchPointer(static_cast<long long>(e.tfinger.fingerId), true);
            pointerDown(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
            break;
        }
        case SDL_FINGERMOTION: {
            const int p = touchPointer(static_cast<long long>(e.tfinger.fingerId), false);
            // A finger with no pointer of its own gives a negative number, and its movement is
            // dropped.
            if (p >= 0)
                pointerMove(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
            break;
        }
        case SDL_FINGERUP: {
            const int p = touchPointer(static_cast<long long>(e.tfinger.fingerId), false);
            if (p >= 0) pointerUp(p, e.tfinger.x * viewportWidth(), e.tfinger.y * viewportHeight());
            // Comes after the lookup and pointerUp, which still need the finger's pointer number.
            touchEnded(static_cast<long long>(e.tfinger.fingerId));
            break;
        }
        case SDL_KEYDOWN:
            keyDown(e.key.keysym.sym, e.key.repeat != 0, (e.key.keysym.mod & KMOD_SHIFT) != 0);
            break;
        case SDL_KEYUP:
            keyUp(e.key.keysym.sym, (e.key.keysym.mod & KMOD_SHIFT) != 0);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // In an added event, which is a device index; in a removed event it is an instance id.
            // The two handlers take different numbers for that reason and cannot swap them.
            controllerAdded(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            controllerRemoved(e.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            // Only the open pad is heard. Axis movement goes to GameInput even while a box is up,
            // unlike the buttons below.
            if (e.caxis.which != controllerId_) break;
            if (std::optional<PadAxis> a = padAxisFor(e.caxis.axis))
                gameInput().padAxis(*a, padAxisValue(*a, e.caxis.value));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.which != controllerId_) break;
            if (messageBoxShown()) {
                const Uint8 button = e.cbutton.button;
                if (e.type != SDL_CONTROLLERBUTTONDOWN) break;
                // A box of lines and buttons: the d-pad moves among them, A
                // presses, B closes.
                const std::optional<ChoicePanel::Key> k = choicePadFor(button);
                // choiceKey says whether it took the key. If it did not, the press goes on to the
                // simpler choice and box handling.
                if (k && choiceKey(*k)) break;
                // A box on screen takes A and B as its OK; a choice takes
                // the d-pad between its buttons and B as backing out.
                if (choiceShown() && (button == SDL_CONTROLLER_BUTTON_DPAD_UP ||
                                      button == SDL_CONTROLLER_BUTTON_DPAD_DOWN)) {
                    moveChoice(button == SDL_CONTROLLER_BUTTON_DPAD_UP ? -1 : 1);
                } else if (choiceShown() && button == SDL_CONTROLLER_BUTTON_B) {
                    // Tested before the shared A or B branch, which would otherwise treat B as the
                    // OK of a plain box. The nullopt stands for no answer chosen.
                    finishChoice(std::nullopt);
                } else if (button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_B) {
                    dismissMessageBox();
                }
                break;
            }
            if (std::optional<PadButton> b = padButtonFor(e.cbutton.button))
                gameInput().padButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            // Keys released in another window never report here.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Each record of held keys has to be cleared. If tiltKeys_ stayed at -1,
                // accelerometer() would go on reporting a left tilt with no key down.
                releaseAllKeys();
                gameInput().keysReleased();
                tiltKeys_ = 0;
            }
            // A resize or full screen (F11): the screen lays out again before
            // the next touch can reach a control at its old place.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && game_ != nullptr)
                game_->checkViewport();
            break;
        case SDL_TEXTINPUT:
            // The text is UTF-8, so a character can take several bytes. nextCodepoint reads it
            // whole, and empty text is skipped because it has nothing to decode.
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

// Layers are tried from the top: full screen, choice, text entry, box, then the game. Each returns
// once it has had the key, so a press that answers a box does not also steer the tractor. The
// choice comes before the plain box, whose Enter and Escape would only dismiss it.
void DesktopPlatform::keyDown(int keycode, bool repeat, bool shift) {
    if (keycode == SDLK_F11 && !repeat) {
        // SDL_WINDOW_FULLSCREEN_DESKTOP includes the plain full screen bit, so a nonzero result
        // means either kind of full screen.
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (choiceShown()) {
        if (keycode == SDLK_UP || keycode == SDLK_LEFT) moveChoice(-1);
        if (keycode == SDLK_DOWN || keycode == SDLK_RIGHT || keycode == SDLK_TAB) moveChoice(1);
        // A held arrow keeps moving through the buttons, but answering needs a fresh press.
        // Otherwise a key still held from play would answer the choice as soon as it appeared.
        if (!repeat &&
            (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER || keycode == SDLK_SPACE))
            finishChoice(choiceInFocus());
        if (!repeat && (keycode == SDLK_ESCAPE || keycode == SDLK_AC_BACK))
            finishChoice(std::nullopt);
        return;
    }
    if (textEntryShown()) {
        if (keycode == SDLK_BACKSPACE) entryBackspace();
        // A link is pasted, not typed.
        if (keycode == SDLK_v && (SDL_GetModState() & KMOD_CTRL) != 0) {
            // SDL hands over a copy that must be freed with SDL_free. Line breaks are left out, so
            // a link copied with its line end still fits on one line. The cast keeps bytes above
            // 127 from turning negative where char is signed.
            if (char* text = SDL_GetClipboardText()) {
                for (const char* c = text; *c != '\0'; ++c)
                    if (*c != '\n' && *c != '\r') typed(static_cast<unsigned char>(*c));
                SDL_free(text);
            }
            return;
        }
        // Space is not among the closing keys here, as it is in the boxes, because it is part of
        // what can be typed.
        if (!repeat && (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER)) finishTextEntry(true);
        if (!repeat && (keycode == SDLK_ESCAPE || keycode == SDLK_AC_BACK)) finishTextEntry(false);
        return;
    }
    if (messageBoxShown()) {
        // Only the Shift state is passed in, while choiceKeyFor wants SDL's full modifier mask, so
        // it is asked for again.
        if (std::optional<ChoicePanel::Key> k = choiceKeyFor(keycode, SDL_GetModState())) {
            if (choiceKey(*k)) return;
        }
        // A plain box has one way out, so Escape does the same as Enter.
        if (!repeat && (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER ||
                        keycode == SDLK_ESCAPE || keycode == SDLK_SPACE || keycode == SDLK_AC_BACK))
            dismissMessageBox();
        return;
    }
    if (keycode == SDLK_ESCAPE || keycode == SDLK_AC_BACK) setSpecialKey(SPECIAL_KEY_BACK);
    // The last arrow pressed wins: Left then Right leaves 1, even with both held.
    if (keycode == SDLK_LEFT) tiltKeys_ = -1;
    if (keycode == SDLK_RIGHT) tiltKeys_ = 1;
    // The raw key is recorded once per press, while GameInput below also gets the repeats, marked
    // as such.
    if (!repeat) pressKey(keycode);
    if (std::optional<InputKey> k = inputKeyFor(keycode, shift)) gameInput().key(*k, true, repeat);
}

void DesktopPlatform::keyUp(int keycode, bool shift) {
    // Only the arrow now in charge can end the tilt. After Left then Right, tiltKeys_ is 1, so
    // letting go of Left changes nothing.
    if ((keycode == SDLK_LEFT && tiltKeys_ < 0) || (keycode == SDLK_RIGHT && tiltKeys_ > 0))
        tiltKeys_ = 0;
    releaseKey(keycode);
    // Let go even while a box is up: nothing stays held behind it.
    if (std::optional<InputKey> k = inputKeyFor(keycode, shift)) gameInput().key(*k, false);
}

void DesktopPlatform::controllerAdded(int deviceIndex) {
    // One pad plays; another plugged in waits until the first goes.
    if (controller_ != nullptr) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (pad == nullptr) {
        log(std::string("Could not open the game pad: ") + SDL_GetError());
        return;
    }
    // Set before the rumble call at the end, because setRumble does nothing without an open pad.
    controller_ = pad;
    // The device index shifts as pads come and go. The instance id stays the same while this pad
    // is connected, and later events carry it.
    controllerId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    log(std::string("game pad: ") +
        (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "unnamed"));
    // Takes up a rumble that was asked for while no pad was there.
    if (rumble_ > 0) setRumble(rumble_);
}

void DesktopPlatform::controllerRemoved(int instanceId) {
    if (controller_ == nullptr || instanceId != controllerId_) return;
    SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    // Has to be null before the search below, since controllerAdded returns at once while a pad is
    // open.
    controller_ = nullptr;
    controllerId_ = -1;
    // Whatever it held is let go: no throttle stays open on a pulled cable.
    gameInput().padRemoved();
    // A pad that was left waiting has already had its added event and gets no second one, so it is
    // looked for here. One that fails to open is passed over.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) {
            controllerAdded(i);
            if (controller_ != nullptr) break;
        }
}

void DesktopPlatform::setRumble(double strength) {
    // Kept even with no pad, so that controllerAdded can start the rumble later.
    rumble_ = strength;
    if (controller_ == nullptr) return;
    // Clamped before scaling, so the result fits 16 bits: 0.5 gives 32767 and anything above 1
    // gives 65535. Both motors get the same level, and level 0 with no duration stops them.
    const Uint16 level = static_cast<Uint16>(std::clamp(strength, 0.0, 1.0) * 0xFFFF);
    // A pad without rumble says so; there is nothing to do about it.
    SDL_GameControllerRumble(static_cast<SDL_GameController*>(controller_), level, level,
                             level > 0 ? RUMBLE_MILLISECONDS : 0);
}

void DesktopPlatform::beforeUpdate() {
    if (game_ == nullptr) return;
    // GameInput gets the controls drawn last and the game's present state, so input gathered since
    // the last update acts on what the player sees. An adjustment, when one comes back, is handed
    // to the game before it updates.
    if (const std::optional<GameInput::Adjustment> a = applyGameInput(
            game_->drawnControls(), focusWanted(game_->pullState()), modeNumber(game_->mode())))
        game_->adjust(a->name, a->steps, a->fine);
}

void DesktopPlatform::afterUpdate(double dt) {
    RenderedPlatform::afterUpdate(dt);
    // A fixed clock moves with game time, not real time: sixty updates of 1/60 second add one
    // second, however fast the script runs.
    if (fixedClock_) *fixedClock_ += dt;
}

// --- input ---------------------------------------------------------------------

Vec3 DesktopPlatform::accelerometer() const {
    // Sources are tried in order: the script's tilt, the pad's stick, a held arrow key, the
    // sensor. The sensor is read only when no arrow is down, and a failed read ends as level.
    if (scriptTilt_) return *scriptTilt_;
    if (std::optional<Vec3> stick = gameInput().stickTiltReading()) return *stick;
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
    // Positions are already in drawing pixels, so they are not scaled as the mouse's are. An
    // unknown verb does no more than clear the boxes.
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
    // Set before keepSmallestSize, which works out the smallest window from the density. A size
    // below that smallest is therefore raised again at once.
    density_ = density;
    keepSmallestSize();
    // The set-up lines of a script run before the game exists, so there may be no layout to redo
    // yet.
    if (game_ != nullptr) game_->checkViewport();
}

std::optional<Point> DesktopPlatform::scriptPlace(const std::string& name) {
    if (game_ == nullptr) return std::nullopt;
    return gamePlace(*game_, controls(), name);
}

void DesktopPlatform::scriptPrint(const std::string& what) {
    if (game_ == nullptr) return;
    std::printf("%s\n", printedLine(*game_, gameInput().focus(), what).c_str());
    // Output to a pipe or file is held back in blocks; flushing lets a reader see each line as the
    // script reaches it.
    std::fflush(stdout);
}

void DesktopPlatform::scriptKey(const std::string& name, bool down) {
    // Goes straight to GameInput, past keyDown, so it neither answers a box nor sets tiltKeys_. An
    // unknown name is ignored.
    if (std::optional<InputKey> k = inputKeyNamed(name)) gameInput().key(*k, down);
}

// A second attach, or another verb with no pad attached, changes nothing on the device. The pad is
// then found and opened by controllerAdded like a real one, so controller_ and virtualPad_ are
// separate handles on one device.
void DesktopPlatform::scriptPad(const std::string& verb, const std::string& name, int raw) {
    auto* pad = static_cast<SDL_Joystick*>(virtualPad_);
    if (verb == "attach" && pad == nullptr) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // As many axes and buttons as SDL's controller enums hold, so their values serve directly
        // as axis and button numbers below.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Tillgrove script pad";
        virtualPadIndex_ = SDL_JoystickAttachVirtualEx(&desc);
        if (virtualPadIndex_ < 0 || (virtualPad_ = SDL_JoystickOpen(virtualPadIndex_)) == nullptr) {
            log(std::string("Could not attach the script's pad: ") + SDL_GetError());
            return;
        }
        pad = static_cast<SDL_Joystick*>(virtualPad_);
        // Triggers rest released, not half way.
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    } else if (verb == "detach" && pad != nullptr) {
        // Closes only the script's own handle. The removed event picked up by takePadEvents below
        // makes controllerRemoved close the other one.
        SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(virtualPadIndex_);
        virtualPad_ = nullptr;
        virtualPadIndex_ = -1;
    } else if (pad != nullptr && (verb == "down" || verb == "up")) {
        SDL_JoystickSetVirtualButton(pad, sdlButtonNamed(name), verb == "down" ? 1 : 0);
    } else if (pad != nullptr && verb == "axis") {
        // raw is expected between -32768 and 32767. For a trigger the low end is released and 0 is
        // half way.
        SDL_JoystickSetVirtualAxis(pad, sdlAxisNamed(name), static_cast<Sint16>(raw));
    }
    takePadEvents();
}

void DesktopPlatform::takePadEvents() {
    // A script's line acts before the next update, as a pointer line does.
    SDL_GameControllerUpdate();
    // SDL_PeepEvents does not gather events itself, so the pad state is turned into events and the
    // queue is filled before reading.
    SDL_PumpEvents();
    SDL_Event events[64];
    for (;;) {
        // Takes only the range of controller events, so keys, touches and a quit stay queued for
        // the host's loop. The 64 is just a batch size: reading goes on until nothing is left, and
        // an error ends it too.
        const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION,
                                     SDL_CONTROLLERDEVICEREMAPPED);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) handleEvent(events[i]);
    }
}

// --- native effects --------------------------------------------------------------

void DesktopPlatform::copyToClipboard(const std::string& text, std::function<void(bool)> done) {
    const bool copied = SDL_SetClipboardText(text.c_str()) == 0;
    if (!copied) log(std::string("Could not copy to the clipboard: ") + SDL_GetError());
    // Called before this method returns, with false when the copy failed. An empty function is
    // allowed.
    if (done) done(copied);
}

void DesktopPlatform::openUrl(const std::string& url) {
    log("opening " + url);
    // Success means only that the system accepted the request, not that a page appeared. A failure
    // is also shown as a toast, since a player may never look at the log.
    if (SDL_OpenURL(url.c_str()) != 0) {
        log(std::string("Could not open the page: ") + SDL_GetError());
        toast("Could not open " + url);
    }
}

}  // namespace tg
