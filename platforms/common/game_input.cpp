/*
 * Turns key, pad button and axis events into two results: held states, which held() reads at once,
 * and a queue of focus moves and presses, which beforeUpdate() spends one entry at a time. The
 * free functions come first on that path, turning names, key codes and raw readings into the enums
 * and ranges the class takes, while focusTargets() builds the button list beforeUpdate() works on.
 * One arrow key feeds both results; the `wanted` argument decides whether its queued move counts.
 * A press is let go by the following beforeUpdate(), so that call belongs before each update, even
 * when nothing new has come in.
 */
#include "common/game_input.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tg {

namespace {

// A stick counts as pushed past this, and as back in the middle below the
// lower mark, so that a stick held near the mark does not chatter.
inline constexpr double STICK_PUSH = 0.5;
inline constexpr double STICK_RELEASE = 0.3;
// Stick travel that tilts nothing.
inline constexpr double STICK_DEAD_ZONE = 0.15;

// N is deduced from the array, so a table can grow without a separate count. The comparison is by
// characters and exact in case: "Up" finds nothing where the table has "up".
template <typename T, std::size_t N>
std::optional<T> lookUp(const std::pair<const char*, T> (&table)[N], const std::string& name) {
    for (const auto& [n, value] : table)
        if (name == n) return value;
    return std::nullopt;
}

}  // namespace

std::optional<InputKey> inputKeyNamed(const std::string& name) {
    static const std::pair<const char*, InputKey> KEYS[] = {{"up", InputKey::Up},
                                                            {"down", InputKey::Down},
                                                            {"left", InputKey::Left},
                                                            {"right", InputKey::Right},
                                                            {"shift-left", InputKey::ShiftLeft},
                                                            {"shift-right", InputKey::ShiftRight},
                                                            {"tab", InputKey::Tab},
                                                            {"shift-tab", InputKey::ShiftTab},
                                                            {"enter", InputKey::Enter},
                                                            {"space", InputKey::Space},
                                                            {"w", InputKey::W},
                                                            {"s", InputKey::S},
                                                            {"n", InputKey::N}};
    return lookUp(KEYS, name);
}

std::optional<PadButton> padButtonNamed(const std::string& name) {
    static const std::pair<const char*, PadButton> BUTTONS[] = {
        {"a", PadButton::A},         {"b", PadButton::B},           {"x", PadButton::X},
        {"y", PadButton::Y},         {"dpup", PadButton::Up},       {"dpdown", PadButton::Down},
        {"dpleft", PadButton::Left}, {"dpright", PadButton::Right}, {"start", PadButton::Start}};
    return lookUp(BUTTONS, name);
}

std::optional<PadAxis> padAxisNamed(const std::string& name) {
    static const std::pair<const char*, PadAxis> AXES[] = {{"leftx", PadAxis::LeftX},
                                                           {"lefty", PadAxis::LeftY},
                                                           {"lefttrigger", PadAxis::LeftTrigger},
                                                           {"righttrigger", PadAxis::RightTrigger}};
    return lookUp(AXES, name);
}

// Shift changes only left, right and tab; Shift with Up is still Up. The letters match in lower
// case alone, so a code of 87 ('W') gives none.
std::optional<InputKey> inputKeyForBrowser(int keyCode, bool shift) {
    switch (keyCode) {
        case 38:
            return InputKey::Up;
        case 40:
            return InputKey::Down;
        case 37:
            return shift ? InputKey::ShiftLeft : InputKey::Left;
        case 39:
            return shift ? InputKey::ShiftRight : InputKey::Right;
        case 9:
            return shift ? InputKey::ShiftTab : InputKey::Tab;
        case 13:
            return InputKey::Enter;
        case 32:
            return InputKey::Space;
        case 'w':
            return InputKey::W;
        case 's':
            return InputKey::S;
        case 'n':
            return InputKey::N;
        default:
            return std::nullopt;
    }
}

double padAxisValue(PadAxis axis, int raw) {
    // The raw range is lopsided: -32768 / 32767.0 is a little under -1, and the clamp below brings
    // it back to -1.
    const double v = raw / 32767.0;
    if (axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger)
        return std::clamp(v, 0.0, 1.0);
    return std::clamp(v, -1.0, 1.0);
}

