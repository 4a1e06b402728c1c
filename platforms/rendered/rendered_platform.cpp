/*
 * Routes pointers, keys and typed characters either to the game or to a queue of boxes laid over
 * it, and draws that layer. The box at the front of boxes_ is the one drawn and answered; boxes
 * pushed later wait behind it. A host feeds in pointer and key events, calls applyGameInput before
 * an update and afterUpdate following it, then drawHostLayer once the game's picture is drawn. Box
 * geometry is worked out afresh by layoutBox or the panel both for drawing and for hit tests, so
 * the two agree as long as the viewport stays the same.
 */
#include "rendered/rendered_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "rendered/box_style.h"
namespace tg {

namespace {

inline constexpr double BOX_WIDTH = 640;       // layout units
inline constexpr double BOX_LINE = 34;         // layout units per line
// 60 less than BOX_WIDTH, which leaves 30 units clear on either side of the centred text.
inline constexpr double BOX_TEXT_WIDTH = 580;  // layout units before a line wraps
// A 44-unit button and a 12-unit gap; layoutBox widens the step when a finger needs a taller
// button.
inline constexpr double BOX_CHOICE_STEP = 56;  // layout units from one choice to the next
inline constexpr Color BOX_CHOICE{0.72, 0.74, 0.78, 1};
inline constexpr double FPS_PERIOD = 0.5;  // seconds the counter averages over

// Splits text into lines that fit `width` pixels, at spaces where it can.
std::vector<std::string> wrap(GlRenderer& r, const std::string& text, double width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `<=` rather than `<`, so an empty text still yields one empty line and "a\n" yields two.
    // Blank lines in a box keep their height this way.
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string paragraph =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        std::string line;
        std::size_t pos = 0;
        while (pos < paragraph.size()) {
            const std::size_t space = paragraph.find(' ', pos);
            const std::string word =
                paragraph.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The test for an empty line lets a single word wider than `width` stand on a line of
            // its own, running over, instead of pushing an empty line ahead of it.
            if (!line.empty() && r.measureText("ui", candidate, 1).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos) break;
            pos = space + 1;
        }
        // The last line of a paragraph never meets the width test that pushes the others, so it is
        // added here.
        lines.push_back(line);
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    return lines;
}

}  // namespace

RenderedPlatform::RenderedPlatform(GlRenderer& renderer, SoundSystem& sound, StoragePaths paths,
                                   PromotionSettings promotions)
    : FileStorage(paths.storage, paths.oldStorage),
      renderer_(renderer),
      sound_(sound),
      native_(*this, *this, std::move(promotions), paths.storage + "/" + NATIVE_RECORD_FILE) {
    // These pointers lead into this object, so it has to stay where it is while they are in use;
    // copying is deleted in the header.
    setParts({this, &renderer_, &renderer_.particles(), &controls_, this, &sound_, this, this});
    // Loaded in the body, not the initialiser list: native_ is declared ahead of boxes_ and the
    // toast fields, and they must exist before it can call back into this object.
    native_.load();
}

// --- input -----------------------------------------------------------------------

void RenderedPlatform::pointerDown(int pointer, double x, double y) {
    // applyGameInput sends its presses through here too; synthetic_ keeps those from counting as a
    // hand on the screen.
    if (!synthetic_) gameInput().pointerUsed();
    if (messageBoxShown()) {
        // One flag serves all pointers. The pointer's own state stays untouched, so neither the
        // game nor the controls learn of this press.
        boxPointerDown_ = true;
        return;
    }
    pointerAt(pointer) = PointerState{true, x, y};
    controls_.pointerDown(pointer, x, y);
}

// The position is stored even under a box or with nothing pressed; the controls hear of a move
// only during a press and with no box up.
void RenderedPlatform::pointerMove(int pointer, double x, double y) {
    PointerState& p = pointerAt(pointer);
    p.x = x;
    p.y = y;
    if (!messageBoxShown() && p.down) controls_.pointerMove(pointer, x, y);
}

void RenderedPlatform::pointerUp(int pointer, double x, double y) {
    // A release that began on the box dismisses it; one that began before
    // the box came up still ends the game's own press.
    if (messageBoxShown() && boxPointerDown_) {
        // Cleared before any answer runs: a callback may open another box, and that one must wait
        // for a press of its own.
        boxPointerDown_ = false;
        if (std::shared_ptr<ChoicePanel> panel = boxes_.front().panel) {
            std::string action;
            const ChoicePanel::Layout l =
                panel->layout(renderer_, viewportWidth(), viewportHeight(), pixelsPerPoint());
            // False leaves the box up, as when the press only turned a page.
            if (panel->release(l, x, y, action)) closeChoices(action);
            return;
        }
        if (choiceShown()) {
            // A choice is a button: a release on none of them picks nothing.
            const BoxLayout layout = layoutBox(boxes_.front());
            // The loop runs on after a hit, over a local layout that outlives the box. Buttons
            // stand at least 12 * s apart, so a second one cannot contain the same point.
            for (std::size_t i = 0; i < layout.buttons.size(); ++i)
                if (layout.buttons[i].contains(x, y)) finishChoice(i);
            return;
        }
        // Reached by plain and text entry boxes: a release anywhere on the screen counts as OK,
        // not just one on the button.
        dismissMessageBox();
        return;
    }
    // A press taken by a box was never recorded as down. With two fingers on a box, the first
    // release closes it and the second arrives here with wasDown false, so the controls are not
    // told of a release without a press.
    const bool wasDown = pointerAt(pointer).down;
    pointerAt(pointer) = PointerState{false, x, y};
    if (wasDown) controls_.pointerUp(pointer, x, y);
}

std::optional<GameInput::Adjustment> RenderedPlatform::applyGameInput(
    const std::vector<DrawnControl>& drawn, bool focusWanted, int screen) {
    const GameInput::Step step =
        gameInput().beforeUpdate(focusTargets(controls_, drawn, viewportWidth(), viewportHeight()),
                                 focusWanted && !messageBoxShown(), screen);
    // Release goes before press, since both use pointer 0: the last button has to be let go before
    // the next is held.
    synthetic_ = true;
    if (step.release) pointerUp(0, step.release->x, step.release->y);
    if (step.press) pointerDown(0, step.press->x, step.press->y);
    synthetic_ = false;
    // Has to be set before the update that reads it; afterUpdate spends the frame's keys.
    if (step.back) setSpecialKey(SPECIAL_KEY_BACK);
    return step.adjust;
}

// A number stays taken until touchEnded removes its identifier. With fingers on 0 and 1, lifting
// the first and ending its touch gives the next new finger 0 again, provided pointerUp has gone in
// for it.
int RenderedPlatform::touchPointer(long long identifier, bool create) {
    auto it = touches_.find(identifier);
    if (it != touches_.end()) return it->second;
    if (!create) return -1;
    // The lowest number no finger and no held mouse button is using, so the
    // first finger is pointer 0.
    for (int n = 0;; ++n) {
        // Pointer 0 may be held by the mouse, which has no entry in touches_; a finger landing
        // then becomes pointer 1.
        bool used = n == 0 && pointer(0).down;
        for (const auto& [id, p] : touches_) used = used || p == n;
        if (!used) return touches_[identifier] = n;
    }
}

void RenderedPlatform::typed(int codepoint) {
    // Accepts 0x20 to 0x7E, so control codes such as Enter and Delete never enter the text.
    // Characters past maxLength are dropped.
    if (textEntryShown()) {
        Box& box = boxes_.front();
        // The server's names are plain ASCII; nothing else is typed in.
        if (codepoint >= 0x20 && codepoint < 0x7F && box.text.size() < box.maxLength)
            box.text += static_cast<char>(codepoint);
        return;
    }
    if (!messageBoxShown()) setTypedCharacter(codepoint);
}

// The reference points into the front box and ends with it; copy the text before finishing the
// entry. The static empty string gives the other case something lasting to refer to.
const std::string& RenderedPlatform::enteredText() const {
    static const std::string none;
    return textEntryShown() ? boxes_.front().text : none;
}

void RenderedPlatform::entryBackspace() {
    // Removing one byte removes one whole character, because typed() lets in nothing but ASCII.
    if (textEntryShown() && !boxes_.front().text.empty()) boxes_.front().text.pop_back();
}

void RenderedPlatform::finishTextEntry(bool accept) {
    if (!textEntryShown()) return;
    // Moved out first, since pop_front destroys the box while its text and callback are still
    // needed. Accepting an empty line reports an empty string; backing out reports nullopt.
    Box box = std::move(boxes_.front());
    boxes_.pop_front();
    // After the box is gone: the answer may open another.
    if (box.done) box.done(accept ? std::optional<std::string>(box.text) : std::nullopt);
}

// --- the host's loop ---------------------------------------------------------------

void RenderedPlatform::afterUpdate(double dt) {
    native_.update();
    spendFrameKeys();
    renderer_.particles().advance(dt);
    // Stops at exactly 0, which drawHostLayer takes as no toast.
    if (toastLeft_ > 0) toastLeft_ = std::max(0.0, toastLeft_ - dt);
    sound_.update();
}

std::vector<std::string> RenderedPlatform::frontBoxText() const {
    if (boxes_.empty()) return {};
    std::vector<std::string> out{boxes_.front().title};
    if (const ChoicePanel* panel = boxes_.front().panel.get()) {
        // A panel box leaves its own `lines` empty; the text comes from the panel, including lines
        // on pages not on show.
        for (const PanelLine& l : panel->lines()) out.push_back(l.text);
        return out;
    }
    out.insert(out.end(), boxes_.front().lines.begin(), boxes_.front().lines.end());
    return out;
}

std::vector<ChoicePanel::Placed> RenderedPlatform::frontBoxButtons() {
    if (boxes_.empty() || !boxes_.front().panel) return {};
    return boxes_.front()
        .panel->layout(renderer_, viewportWidth(), viewportHeight(), pixelsPerPoint())
        .buttons;
}

bool RenderedPlatform::choiceKey(ChoicePanel::Key key) {
    if (boxes_.empty() || !boxes_.front().panel) return false;
    std::shared_ptr<ChoicePanel> panel = boxes_.front().panel;
    std::string action;
    if (panel->key(panel->layout(renderer_, viewportWidth(), viewportHeight(), pixelsPerPoint()),
                   key, action))
        closeChoices(action);
    // True even if the key only moved the focus or turned a page: the panel has used it, and the
    // caller should not pass it on.
    return true;
}

void RenderedPlatform::closeChoices(const std::string& action) {
    if (boxes_.empty() || !boxes_.front().panel) return;
    // This copy keeps the panel alive once pop_front has destroyed the box that held it; choose()
    // still needs its callback.
    std::shared_ptr<ChoicePanel> panel = boxes_.front().panel;
    boxes_.pop_front();
    // After the box is gone: the answer may open another.
    panel->choose(action);
}

// Says yes where there is a default: typed text is accepted and the choice in focus is picked. A
// panel has none and closes with an empty action. clearMessageBoxes, by contrast, backs out.
void RenderedPlatform::dismissMessageBox() {
    if (textEntryShown())
        finishTextEntry(true);  // its OK button
    else if (!boxes_.empty() && boxes_.front().panel)
        closeChoices("");
    else if (choiceShown())
        finishChoice(choiceInFocus());
    else if (!boxes_.empty())
        boxes_.pop_front();
}

void RenderedPlatform::clearMessageBoxes() {
    while (textEntryShown() || choiceShown() || (!boxes_.empty() && boxes_.front().panel)) {
        if (textEntryShown())
            finishTextEntry(false);
        else if (choiceShown())
            finishChoice(std::nullopt);
        else
            closeChoices("");
    }
    boxes_.clear();
    // Forgets a press still held on a removed box, so that its release cannot answer a box opened
    // afterwards.
    boxPointerDown_ = false;
}

const std::vector<std::string>& RenderedPlatform::choices() const {
    static const std::vector<std::string> none;
    return choiceShown() ? boxes_.front().choices : none;
}

std::vector<std::pair<std::string, std::pair<double, double>>> RenderedPlatform::choiceButtons() {
    std::vector<std::pair<std::string, std::pair<double, double>>> out;
    if (!choiceShown()) return out;
    const BoxLayout layout = layoutBox(boxes_.front());
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const BoxLayout::Button& b = layout.buttons[i];
        out.push_back({boxes_.front().choices[i], {b.left + b.width / 2, b.top + b.height / 2}});
    }
    return out;
}

