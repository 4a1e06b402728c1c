/*
 * Runs and draws the overlays that cover a screen: a message with one or two buttons, the sheet
 * shown before a pull, and the options list. Click handlers that end an overlay only store a
 * result; update lets the buttons run first, then clears the result and hands it to the owner as
 * its last act, because the owner may destroy the overlay in that call. Layout is in units about
 * the screen's centre and is turned into pixels when drawn, so panel, text and buttons stay
 * together. The options list also applies each change at once, notes it in the player's record and
 * saves the game.
 */
#include "ui/dialogs.h"

#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "data/player_record.h"
#include "ui/layout.h"
#include "ui/text_wrap.h"

namespace tg {

namespace {

inline constexpr const char* DIALOG_PANEL = "ui/settings_menu_bg_tex.png";
inline constexpr const char* OPTIONS_PANEL = "ui/panel1_tex.png";
inline constexpr double DIALOG_WIDTH = 700;  // layout units
// The panel reaches 40 below the reference 400, so the buttons at 550 (100
// high) stand on it instead of hanging over its edge.
inline constexpr double DIALOG_HEIGHT = 440;      // layout units
// Half of 440 is 220, so with this drop the panel runs from 200 above the screen's centre to 240
// below it. The top edge is where the title's -200 starts from.
inline constexpr double DIALOG_CENTRE_DROP = 20;  // below the screen's centre
// What is behind an overlay is darkened: the plain middle of the blank
// panel's art, spread over the whole screen.
inline constexpr const char* DIM_TEX = "ui/blank.png";
// Only the middle fifth of the art is sampled, both across and down, so no border is stretched
// over the screen.
inline constexpr double DIM_UV_LEFT = 0.4;
inline constexpr double DIM_UV_RIGHT = 0.6;
inline constexpr double DIM_OPACITY = 0.6;
// Overlay buttons wear the menus' button art, so they read as buttons.
inline constexpr const char* BUTTON_TEX = "ui/RaceSelection/RaceSelectionIdle.png";
inline constexpr const char* BUTTON_PRESSED_TEX = "ui/RaceSelection/RaceSelectionPressed.png";
// The options panel holds its heading and six entries inside the screen.
inline constexpr double OPTIONS_PANEL_WIDTH = 600;
inline constexpr double OPTIONS_PANEL_HEIGHT = 700;
// The panel reaches 350 above the centre, which puts the heading 60 below its top edge. The
// entries' figures, unlike this one, are places on the reference layout.
inline constexpr double OPTIONS_HEADING_Y = -290;  // from the screen's centre
inline constexpr double OPTIONS_ENTRY_X = 640;
inline constexpr double OPTIONS_FIRST_Y = 190;
// Must stay above the entry height: 88 against 84 leaves 4 units between neighbours. Six entries
// have their centres from 190 to 190 + 5 * 88 = 630.
inline constexpr double OPTIONS_ENTRY_GAP = 88;
inline constexpr double OPTIONS_ENTRY_WIDTH = 550;
inline constexpr double OPTIONS_ENTRY_HEIGHT = 84;

// The caller's text brings its own separator, as in "Sound: ". Options::show cuts the label at
// that colon to get a focus name, so the colon has to stay.
std::string onOff(const char* what, bool on) {
    return std::string(what) + (on ? "On" : "Off");
}

// An overlay is one group about the screen's centre: `offset` layout units
// from it, in pixels.
Point fromCentre(const Platform& p, double dx, double dy) {
    return placeOnScreen(p, ANCHOR_CENTRE, {ANCHOR_CENTRE.x + dx, ANCHOR_CENTRE.y + dy});
}

// Has to be drawn before the panel, since it darkens everything already on the screen. The size is
// the viewport's own, in pixels, so no layout scale is applied.
void dimBehind(Platform& p) {
    const double w = p.host().viewportWidth(), h = p.host().viewportHeight();
    p.draw().drawQuad(DIM_TEX, w / 2, h / 2, w, h, 0, DIM_OPACITY, DIM_UV_LEFT, DIM_UV_LEFT,
                      DIM_UV_RIGHT, DIM_UV_RIGHT);
}

// Dimmed screen, panel and wrapped title shared by Message and RaceDialog.
void renderPanelAndTitle(Platform& p, const std::string& title) {
    const double s = uiScale(p);
    const Point centre = fromCentre(p, 0, 0);
    const Point panel = fromCentre(p, 0, DIALOG_CENTRE_DROP);
    dimBehind(p);
    p.draw().drawQuad(DIALOG_PANEL, panel.x, panel.y, DIALOG_WIDTH * s, DIALOG_HEIGHT * s, 0);
    // Text wraps at nine tenths of the panel, 630 layout units, scaled to pixels because the text
    // is measured in pixels. The lines then go 60 apart, the first 140 above the centre and the
    // second 80 above it.
    const auto lines = parseStringForMultiLine(p, title, 0.9 * DIALOG_WIDTH * s, "ui", 1.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        p.draw().drawText("ui", lines[i], centre.x,
                          centre.y - 200 * s + static_cast<double>(i + 1) * 60 * s, true);
    }
}

// Measured in "info", drawn in "info2", 30 layout units apart from `top`
// (layout units from the screen's centre).
void renderInfoLines(Platform& p, const std::string& text, double top) {
    const double s = uiScale(p);
    const auto lines = parseStringForMultiLine(p, text, 0.9 * DIALOG_WIDTH * s, "info", 1.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Point at = fromCentre(p, 0, top + static_cast<double>(i + 1) * 30);
        p.draw().drawText("info2", lines[i], at.x, at.y, true);
    }
}

// Every overlay button moves with the overlay.
std::unique_ptr<UIButton> overlayButton(UiContext& ui, double x, double y, double width,
                                        double height, const std::string& label) {
    auto b = makeButtonCentered(ui, x, y, width, height, label, BUTTON_TEX, BUTTON_PRESSED_TEX);
    // The same anchor that fromCentre uses, so buttons and panel shift by the same amount on a
    // screen of another shape.
    b->anchor = ANCHOR_CENTRE;
    return b;
}

// A handler that runs from a button's update must not clear or add to this vector, or the loop
// would go on over freed buttons. The handlers below keep to that: they store a result or change a
// setting and a label.
void updateButtons(std::vector<std::unique_ptr<UIButton>>& buttons, double delta) {
    for (auto& b : buttons) b->update(delta);
}

void renderButtons(const std::vector<std::unique_ptr<UIButton>>& buttons) {
    for (const auto& b : buttons) b->render();
}

// An overlay holds the focus while it is open: keys and a pad visit its
// buttons alone.
std::vector<DrawnControl> placesOf(const std::vector<std::unique_ptr<UIButton>>& buttons) {
    std::vector<DrawnControl> out;
    for (const auto& b : buttons) {
        out.push_back(b->drawnControl());
        out.back().holdsFocus = true;
    }
    return out;
}

}  // namespace

// --- Message -------------------------------------------------------------------------

Message::Message(UiContext& ui, DialogOwner& owner, std::string title_, std::string message_,
                 std::string note_)
    : callbackHandler(owner),
      title(std::move(title_)),
      message(std::move(message_)),
      note(std::move(note_)),
      ui_(ui) {
    // A single wide Back in the middle, until addAction replaces it. The handlers hold a pointer
    // to this dialog, so it has to stay at the same address while its buttons live.
    auto back = overlayButton(ui, 640, 550, 400, 100, "Back");
    back->onClickUp = [this](UIButton&) { result_ = "quit"; };
    buttons.push_back(std::move(back));
}

// Replaces whatever buttons there were, so a second call drops the first action. Back now reports
// backResult in place of "quit". Both results are copied into the handlers, as the references end
// with this call. Not to be called from a button's own handler, which it would destroy.
void Message::addAction(const std::string& label, const std::string& result,
                        const std::string& backResult) {
    // The two buttons as the pre-pull dialog has them.
    buttons.clear();
    // Centres at 500 and 780 lie 140 either side of 640, with 80 units between the two buttons.
    auto back = overlayButton(ui_, 500, 550, 200, 100, "Back");
    back->onClickUp = [this, backResult](UIButton&) { result_ = backResult; };
    buttons.push_back(std::move(back));
    auto action = overlayButton(ui_, 780, 550, 200, 100, label);
    action->onClickUp = [this, result](UIButton&) { result_ = result; };
    buttons.push_back(std::move(action));
}

std::vector<DrawnControl> Message::drawnControls() const {
    return placesOf(buttons);
}

void Message::update(double delta) {
    updateButtons(buttons, delta);
    if (result_) {
        // The owner may drop this dialog in the callback: nothing after it.
        const std::string result = *result_;
        // Cleared before the call, so a dialog that the owner keeps open doesn't report the same
        // click again. The local copy stays valid even if the owner destroys the dialog.
        result_.reset();
        callbackHandler.MessageMenuCallback(result);
    }
}

void Message::render() const {
    Platform& p = ui_.platform;
    renderPanelAndTitle(p, title);
    // Message lines start at -100 and go down by 30, while the note starts at 30. Four message
    // lines, the last at -10, keep the full spacing above the note; a fifth would come within 10
    // of it.
    renderInfoLines(p, message, -130);
    renderInfoLines(p, note, 0);
    renderButtons(buttons);
}

// --- RaceDialog ----------------------------------------------------------------------

RaceDialog::RaceDialog(UiContext& ui, DialogOwner& owner, std::string title_, double cost_,
                       double payout_, std::optional<double> besttime_,
                       std::optional<std::string> bestvehicle_, std::string hint_)
    : callbackHandler(owner),
      title(std::move(title_)),
      cost(cost_),
      payout(payout_),
      besttime(besttime_),
      bestvehicle(std::move(bestvehicle_)),
      hint(std::move(hint_)),
      ui_(ui) {
    // Results go to the same callback that Message uses, so the owner tells the outcomes apart by
    // the string alone: "quit" or "pull".
    auto back = overlayButton(ui, 500, 550, 200, 100, "Back");
    back->onClickUp = [this](UIButton&) { result_ = "quit"; };
    buttons.push_back(std::move(back));
    auto pull = overlayButton(ui, 780, 550, 200, 100, "Pull");
    pull->onClickUp = [this](UIButton&) { result_ = "pull"; };
    buttons.push_back(std::move(pull));
}

std::vector<DrawnControl> RaceDialog::drawnControls() const {
    return placesOf(buttons);
}

std::string RaceDialog::costLine() const {
    return "Cost: " + formatNumber(cost);
}

std::string RaceDialog::payoutLine() const {
    return "Payout: " + formatNumber(payout);
}

// Despite its name, besttime holds a distance and is shown in feet. Without a value, only the
// label is shown.
std::string RaceDialog::bestPullLine() const {
    std::string line = "Best Pull: ";
    if (besttime) line += formatFeet(*besttime);
    return line;
}

std::string RaceDialog::bestVehicleLine() const {
    return "Best Vehicle: " + bestvehicle.value_or("");
}

// The same order as Message::update: the buttons first, the result cleared next, and the owner's
// callback last with no use of members after it.
void RaceDialog::update(double delta) {
    updateButtons(buttons, delta);
    if (result_) {
        const std::string result = *result_;
        result_.reset();
        callbackHandler.MessageMenuCallback(result);
    }
}

void RaceDialog::render() const {
    Platform& p = ui_.platform;
    renderPanelAndTitle(p, title);
    const std::string lines[] = {costLine(), payoutLine(), bestPullLine(), bestVehicleLine()};
    // The hint and the day's track under the four, smaller; the four close
    // up to leave them room above the buttons.
    std::vector<std::string> notes;
    // Empty notes are left out before the spacing is chosen, so a track line without a hint moves
    // up into the first place.
    for (const std::string* note : {&hint, &trackLine})
        if (!note->empty()) notes.push_back(*note);
    // Without notes the four lines stand at -50, 0, 50 and 100. With one they run from -62 to 64
    // and the note is at -62 + 168 - 4 = 102; with two they run from -74 to 34 and the notes are
    // at 66 and 96.
    const double gap = notes.empty() ? 50 : (notes.size() == 1 ? 42 : 36);
    const double first = notes.empty() ? -50 : (notes.size() == 1 ? -62 : -74);
    for (int i = 0; i < 4; ++i) {
        const Point at = fromCentre(p, 0, first + gap * i);
        p.draw().drawText("ui", lines[i], at.x, at.y, true);
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Point at = fromCentre(p, 0, first + gap * 4 - 4 + 30 * static_cast<double>(i));
        p.draw().drawText("info2", notes[i], at.x, at.y, true);
    }
    renderButtons(buttons);
}

// --- Options -------------------------------------------------------------------------

Options::Options(GameContext& ctx, DialogOwner& owner) : callbackHandler(owner), ctx_(ctx) {}

// Needed before the overlay is first drawn, since the constructor makes no buttons. Entries are
// rebuilt from the present flags, so the labels are right each time it opens.
void Options::show() {
    buttons.clear();
    // The member pointer lets one helper build all four toggles. Each handler passes on its own
    // button, so the toggle can rewrite the label it was clicked on.
    auto entry = [this](int row, const std::string& label, void (Options::*action)(UIButton&)) {
        auto b = overlayButton(ctx_, OPTIONS_ENTRY_X, OPTIONS_FIRST_Y + row * OPTIONS_ENTRY_GAP,
                               OPTIONS_ENTRY_WIDTH, OPTIONS_ENTRY_HEIGHT, label);
        // Known to the focus by what it sets, not by its label: a toggle
        // keeps the ring.
        b->focusName = label.substr(0, label.find(':'));
        b->isModal = true;
        b->onClickUp = [this, action](UIButton& button) { (this->*action)(button); };
        buttons.push_back(std::move(b));
    };
    entry(0, onOff("Sound: ", soundEnabled), &Options::toggleSound);
    entry(1, onOff("Music: ", musicEnabled), &Options::toggleMusic);
    entry(2, onOff("FPS: ", showFPS), &Options::toggleFPS);
    entry(3, onOff("Swap Controls: ", ctx_.settings.flippedGauges), &Options::toggleSwap);
    // The last two entries end the overlay instead of switching a flag, so they are built by hand
    // on rows 4 and 5.
    auto logout = overlayButton(ctx_, OPTIONS_ENTRY_X, OPTIONS_FIRST_Y + 4 * OPTIONS_ENTRY_GAP,
                                OPTIONS_ENTRY_WIDTH, OPTIONS_ENTRY_HEIGHT, "Logout Facebook");
    logout->isModal = true;
    // Nothing is logged out here: the overlay closes and leaves the work to the owner, which
    // receives "logout".
    logout->onClickUp = [this](UIButton&) { close("logout"); };
    buttons.push_back(std::move(logout));
    auto back = overlayButton(ctx_, OPTIONS_ENTRY_X, OPTIONS_FIRST_Y + 5 * OPTIONS_ENTRY_GAP,
                              OPTIONS_ENTRY_WIDTH, OPTIONS_ENTRY_HEIGHT, "Back");
    back->isModal = true;
    back->onClickUp = [this](UIButton&) { close("quit"); };
    buttons.push_back(std::move(back));
    // Stays set until close clears it. An overlay dropped without going through close would leave
    // it set.
    ctx_.settings.modalUp = true;
}

// The label is changed in place; calling show again would destroy the button whose handler is
// still running. The record gets the new flag before the save, and the other toggles keep the same
// order.
void Options::toggleSound(UIButton& b) {
    soundEnabled = !soundEnabled;
    ctx_.platform.audio().setSoundEffectsEnabled(soundEnabled);
    ctx_.controller.soundEnabled(soundEnabled);
    ctx_.record.setFlag("soundEnabled", soundEnabled);
    b.label = onOff("Sound: ", soundEnabled);
    saveGame(ctx_);
}

void Options::toggleMusic(UIButton& b) {
    musicEnabled = !musicEnabled;
    ctx_.controller.musicEnabled(musicEnabled);
    ctx_.record.setFlag("musicEnabled", musicEnabled);
    b.label = onOff("Music: ", musicEnabled);
    saveGame(ctx_);
}

void Options::toggleFPS(UIButton& b) {
    showFPS = !showFPS;
    ctx_.platform.host().setFrameRateDisplay(showFPS);
    ctx_.record.setFlag("showFPS", showFPS);
    b.label = onOff("FPS: ", showFPS);
    saveGame(ctx_);
}

// This flag has no copy in Options: the shared settings hold it, so the change is there for other
// readers at once.
void Options::toggleSwap(UIButton& b) {
    ctx_.settings.flippedGauges = !ctx_.settings.flippedGauges;
    ctx_.record.setFlag("flippedGauges", ctx_.settings.flippedGauges);
    b.label = onOff("Swap Controls: ", ctx_.settings.flippedGauges);
    saveGame(ctx_);
}

void Options::close(const std::string& result) {
    ctx_.settings.modalUp = false;
    saveGame(ctx_);
    // Reported after the entries are updated, so the owner may drop us.
    result_ = result;
}

void Options::update(double delta) {
    // The back key skips the buttons for this update, so a click at the same moment cannot replace
    // "quit" with another result. close has stored the result by then, and it is reported below in
    // the same update.
    if (ctx_.platform.input().lastSpecialKey() == SPECIAL_KEY_BACK) {
        close("quit");
    } else {
        updateButtons(buttons, delta);
    }
    if (result_) {
        const std::string result = *result_;
        result_.reset();
        // Last statement for the same reason as in Message::update: the owner may destroy this
        // overlay here.
        callbackHandler.optionsMenuCallback(result);
    }
}

void Options::render() const {
    Platform& p = ctx_.platform;
    const double s = uiScale(p);
    const Point centre = fromCentre(p, 0, 0);
    // Back to front: the dimming, the panel, the heading, then the buttons, each covering what
    // came before.
    dimBehind(p);
    p.draw().drawQuad(OPTIONS_PANEL, centre.x, centre.y, OPTIONS_PANEL_WIDTH * s,
                      OPTIONS_PANEL_HEIGHT * s, 0);
    const Point heading = fromCentre(p, 0, OPTIONS_HEADING_Y);
    p.draw().drawText("ui", "Options", heading.x, heading.y, true);
    renderButtons(buttons);
}

std::vector<DrawnControl> Options::drawnControls() const {
    return placesOf(buttons);
}

}  // namespace tg