// Sticks already have the controller's range and pass through unchanged; only triggers are
// rescaled.
int controllerAxisFromRaw(PadAxis axis, int raw) {
    if (axis != PadAxis::LeftTrigger && axis != PadAxis::RightTrigger) return raw;
    // Shifts the range to 0..65535 and then scales it: -32768 gives 0, 0 gives 16383 and 32767
    // gives 32767. The full-travel product, 65535 * 32767, lies just under the 32-bit limit, so
    // the wider type leaves room for a raw value beyond the range.
    return static_cast<int>((static_cast<long long>(raw) + 32768) * 32767 / 65535);
}

// Works in two passes that share `seen`: the platform's controls first, with details filled in
// from a drawn control of the same name, then the drawn controls whose names have not come up yet.
std::vector<FocusTarget> focusTargets(const ScreenControlSet& controls,
                                      const std::vector<DrawnControl>& drawn, double width,
                                      double height) {
    std::vector<FocusTarget> out;
    std::set<std::string> seen;
    // A box needs a positive size and its middle on the viewport, edges included. At width 800 a
    // button from 700 to 880 counts (middle 790), one from 760 to 880 does not (middle 820).
    auto onScreen = [&](double l, double t, double r, double b) {
        const double x = (l + r) / 2, y = (t + b) / 2;
        return r > l && b > t && x >= 0 && x <= width && y >= 0 && y <= height;
    };
    // The first drawn control with the name wins. The pointer leads into `drawn`, so it holds only
    // as long as that list does.
    auto told = [&](const std::string& name) -> const DrawnControl* {
        for (const DrawnControl& d : drawn)
            if (d.name == name) return &d;
        return nullptr;
    };
    // The box is passed separately because a platform control may keep its own box while taking
    // the other details from the drawn one.
    auto target = [](const DrawnControl& d, double l, double t, double r, double b) {
        FocusTarget f(d.name, l, t, r, b);
        f.id = d.focusName;
        f.adjustable = d.adjustable;
        f.holdsFocus = d.holdsFocus;
        return f;
    };
    const auto& list = controls.controls();
    // Topmost first, as a finger finds them.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // The insert stands last, so a control that is not interactive or has no name claims
        // nothing. Once claimed, a name stays claimed even if the tests below drop the control: a
        // noFocus control is thus not offered again by the second pass.
        if (!it->interactive || it->name.empty() || !seen.insert(it->name).second) continue;
        double l = it->drawLeft, t = it->drawTop, r = it->drawRight, b = it->drawBottom;
        const DrawnControl* d = told(it->name);
        if (d != nullptr && d->noFocus) continue;
        // A knob is known by its whole travel: the rows of a panel line up.
        if (d != nullptr && d->adjustable && d->right > d->left && d->bottom > d->top)
            l = d->left, t = d->top, r = d->right, b = d->bottom;
        if (!onScreen(l, t, r, b)) continue;
        out.push_back(d != nullptr ? target(*d, l, t, r, b) : FocusTarget{it->name, l, t, r, b});
    }
    for (const DrawnControl& d : drawn) {
        if (d.name.empty() || d.noFocus || !seen.insert(d.name).second) continue;
        if (!onScreen(d.left, d.top, d.right, d.bottom)) continue;
        out.push_back(target(d, d.left, d.top, d.right, d.bottom));
    }
    return out;
}

// The same rule for a state given as text; any word other than these two, an unknown one included,
// counts as the pull running.
bool focusWanted(const std::optional<std::string>& pullState) {
    return !pullState || *pullState == "replay" || *pullState == "postrace";
}

