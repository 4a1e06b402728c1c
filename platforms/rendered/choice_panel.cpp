/*
 * Lays out, draws and answers a panel of text lines with optional buttons and a foot of shared
 * buttons. Everything starts from layout, which works out pixel places from the screen size, the
 * density and the first line shown; draw makes its own, while release and key are handed one and
 * use its button order. Both end in press, which either turns the page or yields an action. A true
 * result means an answer was given, and choose passes an answer on once.
 */
#include "rendered/choice_panel.h"

#include <algorithm>
#include <cmath>

#include "rendered/box_style.h"

namespace tg {

namespace {

inline constexpr Color STRIPE{1, 1, 1, 0.06};
inline constexpr Color FOCUS{1, 0.92, 0.2, 1};

// Layout units (of a 1280x768 screen) unless they say points.
inline constexpr double PANEL_WIDTH = 920;
inline constexpr double TITLE_HEIGHT = 64;
inline constexpr double ROW_HEIGHT = 46;
inline constexpr double FOOT_HEIGHT = 50;
inline constexpr double MARGIN = 16;
inline constexpr double TEXT_INSET = 24;
inline constexpr double BUTTON_PADDING = 40;  // beside a button's label
inline constexpr double FINGER_POINTS = 44;   // the least side of a button
inline constexpr const char* FONT = "ui";

}  // namespace

ChoicePanel::ChoicePanel(std::string title, std::vector<PanelLine> lines,
                         std::vector<PanelLine> buttons,
                         std::function<void(const std::string&)> chosen)
    : title_(std::move(title)),
      lines_(std::move(lines)),
      buttons_(std::move(buttons)),
      chosen_(std::move(chosen)) {}

ChoicePanel::Layout ChoicePanel::layout(GlRenderer& r, double w, double h, double ppp) const {
    const double s = referenceScale(w, h);
    // Points become pixels: at a ppp of 2 a button is at least 88 pixels high. The floor of 0.1
    // keeps that least size above zero when ppp is zero or negative.
    const double finger = FINGER_POINTS * std::max(ppp, 0.1);
    Layout out;
    out.rowHeight = std::max(ROW_HEIGHT * s, finger);
    const double footHeight = std::max(FOOT_HEIGHT * s, finger);
    const double margin = MARGIN * s;
    out.width = std::min(PANEL_WIDTH * s, w * 0.96);
    auto labelWidth = [&](const std::string& label) {
        return r.measureText(FONT, label, 1).width + BUTTON_PADDING * s;
    };

    // The foot's buttons in rows that fit, paging added when the lines do not.
    std::vector<Placed> foot;
    for (const PanelLine& b : buttons_) foot.push_back({b.button, b.action});
    // Counts rows by the same wrapping rule as the placing loop at the end; the two must agree, or
    // the foot outgrows the height kept for it. Testing x > margin lets a button wider than the
    // panel take a row of its own instead of leaving an empty one before it.
    auto footRows = [&](const std::vector<Placed>& list) {
        int rows = 1;
        double x = margin;
        for (const Placed& p : list) {
            const double bw = labelWidth(p.label);
            if (x > margin && x + bw > out.width - margin) {
                ++rows;
                x = margin;
            }
            x += bw + margin;
        }
        return rows;
    };
    const double maxHeight = h * 0.96;
    auto linesRoom = [&](int rows) {
        return maxHeight - TITLE_HEIGHT * s - margin * 2 - rows * (footHeight + margin);
    };
    // At scale 1 with h 768, ppp 1 and one foot row, 737.28 - 64 - 32 - 66 leaves 575.28 pixels,
    // and rows of 46 make that 12 lines. At least one line is kept, however small the screen.
    std::size_t fit = static_cast<std::size_t>(
        std::max(1.0, std::floor(linesRoom(footRows(foot)) / out.rowHeight)));
    if (fit < lines_.size()) {
        std::vector<Placed> paged = {{"Previous", "", 0, 0, 0, 0, true},
                                     {"More", "", 0, 0, 0, 0, true}};
        paged.insert(paged.end(), foot.begin(), foot.end());
        foot = paged;
        // The two paging buttons may push the foot onto another row, which leaves less room, so
        // the fit is worked out again with them in.
        fit = static_cast<std::size_t>(
            std::max(1.0, std::floor(linesRoom(footRows(foot)) / out.rowHeight)));
    }
    out.shownLines = std::min(fit, lines_.size());
    // Holds the last page full: with 20 lines and 12 shown, a firstLine_ of 11 becomes 8. The
    // subtraction cannot wrap, as shownLines is never more than the line count.
    out.firstLine = lines_.empty() ? 0 : std::min(firstLine_, lines_.size() - out.shownLines);
    const int rows = footRows(foot);
    out.height = TITLE_HEIGHT * s + margin * 2 +
                 static_cast<double>(out.shownLines) * out.rowHeight + rows * (footHeight + margin);
    out.left = (w - out.width) / 2;
    out.top = (h - out.height) / 2;

    // Each line's button at its right end.
    for (std::size_t i = 0; i < out.shownLines; ++i) {
        const PanelLine& line = lines_[out.firstLine + i];
        // Line buttons go into the list from top to bottom and the foot's follow, which is also
        // the order the focus moves in.
        if (line.button.empty()) continue;
        const double bw = labelWidth(line.button);
        const double top =
            out.top + TITLE_HEIGHT * s + margin + static_cast<double>(i) * out.rowHeight;
        out.buttons.push_back({line.button, line.action, out.left + out.width - margin - bw,
                               top + 2, bw, out.rowHeight - 4});
    }
    double x = margin;
    // Measured up from the panel's bottom edge, so one margin is left below the last row.
    double y = out.top + out.height - rows * (footHeight + margin);
    for (Placed& p : foot) {
        const double bw = labelWidth(p.label);
        if (x > margin && x + bw > out.width - margin) {
            x = margin;
            y += footHeight + margin;
        }
        p.left = out.left + x;
        p.top = y;
        p.width = bw;
        p.height = footHeight;
        x += bw + margin;
        out.buttons.push_back(p);
    }
    return out;
}

void ChoicePanel::draw(GlRenderer& r, double w, double h, double ppp) const {
    const Layout l = layout(r, w, h, ppp);
    const double s = referenceScale(w, h);
    r.drawRect(0, 0, w, h, BOX_SHADE);
    // The edge is a larger rectangle behind the panel, showing 3 units on each side.
    r.drawRect(l.left - 3 * s, l.top - 3 * s, l.width + 6 * s, l.height + 6 * s, BOX_EDGE);
    r.drawRect(l.left, l.top, l.width, l.height, BOX_PANEL);
    r.drawTextColoured(FONT, title_, w / 2, l.top + TITLE_HEIGHT * s / 2 + MARGIN * s / 2, true,
                       BOX_EDGE);
    for (std::size_t i = 0; i < l.shownLines; ++i) {
        const double top =
            l.top + TITLE_HEIGHT * s + MARGIN * s + static_cast<double>(i) * l.rowHeight;
        // Every other row striped, so a line reads across to its button.
        if (i % 2 == 1)
            r.drawRect(l.left + MARGIN * s, top, l.width - 2 * MARGIN * s, l.rowHeight, STRIPE);
        r.drawTextColoured(FONT, lines_[l.firstLine + i].text, l.left + TEXT_INSET * s,
                           top + l.rowHeight / 2, false, TEXT_LIGHT);
    }
    for (std::size_t i = 0; i < l.buttons.size(); ++i) {
        const Placed& b = l.buttons[i];
        // Dimming is only a look: the button still takes focus and presses, and press leaves the
        // page where it is.
        const bool dim =
            b.paging && ((b.label == "Previous" && l.firstLine == 0) ||
                         (b.label == "More" && l.firstLine + l.shownLines >= lines_.size()));
        if (focus_ && *focus_ == i) {
            const double t = 4 * s;
            r.drawRect(b.left - t, b.top - t, b.width + 2 * t, b.height + 2 * t, FOCUS);
        }
        Color fill = BOX_BUTTON;
        if (dim) fill.a = 0.35;
        r.drawRect(b.left, b.top, b.width, b.height, fill);
        r.drawTextColoured(FONT, b.label, b.centreX(), b.centreY(), true, TEXT_DARK);
    }
}

bool ChoicePanel::press(const Layout& l, std::size_t index, std::string& action) {
    const Placed& b = l.buttons[index];
    if (b.paging) {
        // A page on, keeping one line of the last page in sight.
        const std::size_t step = std::max<std::size_t>(1, l.shownLines > 1 ? l.shownLines - 1 : 1);
        if (b.label == "Previous")
            firstLine_ = l.firstLine > step ? l.firstLine - step : 0;
        else if (l.firstLine + l.shownLines < lines_.size())
            firstLine_ = l.firstLine + step;
        return false;
    }
    action = b.action;
    return true;
}

bool ChoicePanel::release(const Layout& l, double x, double y, std::string& action) {
    for (std::size_t i = 0; i < l.buttons.size(); ++i) {
        const Placed& b = l.buttons[i];
        if (x >= b.left && x <= b.left + b.width && y >= b.top && y <= b.top + b.height)
            return press(l, i, action);
    }
    // A tap beside the panel closes it; one on its text does nothing.
    const bool inside = x >= l.left && x <= l.left + l.width && y >= l.top && y <= l.top + l.height;
    // An empty action stands for closing without a choice. It is cleared for a tap inside too,
    // where the false result says there is no answer.
    action.clear();
    return !inside;
}

bool ChoicePanel::key(const Layout& l, Key key, std::string& action) {
    if (key == Key::Close) {
        action.clear();
        return true;
    }
    if (l.buttons.empty()) return false;
    const std::size_t n = l.buttons.size();
    if (key == Key::Press) {
        // Turning a page can change how many buttons there are, so an old focus may be out of
        // range. The first press then only brings the focus to the first button and chooses
        // nothing.
        if (!focus_ || *focus_ >= n) {
            focus_ = 0;
            return false;
        }
        return press(l, *focus_, action);
    }
    // With no usable focus, either direction starts at the first button. After that it wraps; n is
    // added before taking 1 because the index is unsigned, so with 5 buttons going back from 0
    // gives 4.
    if (!focus_ || *focus_ >= n)
        focus_ = 0;
    else
        focus_ = key == Key::Next ? (*focus_ + 1) % n : (*focus_ + n - 1) % n;
    return false;
}

void ChoicePanel::choose(const std::string& action) {
    // The callback is taken out before it is called, so a second choose, even from inside the
    // callback, does nothing. The local copy also keeps it alive if the call destroys the panel.
    std::function<void(const std::string&)> chosen = std::move(chosen_);
    chosen_ = nullptr;
    if (chosen) chosen(action);
}

}  // namespace tg
