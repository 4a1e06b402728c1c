/*
 * Keeps screen controls in the order they were added and routes pointer events to a listener by
 * control name. pointerDown() hit-tests the point and records the control's name in the capture
 * map; pointerMove() and pointerUp() look the pointer up there and do no hit test of their own.
 * Captures hold names, not addresses, so they survive changes to the control list.
 */
#include "common/screen_control_set.h"

#include <algorithm>

namespace tg {

// Replacing in place keeps the control's position in the list, and with it which control hitTest()
// finds on top.
void ScreenControlSet::add(const ScreenControlValues& values) {
    for (auto& control : controls_) {
        if (control.name == values.name) {
            control = values;
            return;
        }
    }
    controls_.push_back(values);
}

bool ScreenControlSet::update(const ScreenControlValues& values) {
    for (auto& control : controls_) {
        if (control.name == values.name) {
            control = values;
            return true;
        }
    }
    return false;
}

void ScreenControlSet::remove(const std::string& name) {
    controls_.erase(std::remove_if(controls_.begin(), controls_.end(),
                                   [&](const ScreenControlValues& c) { return c.name == name; }),
                    controls_.end());
    // Captures go with the control, so a new one added later under the same name does not inherit
    // a finger. The listener gets no release for them.
    for (auto it = capture_.begin(); it != capture_.end();) {
        if (it->second == name)
            it = capture_.erase(it);
        else
            ++it;
    }
}

void ScreenControlSet::removeAll() {
    controls_.clear();
    capture_.clear();
}

// The result points into the vector, so a later add() or removal can invalidate it.
const ScreenControlValues* ScreenControlSet::find(const std::string& name) const {
    for (const auto& control : controls_) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

const ScreenControlValues* ScreenControlSet::hitTest(double x, double y) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        // A control that is not interactive is passed over and does not block one beneath it.
        if (!it->interactive) continue;
        // The edges may come in either order: touchTop 90 and touchBottom 40 still cover 40 to 90.
        double left = std::min(it->touchLeft, it->touchRight);
        double right = std::max(it->touchLeft, it->touchRight);
        double top = std::min(it->touchTop, it->touchBottom);
        double bottom = std::max(it->touchTop, it->touchBottom);
        if (x >= left && x <= right && y >= top && y <= bottom) return &*it;
    }
    return nullptr;
}

bool ScreenControlSet::reportable(const std::string& name) const {
    const ScreenControlValues* control = find(name);
    return control != nullptr && control->interactive;
}

void ScreenControlSet::pointerDown(int pointer, double x, double y) {
    // A second press without a release must not leave the old capture standing when the new point
    // hits nothing.
    capture_.erase(pointer);
    const ScreenControlValues* hit = hitTest(x, y);
    if (hit == nullptr) return;
    std::string name = hit->name;  // the listener may change the set
    capture_[pointer] = name;
    if (listener_ != nullptr) listener_->screenControlPointerDown(name, x, y);
}

void ScreenControlSet::pointerMove(int pointer, double x, double y) {
    auto it = capture_.find(pointer);
    if (it == capture_.end()) return;
    std::string name = it->second;
    if (reportable(name) && listener_ != nullptr) listener_->screenControlPointerMove(name, x, y);
}

void ScreenControlSet::pointerUp(int pointer, double x, double y) {
    auto it = capture_.find(pointer);
    if (it == capture_.end()) return;
    std::string name = it->second;
    // The capture ends before the listener is called, and also when the control can no longer
    // report.
    capture_.erase(it);
    if (reportable(name) && listener_ != nullptr) listener_->screenControlPointerUp(name, x, y);
}

std::optional<std::string> ScreenControlSet::capturedBy(int pointer) const {
    auto it = capture_.find(pointer);
    if (it == capture_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tg