// Runs two switches over the same key: the first keeps what is held, the second queues focus
// moves. Up therefore sets the throttle and also queues a move, whatever screen is on show.
void GameInput::key(InputKey k, bool down, bool repeat) {
    if (down) lastUsed_ = PlayedWith::Keys;
    switch (k) {
        case InputKey::Up:
        case InputKey::W:
            // Up and W have a flag each, so letting go of one while the other is still down keeps
            // the throttle on.
            if (!repeat) throttleKeys_[k == InputKey::Up ? 0 : 1] = down;
            break;
        case InputKey::Down:
        case InputKey::S:
            if (!repeat) clutchKeys_[k == InputKey::Down ? 0 : 1] = down;
            break;
        case InputKey::N:
            if (!repeat) nitrousKey_ = down;
            break;
        default:
            break;
    }
    // A release only clears held flags; moves are queued on the way down, repeats included.
    if (!down) return;
    const PlayedWith keys = PlayedWith::Keys;
    switch (k) {
        case InputKey::Up:
            wait(Nav::Up, keys);
            break;
        case InputKey::Down:
            wait(Nav::Down, keys);
            break;
        case InputKey::Left:
            wait(Nav::Left, keys);
            break;
        case InputKey::Right:
            wait(Nav::Right, keys);
            break;
        case InputKey::ShiftLeft:
            wait(Nav::FineLeft, keys);
            break;
        case InputKey::ShiftRight:
            wait(Nav::FineRight, keys);
            break;
        case InputKey::Tab:
            wait(Nav::Next, keys);
            break;
        case InputKey::ShiftTab:
            wait(Nav::Previous, keys);
            break;
        case InputKey::Enter:
        case InputKey::Space:
            // A held Enter or Space must not tap the button over and over, so the keyboard's
            // repeats are left out here.
            if (!repeat) wait(Nav::Press, keys);
            break;
        default:
            break;
    }
}

void GameInput::padButton(PadButton button, bool down) {
    // X is the one button with a held state, so its release has to be taken before the return
    // below.
    if (button == PadButton::X) nitrousButton_ = down;
    if (!down) return;
    // Any button going down marks the pad as last used, even Y or Start, which queue nothing.
    lastUsed_ = PlayedWith::Pad;
    const PlayedWith pad = PlayedWith::Pad;
    switch (button) {
        case PadButton::A:
            wait(Nav::Press, pad);
            break;
        case PadButton::B:
            wait(Nav::Back, pad);
            break;
        case PadButton::Up:
            wait(Nav::Up, pad);
            break;
        case PadButton::Down:
            wait(Nav::Down, pad);
            break;
        case PadButton::Left:
            wait(Nav::Left, pad);
            break;
        case PadButton::Right:
            wait(Nav::Right, pad);
            break;
        default:
            break;
    }
}

// With the two marks, 0.6 queues one move, easing to 0.4 changes nothing, 0.2 ends the push, and
// 0.6 then queues another. A jump from 0.6 to -0.6 ends the first push and counts the new one in
// the same call, since value * pushed is negative.
void GameInput::stickToward(double value, int& pushed, Nav negative, Nav positive) {
    // Back in the middle, or over to the other side: the push is over.
    if (pushed != 0 && (std::fabs(value) < STICK_RELEASE || value * pushed < 0)) pushed = 0;
    // A push counts once; the stick must come back before it counts again.
    if (pushed == 0 && std::fabs(value) >= STICK_PUSH) {
        pushed = value < 0 ? -1 : 1;
        wait(value < 0 ? negative : positive, PlayedWith::Pad);
    }
}

// Stick movement marks the pad as last used only through a counted push, and a trigger only past
// half travel, so a slightly drifting pad does not take over from the keys or the pointer.
void GameInput::padAxis(PadAxis axis, double value) {
    switch (axis) {
        case PadAxis::LeftX:
            leftX_ = std::clamp(value, -1.0, 1.0);
            stickToward(leftX_, pushedX_, Nav::Left, Nav::Right);
            break;
        case PadAxis::LeftY:
            leftY_ = std::clamp(value, -1.0, 1.0);
            stickToward(leftY_, pushedY_, Nav::Up, Nav::Down);
            break;
        case PadAxis::LeftTrigger:
            leftTrigger_ = std::clamp(value, 0.0, 1.0);
            if (leftTrigger_ > STICK_PUSH) lastUsed_ = PlayedWith::Pad;
            break;
        case PadAxis::RightTrigger:
            rightTrigger_ = std::clamp(value, 0.0, 1.0);
            if (rightTrigger_ > STICK_PUSH) lastUsed_ = PlayedWith::Pad;
            break;
    }
}

// The push marks are cleared too; otherwise the first push on the next pad could be taken for the
// old one still going on. Moves already waiting stay in the queue.
void GameInput::padRemoved() {
    nitrousButton_ = false;
    leftX_ = leftY_ = leftTrigger_ = rightTrigger_ = 0;
    pushedX_ = pushedY_ = 0;
}

void GameInput::keysReleased() {
    throttleKeys_[0] = throttleKeys_[1] = false;
    clutchKeys_[0] = clutchKeys_[1] = false;
    nitrousKey_ = false;
}