void RenderedPlatform::moveChoice(int step) {
    if (!choiceShown()) return;
    Box& box = boxes_.front();
    const int n = static_cast<int>(box.choices.size());
    // The remainder of a negative number is negative in C++, hence the second + n and % n. With 3
    // choices, focus 0 and step -1: -1 % 3 is -1, plus 3 is 2, the last choice. n is above 0
    // because choiceShown() needs a choice.
    box.focus = static_cast<std::size_t>(((static_cast<int>(box.focus) + step) % n + n) % n);
}

void RenderedPlatform::finishChoice(std::optional<std::size_t> pick) {
    if (!choiceShown()) return;
    Box box = std::move(boxes_.front());
    boxes_.pop_front();
    // An index past the end becomes "none", so the callback can use any index it gets without
    // checking it.
    if (pick && *pick >= box.choices.size()) pick.reset();
    // After the box is gone: the answer may open another.
    if (box.picked) box.picked(pick);
}

// Works in pixels, s turning layout units into them. Example with s = 1 and one point per pixel: a
// prompt of one line and three choices give 150 + 34 + 2 * 56 = 296 high, with button tops at 124,
// 180 and 236 below the panel's top.
RenderedPlatform::BoxLayout RenderedPlatform::layoutBox(const Box& box) {
    const double w = viewportWidth(), h = viewportHeight();
    const double s = referenceScale(w, h);
    BoxLayout out;
    for (const std::string& text : box.lines) {
        // A line break in a text starts a line of its own.
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            const std::string line =
                text.substr(start, end == std::string::npos ? end : end - start);
            for (const std::string& part : wrap(renderer_, line, BOX_TEXT_WIDTH * s))
                out.lines.push_back(part);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // A box without choices still has its OK button, so `buttons - 1` below cannot wrap round.
    const std::size_t buttons = box.choices.empty() ? 1 : box.choices.size();
    // The typing field takes the room of one more line of text.
    const double lines = static_cast<double>(out.lines.size() + (box.entry ? 1 : 0));
    // A button takes a finger on any screen: 44 points at the least.
    const double buttonH = std::max(44 * s, 44 * pixelsPerPoint());
    const double step = std::max(BOX_CHOICE_STEP * s, buttonH + 12 * s);
    // The 150 units in the height already hold one 44-unit button, so only what goes beyond that
    // is added. With s = 1 and 2 pixels per point, buttonH is 88 and step 100; three buttons add
    // 44 + 200.
    const double extra = buttonH - 44 * s + step * static_cast<double>(buttons - 1);
    out.width = std::min(BOX_WIDTH * s, w * 0.95);
    out.height = std::min((150 + BOX_LINE * lines) * s + extra, h * 0.98);
    out.left = (w - out.width) / 2;
    out.top = (h - out.height) / 2;
    for (std::size_t i = 0; i < buttons; ++i) {
        const double bw = box.choices.empty() ? std::max(120 * s, 2 * buttonH) : out.width - 80 * s;
        // Stacked up from the foot: the last button ends 16 * s above the panel's lower edge, and
        // earlier ones sit a step higher each.
        const double top =
            out.top + out.height - buttonH - 16 * s - step * static_cast<double>(buttons - 1 - i);
        out.buttons.push_back({w / 2 - bw / 2, top, bw, buttonH});
    }
    return out;
}

void RenderedPlatform::drawBox(const Box& box) {
    const double w = viewportWidth(), h = viewportHeight();
    if (box.panel) {
        box.panel->draw(renderer_, w, h, pixelsPerPoint());
        return;
    }
    const double s = referenceScale(w, h);
    const BoxLayout layout = layoutBox(box);
    const double left = layout.left, top = layout.top, bw = layout.width, bh = layout.height;
    renderer_.drawRect(0, 0, w, h, BOX_SHADE);
    // A larger rectangle under the panel; the 3 units left showing form its border.
    renderer_.drawRect(left - 3 * s, top - 3 * s, bw + 6 * s, bh + 6 * s, BOX_EDGE);
    renderer_.drawRect(left, top, bw, bh, BOX_PANEL);
    renderer_.drawTextColoured("ui", box.title, w / 2, top + 32 * s, true, BOX_EDGE);
    if (box.entry) {
        // Centred below the last wrapped line, in the extra row layoutBox reserved. With one line
        // of text the field spans 104 to 144 units, and a 44-unit OK button starts at 158.
        const double y = top + (90 + BOX_LINE * static_cast<double>(layout.lines.size())) * s;
        renderer_.drawRect(left + 40 * s, y - 20 * s, bw - 80 * s, 40 * s, TEXT_LIGHT);
        renderer_.drawTextColoured("ui", box.text + "_", w / 2, y, true, TEXT_DARK);
    }
    for (std::size_t i = 0; i < layout.lines.size(); ++i)
        renderer_.drawTextColoured("ui", layout.lines[i], w / 2,
                                   top + (78 + BOX_LINE * static_cast<double>(i)) * s, true,
                                   TEXT_LIGHT);
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const BoxLayout::Button& b = layout.buttons[i];
        // focus is 0 in boxes without choices too; without the first test their OK button would be
        // framed.
        const bool focused = !box.choices.empty() && i == box.focus;
        // The choice in focus is framed, as the focus ring frames a button.
        if (focused)
            renderer_.drawRect(b.left - 4 * s, b.top - 4 * s, b.width + 8 * s, b.height + 8 * s,
                               TEXT_LIGHT);
        renderer_.drawRect(b.left, b.top, b.width, b.height,
                           box.choices.empty() || focused ? BOX_BUTTON : BOX_CHOICE);
        renderer_.drawTextColoured("ui", box.choices.empty() ? "OK" : box.choices[i],
                                   b.left + b.width / 2, b.top + b.height / 2, true, TEXT_DARK);
    }
}

