/*
 * Feeds input events into two places: held state, which held() and stickTilt() report at any
 * moment, and a queue of menu actions, which beforeUpdate() spends one per call. One event can
 * feed both, as the up arrow does by holding the throttle and queuing a move. beforeUpdate() is
 * meant to run once before each game update, because it also lets go of the press that the call
 * before it began. The free functions translate script names and raw axis readings, and gather the
 * targets that beforeUpdate() takes.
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

// A linear search by exact, case-sensitive text; N is deduced from the table, so a row can be
// added without changing a count.
template <typename T, std::size_t N>
std::optional<T> lookUp(const std::pair<const char*, T> (&table)[N], const std::string& name) {
    for (const auto& [n, value] : table)
        if (name == n) return value;
    return std::nullopt;
}

}  // namespace

std::optional<InputKey> inputKeyNamed(const std::string& name) {
    static const std::pair<const char*, InputKey> KEYS[] = {
        {"up", InputKey::Up},       {"down", InputKey::Down},   {"left", InputKey::Left},
        {"right", InputKey::Right}, {"tab", InputKey::Tab},     {"shift-tab", InputKey::ShiftTab},
        {"enter", InputKey::Enter}, {"space", InputKey::Space}, {"w", InputKey::W},
        {"s", InputKey::S},         {"n", InputKey::N}};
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

// The negative end reaches slightly too far (-32768 / 32767 is about -1.00003), so the clamp
// brings it back to -1. A trigger reading below 0 counts as not pulled.
double padAxisValue(PadAxis axis, int raw) {
    const double v = raw / 32767.0;
    if (axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger)
        return std::clamp(v, 0.0, 1.0);
    return std::clamp(v, -1.0, 1.0);
}

// Shifts a trigger's range to start at 0, then scales 65535 steps down to 32767: raw -32768 gives
// 0, raw 0 gives 16383 and raw 32767 gives 32767. A trigger at rest therefore has to be given as
// -32768, not 0. Sticks pass unchanged.
int controllerAxisFromRaw(PadAxis axis, int raw) {
    if (axis != PadAxis::LeftTrigger && axis != PadAxis::RightTrigger) return raw;
    return static_cast<int>((static_cast<long long>(raw) + 32768) * 32767 / 65535);
}

std::vector<FocusTarget> focusTargets(const ScreenControlSet& controls,
                                      const std::vector<DrawnControl>& drawn, double width,
                                      double height) {
    std::vector<FocusTarget> out;
    std::set<std::string> seen;
    // Judges by the middle, edges included: on a viewport 800 wide, a button from 780 to 860 has
    // its middle at 820 and is left out. Boxes with no width or height are refused too.
    auto onScreen = [&](double l, double t, double r, double b) {
        const double x = (l + r) / 2, y = (t + b) / 2;
        return r > l && b > t && x >= 0 && x <= width && y >= 0 && y <= height;
    };
    const auto& list = controls.controls();
    // Topmost first, as a finger finds them.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // The order of the tests matters: a control that is not interactive does not use up its
        // name, but an interactive one does even when the next line finds it off screen, so
        // nothing beneath it with the same name is visited instead.
        if (!it->interactive || it->name.empty() || !seen.insert(it->name).second) continue;
        if (!onScreen(it->drawLeft, it->drawTop, it->drawRight, it->drawBottom)) continue;
        out.push_back({it->name, it->drawLeft, it->drawTop, it->drawRight, it->drawBottom});
    }
    // Game-drawn buttons come second and share the set of names, so a platform control wins when
    // both use one name.
    for (const DrawnControl& d : drawn) {
        if (d.name.empty() || !seen.insert(d.name).second) continue;
        if (!onScreen(d.left, d.top, d.right, d.bottom)) continue;
        out.push_back({d.name, d.left, d.top, d.right, d.bottom});
    }
    return out;
}

bool focusWanted(const std::optional<std::string>& pullState) {
    return !pullState || *pullState == "replay" || *pullState == "postrace";
}

// Runs two switches: the first records what is held, on press and release alike, and the second
// queues menu moves on presses only. W, S and N queue nothing.
void GameInput::key(InputKey k, bool down, bool repeat) {
    switch (k) {
        case InputKey::Up:
        case InputKey::W:
            // The arrow and the letter have a slot each, so letting go of W while Up is still down
            // keeps the throttle on.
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
    if (!down) return;
    switch (k) {
        case InputKey::Up:
            waiting_.push_back(Nav::Up);
            break;
        case InputKey::Down:
            waiting_.push_back(Nav::Down);
            break;
        case InputKey::Left:
            waiting_.push_back(Nav::Left);
            break;
        case InputKey::Right:
            waiting_.push_back(Nav::Right);
            break;
        case InputKey::Tab:
            waiting_.push_back(Nav::Next);
            break;
        case InputKey::ShiftTab:
            waiting_.push_back(Nav::Previous);
            break;
        case InputKey::Enter:
        case InputKey::Space:
            // Repeats are dropped here, unlike for the moves, or holding Enter would press button
            // after button.
            if (!repeat) waiting_.push_back(Nav::Press);
            break;
        default:
            break;
    }
}

void GameInput::padButton(PadButton button, bool down) {
    // Stands before the early return so that the release is recorded as well.
    if (button == PadButton::X) nitrousButton_ = down;
    if (!down) return;
    switch (button) {
        case PadButton::A:
            waiting_.push_back(Nav::Press);
            break;
        case PadButton::B:
            waiting_.push_back(Nav::Back);
            break;
        case PadButton::Up:
            waiting_.push_back(Nav::Up);
            break;
        case PadButton::Down:
            waiting_.push_back(Nav::Down);
            break;
        case PadButton::Left:
            waiting_.push_back(Nav::Left);
            break;
        case PadButton::Right:
            waiting_.push_back(Nav::Right);
            break;
        default:
            break;
    }
}

// Turns a stick's position into single moves. With marks at 0.5 and 0.3, the readings 0.6, 0.4,
// 0.55 queue one move, because 0.4 does not end the push; 0.6, 0.2, 0.55 queue two. A jump from
// 0.6 to -0.6 ends one push and starts the opposite one in the same call.
void GameInput::stickToward(double value, int& pushed, Nav negative, Nav positive) {
    // Back in the middle, or over to the other side: the push is over.
    if (pushed != 0 && (std::fabs(value) < STICK_RELEASE || value * pushed < 0)) pushed = 0;
    // A push counts once; the stick must come back before it counts again.
    if (pushed == 0 && std::fabs(value) >= STICK_PUSH) {
        pushed = value < 0 ? -1 : 1;
        waiting_.push_back(value < 0 ? negative : positive);
    }
}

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
            break;
        case PadAxis::RightTrigger:
            rightTrigger_ = std::clamp(value, 0.0, 1.0);
            break;
    }
}

// Clearing the pushed marks lets the first push of a pad connected later count. Moves already
// queued stay.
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

HeldControls GameInput::held() const {
    HeldControls h;
    h.throttlePedal = rightTrigger_;
    h.clutchPedal = leftTrigger_;
    h.throttleKey = throttleKeys_[0] || throttleKeys_[1];
    h.clutchKey = clutchKeys_[0] || clutchKeys_[1];
    h.nitrous = nitrousKey_ || nitrousButton_;
    return h;
}

// The value is not rescaled past the dead zone: 0.14 gives none and 0.15 gives 0.15.
std::optional<double> GameInput::stickTilt() const {
    if (std::fabs(leftX_) < STICK_DEAD_ZONE) return std::nullopt;
    return leftX_;
}

// A tap spans two calls: the first returns press and remembers the point, the next returns that
// same point as release, even if the button has since moved or gone. With two presses queued, the
// second goes out on the third call.
GameInput::Step GameInput::beforeUpdate(std::vector<FocusTarget> targets, bool wanted) {
    Step step;
    step.release = pressed_;
    pressed_.reset();
    focus_.setTargets(std::move(targets));
    if (!wanted) {
        // In the pull the keys drive; only the back button means anything.
        focus_.hide();
        for (Nav n : waiting_)
            if (n == Nav::Back) step.back = true;
        // Dropped rather than kept, so that arrows used for driving do not move the focus once the
        // menus return. The release set above is still returned, so a press that started the pull
        // is let go.
        waiting_.clear();
        return step;
    }
    while (!waiting_.empty()) {
        const Nav n = waiting_.front();
        // A press waits while the last one is still being let go.
        if (n == Nav::Press && step.release) break;
        // Removed only after the check above, so a press that has to wait stays at the front and
        // keeps its place before later moves.
        waiting_.erase(waiting_.begin());
        if (n == Nav::Back) {
            step.back = true;
            break;
        }
        if (n == Nav::Press) {
            // A focused button behind a hidden ring is not pressed, since the player could not see
            // which one it would be.
            if (const FocusTarget* t = focus_.focused(); t != nullptr && focus_.visible()) {
                step.press = Point{t->centreX(), t->centreY()};
                pressed_ = step.press;
            } else {
                // Nothing focused yet: the press shows the ring first.
                focus_.move(FocusMove::Next);
            }
            break;
        }
        static const FocusMove MOVES[] = {FocusMove::Up,    FocusMove::Down, FocusMove::Left,
                                          FocusMove::Right, FocusMove::Next, FocusMove::Previous};
        // Nav's first six values must keep the order of MOVES, as the value is the index:
        // Nav::Next is 4 and picks FocusMove::Next. Press and Back have left the loop before this
        // point.
        focus_.move(MOVES[static_cast<int>(n)]);
        // One move per update: the screen may change under the next.
        break;
    }
    return step;
}

}  // namespace tg
