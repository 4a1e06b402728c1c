#pragma once

// A box of the host's layer with buttons in it: lines, some with a button
// beside them, and buttons along its foot (the online boards, with a
// "Pull against" button on each entry). Every button is a finger's size;
// lines that do not fit are paged. Pointer, keys and pad all reach it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/native_side.h"
#include "gl/gl_renderer.h"

namespace tg {

class ChoicePanel {
public:
    ChoicePanel(std::string title, std::vector<PanelLine> lines, std::vector<PanelLine> buttons,
                std::function<void(const std::string&)> chosen);

    // A button as laid out for the viewport now, pixels.
    struct Placed {
        std::string label, action;
        double left = 0, top = 0, width = 0, height = 0;
        bool paging = false;  // turns the page, reports nothing
        double centreX() const { return left + width / 2; }
        double centreY() const { return top + height / 2; }
    };
    struct Layout {
        double left = 0, top = 0, width = 0, height = 0;  // the panel
        double rowHeight = 0;
        std::size_t firstLine = 0, shownLines = 0;
        std::vector<Placed> buttons;  // the lines' on show, then the foot's
    };
    // `pixelsPerPoint` sizes the buttons for a finger.
    Layout layout(GlRenderer& renderer, double width, double height, double pixelsPerPoint) const;
    void draw(GlRenderer& renderer, double width, double height, double pixelsPerPoint) const;

    // A release at (x, y): true when the panel is done with, and then
    // `action` says what was pressed ("" closed).
    bool release(const Layout& layout, double x, double y, std::string& action);
    enum class Key { Previous, Next, Press, Close };
    bool key(const Layout& layout, Key key, std::string& action);

    const std::string& title() const { return title_; }
    const std::vector<PanelLine>& lines() const { return lines_; }
    // Reports what was pressed; once.
    void choose(const std::string& action);

private:
    bool press(const Layout& layout, std::size_t button, std::string& action);

    std::string title_;
    std::vector<PanelLine> lines_, buttons_;
    std::function<void(const std::string&)> chosen_;
    std::size_t firstLine_ = 0;
    std::optional<std::size_t> focus_;  // a button, once keys move
};

}  // namespace tg