// Pedals pass on the triggers' travel, while the keys are plain on or off; the two are reported
// side by side and not merged here.
HeldControls GameInput::held() const {
    HeldControls h;
    h.throttlePedal = rightTrigger_;
    h.clutchPedal = leftTrigger_;
    h.throttleKey = throttleKeys_[0] || throttleKeys_[1];
    h.clutchKey = clutchKeys_[0] || clutchKeys_[1];
    h.nitrous = nitrousKey_ || nitrousButton_;
    return h;
}

// Past the dead zone the value is not rescaled: 0.14 gives none and 0.15 gives 0.15.
std::optional<double> GameInput::stickTilt() const {
    if (std::fabs(leftX_) < STICK_DEAD_ZONE) return std::nullopt;
    return leftX_;
}

std::optional<Vec3> GameInput::stickTiltReading() const {
    const std::optional<double> x = stickTilt();
    if (!x) return std::nullopt;
    const double a = *x * STICK_TILT_DEGREES * 3.14159265358979 / 180;
    // A reading of length 1: fully right is 30 degrees, giving about (-0.5, 0.87, 0), and fully
    // left gives (0.5, 0.87, 0).
    return Vec3{-std::sin(a), std::cos(a), 0};
}

GameInput::Step GameInput::beforeUpdate(std::vector<FocusTarget> targets, bool wanted, int screen) {
    Step step;
    // The last press is let go first, whatever follows, so the pointer comes up even when the
    // screen has changed or the focus is no longer wanted.
    step.release = pressed_;
    pressed_.reset();
    if (screen_ != screen) {
        // The first call only notes the screen; there is no earlier focus to drop.
        if (screen_) focus_.startAfresh();
        screen_ = screen;
    }
    // Set before any entry is spent, so that moves and focused() work on the buttons now on show.
    focus_.setTargets(std::move(targets));
    if (!wanted) {
        // In the pull the keys drive; only the back button means anything.
        focus_.hide();
        // Several waiting Back entries come out as one. The rest are dropped, or the arrow keys
        // used for driving would move the focus once the pull is over.
        for (Nav n : waiting_)
            if (n == Nav::Back) step.back = true;
        waiting_.clear();
        return step;
    }
    while (!waiting_.empty()) {
        const Nav n = waiting_.front();
        // A press waits while the last one is still being let go.
        if (n == Nav::Press && step.release) break;
        // Removed only after the check above, so a press that has to wait stays at the front and
        // is taken by the next call.
        waiting_.erase(waiting_.begin());
        if (n == Nav::Back) {
            step.back = true;
            break;
        }
        if (n == Nav::Press) {
            const FocusTarget* t = focus_.focused();
            if (t != nullptr && focus_.visible() && t->adjustable) break;  // turned, not pressed
            if (t != nullptr && focus_.visible()) {
                step.press = Point{t->centreX(), t->centreY()};
                // Kept so that the next call lets go at the same point, even if the button has
                // moved or gone by then.
                pressed_ = step.press;
            } else {
                // Nothing focused yet: the press shows the ring first.
                focus_.move(FocusMove::Next);
            }
            break;
        }
        const bool across =
            n == Nav::Left || n == Nav::Right || n == Nav::FineLeft || n == Nav::FineRight;
        const FocusTarget* t = focus_.focused();
        // Without a visible knob under the ring, the fine steps fall through and act as plain left
        // and right moves below.
        if (across && t != nullptr && t->adjustable && focus_.visible()) {
            // A knob turns where the ring is.
            const int way = n == Nav::Left || n == Nav::FineLeft ? -1 : 1;
            step.adjust = Adjustment{t->name, way, n == Nav::FineLeft || n == Nav::FineRight};
            break;
        }
        FocusMove move = FocusMove::Next;
        switch (n) {
            case Nav::Up:
                move = FocusMove::Up;
                break;
            case Nav::Down:
                move = FocusMove::Down;
                break;
            case Nav::Left:
            case Nav::FineLeft:
                move = FocusMove::Left;
                break;
            case Nav::Right:
            case Nav::FineRight:
                move = FocusMove::Right;
                break;
            case Nav::Previous:
                move = FocusMove::Previous;
                break;
            default:
                break;
        }
        focus_.move(move);
        // One move per update: the screen may change under the next.
        break;
    }
    return step;
}

}  // namespace tg