void RenderedPlatform::drawHostLayer(double realSecondsSinceLastFrame) {
    const double w = viewportWidth(), h = viewportHeight();
    const double s = referenceScale(w, h);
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
    // Averages over at least half a second: 30 frames in 0.5 s show as 60, the added 0.5 rounding
    // to the nearest whole. Counting goes on while the display is off, so a figure is ready when
    // it is turned on.
    if (fpsTime_ >= FPS_PERIOD) {
        fpsShown_ = static_cast<int>(fpsFrames_ / fpsTime_ + 0.5);
        fpsTime_ = 0;
        fpsFrames_ = 0;
    }
    if (showFps_)
        renderer_.drawText("ui", "FPS: " + std::to_string(fpsShown_), 10 * s, 20 * s, false);

    if (!hostNotice_.empty()) {
        // On a dark strip, so it reads over any screen.
        const double tw = renderer_.measureText("ui", hostNotice_, 1).width + 24 * s;
        renderer_.drawRect(w / 2 - tw / 2, 0, tw, 36 * s, Color{0, 0, 0, 0.8});
        renderer_.drawTextColoured("ui", hostNotice_, w / 2, 18 * s, true, Color{1, 0.85, 0.4, 1});
    }
    if (toastLeft_ > 0 && !toastText_.empty()) {
        const double tw = renderer_.measureText("ui", toastText_, 1).width + 40 * s;
        // Full strength until the last half second, then a fade: 0.25 s left gives 0.5.
        const double alpha = std::min(1.0, toastLeft_ * 2);
        renderer_.drawRect(w / 2 - tw / 2, h - 110 * s, tw, 48 * s, Color{0, 0, 0, 0.75 * alpha});
        renderer_.drawTextColoured("ui", toastText_, w / 2, h - 86 * s, true,
                                   Color{1, 1, 1, alpha});
    }
    focusRing_.advance(realSecondsSinceLastFrame);
    // Hidden under a box, which marks its own focused button. ring() is dereferenced only after
    // visible() has said yes.
    if (gameInput().focus().visible() && boxes_.empty())
        focusRing_.draw(renderer_, *gameInput().focus().ring(), s);
    // Last, so its shade covers the game, the controls and a toast. Boxes further back are not
    // drawn until they reach the front.
    if (!boxes_.empty()) drawBox(boxes_.front());
}

