#pragma once

// Keyboard and pad play of the menus: a focus that moves between the buttons
// of the screen on show, to the nearest one in the pushed direction, or
// through them in reading order. It knows buttons only as named rectangles;
// the host gathers them, draws the ring and presses the focused one.

#include <optional>
#include <string>
#include <vector>

namespace tg {

struct FocusTarget {
    std::string name;
    double left = 0, top = 0, right = 0, bottom = 0;  // pixels
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
};

enum class FocusMove { Up, Down, Left, Right, Next, Previous };

class FocusNavigator {
public:
    // The buttons of the screen as it stands now. The focus keeps its name
    // while no button has it (a pressed button that takes no touch for a
    // moment); the next move from nowhere goes to the first button in
    // reading order.
    void setTargets(std::vector<FocusTarget> targets);
    // The first move after a pointer was used shows the ring where it was
    // without moving it; from no button it goes to the first.
    void move(FocusMove direction);
    // A pointer was used: the ring hides until the next move.
    void hide() { visible_ = false; }
    bool visible() const { return visible_ && focused() != nullptr; }
    // The focused button, whether or not the ring shows; null when none.
    const FocusTarget* focused() const;
    const std::vector<FocusTarget>& targets() const { return targets_; }

private:
    const FocusTarget* find(const std::string& name) const;
    std::vector<const FocusTarget*> readingOrder() const;

    std::vector<FocusTarget> targets_;
    std::string focus_;
    bool visible_ = false;
};

}  // namespace tg
