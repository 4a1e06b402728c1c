#pragma once

// The platform screen controls of one host: kept by name, hit-tested against
// their touch rectangles, with pointer capture and several pointers at once.
// Plain C++ so that every host (headless, desktop, browser) shares it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_controls.h"

namespace tg {

class ScreenControlSet : public ScreenControls {
public:
    void setListener(ScreenControlListener* listener) { listener_ = listener; }
    ScreenControlListener* listener() const { return listener_; }

    // Adding a name that exists replaces that control in place.
    void add(const ScreenControlValues& values);
    // An update of a name that does not exist is ignored (returns false).
    bool update(const ScreenControlValues& values);
    void remove(const std::string& name);
    void removeAll();

    const ScreenControlValues* find(const std::string& name) const;
    // In the order they were added; the last one is drawn on top.
    const std::vector<ScreenControlValues>& controls() const { return controls_; }

    // The interactive control under (x, y) in pixels: the topmost one whose
    // touch rectangle holds the point, edges included.
    const ScreenControlValues* hitTest(double x, double y) const;

    // Pointer events in pixels. A pointer that goes down on an interactive
    // control is captured by it: its moves and its release go to that control
    // wherever they happen, so a slider keeps following a finger that strays
    // off it. Pointers that went down on nothing report nothing.
    void pointerDown(int pointer, double x, double y);
    void pointerMove(int pointer, double x, double y);
    void pointerUp(int pointer, double x, double y);

    // The control that holds pointer `pointer`, if any.
    std::optional<std::string> capturedBy(int pointer) const;

    // --- ScreenControls: the game's calls ---------------------------------
    void setScreenControlListener(ScreenControlListener* listener) override {
        setListener(listener);
    }
    void addScreenControl(const ScreenControlValues& values) override { add(values); }
    void updateScreenControl(const ScreenControlValues& values) override { update(values); }
    void removeScreenControl(const std::string& name) override { remove(name); }
    void removeAllScreenControls() override { removeAll(); }

private:
    // A capturing control reports only while it exists and is interactive
    // (a control showing its pressed look ignores the pointer meanwhile).
    bool reportable(const std::string& name) const;

    std::vector<ScreenControlValues> controls_;
    std::map<int, std::string> capture_;  // pointer number -> control name
    ScreenControlListener* listener_ = nullptr;
};

}  // namespace tg