// --- system ----------------------------------------------------------------------

void RenderedPlatform::messageBox(const std::string& title, const std::string& text) {
    // Joins the back of the queue; a box already up stays in front until it is answered.
    boxes_.push_back(Box{title, {text}});
    log("box " + title + "|" + text);
}

void RenderedPlatform::log(const std::string& line) {
    std::fprintf(stderr, "tillgrove: %s\n", line.c_str());
}

double RenderedPlatform::wallClockSeconds() const {
    using namespace std::chrono;
    // Follows the system's clock, which can be set back, so differences between two readings may
    // be negative.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string RenderedPlatform::sendHostCommand(const std::string& command) {
    return native_.handle(command);
}

// --- native effects --------------------------------------------------------------

void RenderedPlatform::toast(const std::string& text) {
    // There is no queue for toasts: a new one replaces the old and starts its full time again.
    toastText_ = text;
    toastLeft_ = TOAST_SECONDS;
    log(text);
}

void RenderedPlatform::showPanel(const std::string& title, const std::vector<std::string>& lines) {
    boxes_.push_back(Box{title, lines});
}

void RenderedPlatform::showChoices(const std::string& title, const std::vector<PanelLine>& lines,
                                   const std::vector<PanelLine>& buttons,
                                   std::function<void(const std::string&)> chosen) {
    // The box's own lines stay empty, as the panel lays out and draws its text and buttons itself.
    Box box{title, {}};
    box.panel = std::make_shared<ChoicePanel>(title, lines, buttons, std::move(chosen));
    boxes_.push_back(std::move(box));
}

void RenderedPlatform::askChoice(const std::string& title, const std::string& prompt,
                                 const std::vector<std::string>& choices,
                                 std::function<void(std::optional<std::size_t>)> done) {
    // choiceShown() recognises this kind of box by its choices. Without any, it would pass for a
    // plain box and `done` would never be called, so the answer is given at once.
    if (choices.empty()) {
        done(std::nullopt);
        return;
    }
    Box box{title, {prompt}};
    box.choices = choices;
    box.picked = std::move(done);
    boxes_.push_back(std::move(box));
    log("box " + title + "|" + prompt);
}

void RenderedPlatform::askText(const std::string& title, const std::string& prompt,
                               std::size_t maxLength,
                               std::function<void(std::optional<std::string>)> done) {
    Box box{title, {prompt}};
    box.entry = true;
    // typed() compares against this before adding a character; the default of 0 would let none in.
    box.maxLength = maxLength;
    box.done = std::move(done);
    boxes_.push_back(std::move(box));
}

}  // namespace tg
