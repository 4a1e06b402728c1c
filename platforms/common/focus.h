#pragma once

// Keyboard and pad play of the menus: a focus that moves between the buttons
// of the screen on show, to the nearest one in the pushed direction (in the
// same row, or the next row that way), or through them in reading order. It
// knows buttons only as named rectangles; the host gathers them, draws the
// ring and presses the focused one.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tg {

struct FocusTarget {
    FocusTarget() = default;
    FocusTarget(std::string name_, double left_, double top_, double right_, double bottom_)
        : name(std::move(name_)), left(left_), top(top_), right(right_), bottom(bottom_) {}

    std::string name;
    double left = 0, top = 0, right = 0, bottom = 0;  // pixels
    // The focus's name for it, when it is not `name` (one that survives a
    // change of label).
    std::string id;
    bool adjustable = false;  // left and right move the knob, not the focus
    bool holdsFocus = false;  // on an open dialog: while any is, the others are not visited
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
    const std::string& key() const { return id.empty() ? name : id; }
};

enum class FocusMove { Up, Down, Left, Right, Next, Previous };

// Updates a button may be away before the focus goes to what stands at its
// place instead: a pressed button takes no touch for half a second, and
// comes back; a list that changed has other buttons at those places.
inline constexpr int FOCUS_AWAY_UPDATES = 45;

class FocusNavigator {
public:
    // The buttons of the screen as it stands now. While the focused button
    // is away the ring stays where it was; after FOCUS_AWAY_UPDATES of these
    // the focus goes to the button nearest that place, if any.
    void setTargets(std::vector<FocusTarget> targets);
    // The first move after a pointer was used shows the ring where it was
    // without moving it (on what stands there now, if its button is away);
    // from no button it goes to the first. A move while the focused button
    // is away starts from where it was.
    void move(FocusMove direction);
    // A pointer was used: the ring hides until the next move.
    void hide() { visible_ = false; }
    // Another screen: the next move starts at its first button.
    void startAfresh();
    bool visible() const { return visible_ && ring() != nullptr; }
    // The focused button, whether or not the ring shows; null when none (or
    // while it is away).
    const FocusTarget* focused() const;
    // Where the ring goes: the focused button, or where it was while it is away.
    const FocusTarget* ring() const;
    const std::vector<FocusTarget>& targets() const { return targets_; }

private:
    const FocusTarget* find(const std::string& key) const;
    std::vector<const FocusTarget*> readingOrder() const;
    const FocusTarget* nearestTo(const FocusTarget& place) const;

    std::vector<FocusTarget> targets_;
    std::string focus_;
    std::optional<FocusTarget> last_;  // the focused button as last seen
    int awayFor_ = 0;                  // updates the focused button has been away
    bool visible_ = false;
    // A dialog holds the focus; where it was before the dialog opened.
    bool held_ = false;
    std::string beforeDialog_;
    std::optional<FocusTarget> beforeDialogPlace_;
};

}  // namespace tg
