/*
 * Drives the message, race and options dialogs on a headless platform and checks what they draw,
 * what they tell their owner and what they save. A drawing test calls beginFrame and render, then
 * looks through the recorded quads and texts; an input test sets the pointer or the back key and
 * calls update. The owner records the dialogs' answers, while the options also act on the shared
 * ctx, whose modalUp tells the screen that an overlay is open. Layout numbers are for a 1280x768
 * screen, centred on 640, 384, except where a test sets other shapes.
 */
#include "ui/dialogs.h"

#include <cmath>
#include <functional>

#include "data/player_record.h"
#include "ui_fixture.h"

namespace tg {
namespace {

class DialogTest : public UiTest {
protected:
    // A full tap at a layout point (1280x768: layout units are pixels).
    template <typename Dialog>
    void tap(Dialog& d, double x, double y) {
        // The pointer first arrives released, so the press that follows is a change of state on
        // the target itself. Each state needs its own update, or the dialog would miss the press
        // between the two releases.
        pointer(false, x, y);
        d.update(0);
        pointer(true, x, y);
        d.update(0);
        pointer(false, x, y);
        d.update(0);
    }

    // The pointers borrow from the platform's own list of drawn texts, in drawing order, so use
    // them before the next frame is drawn.
    std::vector<const HeadlessPlatform::DrawnText*> textsIn(const std::string& font) const {
        std::vector<const HeadlessPlatform::DrawnText*> out;
        for (const auto& t : platform.texts())
            if (t.fontTag == font) out.push_back(&t);
        return out;
    }

    // The record as the next start would read it from the save file.
    PlayerRecord savedRecord() {
        // A second platform on the same storage sees only what was really written, not the record
        // the running dialogs hold in memory.
        HeadlessPlatform reader(storage.path());
        PlayerRecord r;
        r.load(reader);
        return r;
    }

    RecordingOwner owner;
};

TEST_F(DialogTest, MessageLayoutAndEmptyNote) {
    const std::string longText =
        "You need a tractor of this class and enough fuel in its tank before you can enter "
        "this pull, so visit the shop and the service bay first.";
    Message m(ctx, owner, "Notice", longText, "");
    platform.beginFrame();
    m.render();
    const auto* panel = platform.findQuad("ui/settings_menu_bg_tex.png");
    ASSERT_NE(panel, nullptr);
    EXPECT_DOUBLE_EQ(panel->width, 700);
    // 40 more than the reference 400, downwards, so the Back button stands on it.
    EXPECT_DOUBLE_EQ(panel->height, 440);
    // The centre moves down by half the extra height, which leaves the top edge where a 400 high
    // panel has it: 404 - 220 = 184 = 384 - 200.
    EXPECT_DOUBLE_EQ(panel->cy, 384 + 20);
    const auto* title = platform.findText("Notice");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->y, 384 - 200 + 60);
    EXPECT_TRUE(title->centred);

    const auto lines = textsIn("info2");
    // At 12 pixels a character, 630 pixels hold 52 characters, and the text is longer than two
    // such lines.
    ASSERT_GE(lines.size(), 3u);  // 139 characters of 12 pixels, 630 to a line
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line stands at 284 and each further one 30 lower.
        EXPECT_DOUBLE_EQ(lines[i]->y, 384 - 130 + 30.0 * static_cast<double>(i + 1));
        EXPECT_DOUBLE_EQ(lines[i]->x, 640);
        joined += lines[i]->text;
    }
    // The lines are joined with nothing between them, so wrapping must keep the space at each
    // break as well as every word.
    EXPECT_EQ(joined, longText);
    // The Back button's label and nothing in the note's rows.
    EXPECT_NE(platform.findText("Back"), nullptr);
    // A note would be drawn at 414, inside this band; an empty one must not leave even a blank
    // text there.
    for (const auto& t : platform.texts()) EXPECT_FALSE(t.y > 384 && t.y < 500) << t.text;
}

TEST_F(DialogTest, MessageNoteAndBack) {
    Message m(ctx, owner, "Locked", "Win the previous pull first.", "Goal: 200 feet");
    platform.beginFrame();
    m.render();
    const auto* note = platform.findText("Goal: 200 feet");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->fontTag, "info2");
    EXPECT_DOUBLE_EQ(note->y, 384 + 30);

    tap(m, 100, 100);  // outside the button
    EXPECT_TRUE(owner.messages.empty());
    tap(m, 640, 550);
    // The whole list is compared, so the tap on Back must have answered exactly once.
    EXPECT_EQ(owner.messages, std::vector<std::string>{"quit"});
}

TEST_F(DialogTest, RaceDialogLines) {
    struct Case {
        std::optional<double> best;
        std::optional<std::string> vehicle;
        const char* pull;
        const char* veh;
    };
    // A missing record leaves the caption with nothing after it. Distances show one decimal: 7.0 /
    // 3 is 2.333 and reads 2.3.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Best Pull: ", "Best Vehicle: "},
        {212.5, std::string("Big Yeller"), "Best Pull: 212.5 ft", "Best Vehicle: Big Yeller"},
        {7.0 / 3, std::string("Jane Deere"), "Best Pull: 2.3 ft", "Best Vehicle: Jane Deere"},
    };
    for (const Case& c : cases) {
        RaceDialog d(ctx, owner, "County Fair", 150, 2.5, c.best, c.vehicle);
        platform.beginFrame();
        d.render();
        struct Line {
            std::string text;
            double y;
        };
        const Line lines[] = {
            {"Cost: 150", 384 - 50}, {"Payout: 2.5", 384}, {c.pull, 384 + 50}, {c.veh, 384 + 100}};
        for (const Line& l : lines) {
            const auto* t = platform.findText(l.text);
            ASSERT_NE(t, nullptr) << l.text;
            EXPECT_DOUBLE_EQ(t->y, l.y) << l.text;
            EXPECT_EQ(t->fontTag, "ui");
        }
        EXPECT_NE(platform.findText("County Fair"), nullptr);
    }
}

TEST_F(DialogTest, RaceDialogButtons) {
    RaceDialog d(ctx, owner, "Pull", 10, 20, std::nullopt, std::nullopt);
    // The left button gives up and the right one starts the pull; the list also checks that the
    // answers arrive in the order of the taps.
    tap(d, 500, 550);
    tap(d, 780, 550);
    EXPECT_EQ(owner.messages, (std::vector<std::string>{"quit", "pull"}));
}

// The callback runs inside the dialog's own update, so after calling its owner the dialog must not
// touch its members again: they may already be destroyed.
TEST_F(DialogTest, OwnerMayDropTheDialogInItsCallback) {
    struct Dropper : DialogOwner {
        std::unique_ptr<RaceDialog> dialog;
        std::string heard;
        void MessageMenuCallback(const std::string& m) override {
            // Copied before the reset, because m may refer to a string that dies with the dialog.
            heard = m;
            dialog.reset();
        }
    } dropper;
    dropper.dialog =
        std::make_unique<RaceDialog>(ctx, dropper, "T", 1, 2, std::nullopt, std::nullopt);
    pointer(false, 780, 550);
    dropper.dialog->update(0);
    pointer(true, 780, 550);
    dropper.dialog->update(0);
    pointer(false, 780, 550);
    dropper.dialog->update(0);
    EXPECT_EQ(dropper.heard, "pull");
    EXPECT_EQ(dropper.dialog, nullptr);
}

// On every shape, an open overlay darkens the whole screen behind it, and its
// captions and buttons (drawn with the buttons' art) lie inside its panel.
TEST_F(DialogTest, OverlaysDimTheScreenAndKeepEverythingInsideTheirPanel) {
    struct Shape {
        int width, height;
    };
    // The layout's own shape, a wider one and two narrower ones: the width is about 1.67, 2.16 and
    // 1.33 times the height.
    const Shape shapes[] = {{1280, 768}, {1688, 780}, {2732, 2048}, {1024, 768}};
    const std::string longTitle = "The County Fair Super Farm Invitational Championship Pull";
    for (const Shape& shape : shapes) {
        platform.setViewport(shape.width, shape.height);
        // The overlays are built after setViewport and anew for each shape, so anything they place
        // on construction already uses this size.
        Message message(ctx, owner, longTitle,
                        "Win the pull before this one to enter; its goal is 200 feet.",
                        "Goal: 200 feet");
        RaceDialog race(ctx, owner, longTitle, 150, 300, 212.5, std::string("Big Yeller"));
        Options options(ctx, owner);
        options.show();
        struct Overlay {
            const char* what;
            const char* panel;
            std::function<void()> render;
            std::function<std::vector<DrawnControl>()> buttons;
        };
        // The three dialogs are of different types, so each is wrapped in functions that let one
        // loop draw it and ask for its buttons. The lambdas hold references and must not outlive
        // this pass of the shape loop.
        const Overlay overlays[] = {
            {"Message", "ui/settings_menu_bg_tex.png", [&] { message.render(); },
             [&] { return message.drawnControls(); }},
            {"RaceDialog", "ui/settings_menu_bg_tex.png", [&] { race.render(); },
             [&] { return race.drawnControls(); }},
            {"Options", "ui/panel1_tex.png", [&] { options.render(); },
             [&] { return options.drawnControls(); }},
        };
        for (const Overlay& o : overlays) {
            SCOPED_TRACE(std::string(o.what) + " at " + std::to_string(shape.width) + "x" +
                         std::to_string(shape.height));
            platform.beginFrame();
            o.render();
            const auto& quads = platform.quads();
            // Fatal, because front() below needs at least one quad.
            ASSERT_FALSE(quads.empty());
            // The first thing drawn darkens the whole screen, see-through.
            const HeadlessPlatform::DrawnQuad& dim = quads.front();
            EXPECT_DOUBLE_EQ(dim.width, shape.width);
            EXPECT_DOUBLE_EQ(dim.height, shape.height);
            EXPECT_DOUBLE_EQ(dim.cx, shape.width / 2.0);
            EXPECT_DOUBLE_EQ(dim.cy, shape.height / 2.0);
            EXPECT_GT(dim.opacity, 0.3);
            EXPECT_LT(dim.opacity, 1.0);

            const auto* panel = platform.findQuad(o.panel);
            ASSERT_NE(panel, nullptr);
            const Rect box{panel->cx - panel->width / 2, panel->cy - panel->height / 2,
                           panel->cx + panel->width / 2, panel->cy + panel->height / 2};
            // Touching the panel's edge still counts as inside.
            auto inside = [&](const Rect& r) {
                return r.left >= box.left && r.right <= box.right && r.top >= box.top &&
                       r.bottom <= box.bottom;
            };
            for (const auto& t : platform.texts()) {
                // A centred text's x is its middle, otherwise its left edge; y is the middle in
                // both cases. A centred text 100 wide at x 640 therefore spans 590 to 690.
                const Size size = platform.measureText(t.fontTag, t.text);
                const double left = t.centred ? t.x - size.width / 2 : t.x;
                EXPECT_TRUE(
                    inside({left, t.y - size.height / 2, left + size.width, t.y + size.height / 2}))
                    << "\"" << t.text << "\" leaves the panel";
            }
            const std::vector<DrawnControl> buttons = o.buttons();
            ASSERT_FALSE(buttons.empty());
            for (const DrawnControl& b : buttons) {
                EXPECT_TRUE(inside({b.left, b.top, b.right, b.bottom})) << b.name;
                // Each button wears the buttons' art under its label.
                bool plate = false;
                // The art belongs to a button when it has the same horizontal centre and the same
                // width; the small tolerance only absorbs rounding.
                for (const auto& q : quads)
                    plate = plate || (q.texture == "ui/RaceSelection/RaceSelectionIdle.png" &&
                                      std::abs(q.cx - (b.left + b.right) / 2) < 1e-9 &&
                                      std::abs(q.width - (b.right - b.left)) < 1e-9);
                EXPECT_TRUE(plate) << b.name << " is bare text";
            }
        }
    }
}

class OptionsTest : public DialogTest {
protected:
    // The middle of an entry's row: 190 for the first, 630 for the sixth. The button's top edge is
    // 42 above it.
    static constexpr double entryY(int row) { return 190 + 88 * row; }

    std::string label(int row) const { return options.buttons[row]->label; }

    Options options{ctx, owner};
};

TEST_F(OptionsTest, ShowBuildsEntriesAndOpensOverlay) {
    // Both switches are set before show, which writes the labels from them; the two start off
    // otherwise, so the On labels prove they were read.
    options.showFPS = true;
    ctx.settings.flippedGauges = true;
    options.show();
    EXPECT_TRUE(ctx.settings.modalUp);
    ASSERT_EQ(options.buttons.size(), 6u);
    const char* want[] = {"Sound: On",         "Music: On",       "FPS: On",
                          "Swap Controls: On", "Logout Facebook", "Back"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(label(i), want[i]);
        EXPECT_TRUE(options.buttons[i]->isModal);
        EXPECT_DOUBLE_EQ(options.buttons[i]->x, 640 - 275);
        EXPECT_DOUBLE_EQ(options.buttons[i]->y, entryY(i) - 42);
    }
    platform.beginFrame();
    options.render();
    const auto* panel = platform.findQuad("ui/panel1_tex.png");
    ASSERT_NE(panel, nullptr);
    // The panel holds the heading and every entry and stays on the screen.
    EXPECT_DOUBLE_EQ(panel->cy, 384);
    // Centred on 384, the panel runs from 34 to 734. The heading at 94 with 24 above it reaches
    // 70, and the last entry ends at 672.
    EXPECT_DOUBLE_EQ(panel->height, 700);
    EXPECT_LT(panel->cy - panel->height / 2, 384 - 290 - 24);
    EXPECT_GT(panel->cy + panel->height / 2, entryY(5) + 42);
    EXPECT_GE(panel->cy - panel->height / 2, 0);
    EXPECT_LE(panel->cy + panel->height / 2, 768);
    const auto* heading = platform.findText("Options");
    ASSERT_NE(heading, nullptr);
    EXPECT_DOUBLE_EQ(heading->y, 384 - 290);
    EXPECT_NE(platform.findText("Swap Controls: On"), nullptr);
}

TEST_F(OptionsTest, EachToggleTakesEffectAndIsSavedAtOnce) {
    options.show();
    struct Toggle {
        int row;
        const char* key;
        // The label after the first tap, whichever way that goes: the last two switches start off,
        // so theirs reads On.
        const char* offLabel;
        std::function<bool()> effect;  // the setting as the ctx now uses it
    };
    const Toggle toggles[] = {
        {0, "soundEnabled", "Sound: Off", [this] { return platform.soundEffectsEnabled(); }},
        {1, "musicEnabled", "Music: Off", [this] { return controller.music; }},
        {2, "showFPS", "FPS: On", [this] { return platform.frameRateDisplay(); }},
        {3, "flippedGauges", "Swap Controls: On", [this] { return ctx.settings.flippedGauges; }},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.key);
        const bool before = t.effect();
        const int saves = countEvents("save");
        tap(options, 640, entryY(t.row));
        EXPECT_EQ(t.effect(), !before);
        EXPECT_EQ(label(t.row), t.offLabel);
        EXPECT_EQ(countEvents("save"), saves + 1);
        // The second argument is the opposite of the value expected, so a key absent from the save
        // cannot pass by way of a fallback.
        EXPECT_EQ(savedRecord().flag(t.key, before), !before);
        tap(options, 640, entryY(t.row));
        EXPECT_EQ(t.effect(), before);
        EXPECT_EQ(savedRecord().flag(t.key, !before), before);
    }
    // Switches neither answer the owner nor close the overlay.
    EXPECT_TRUE(owner.options.empty());
    EXPECT_TRUE(ctx.settings.modalUp);
}

// The controller's music rule decides what the sound switch does to the
// music (tests/shell).
TEST_F(OptionsTest, TheSoundSwitchTellsTheController) {
    options.show();
    tap(options, 640, entryY(0));
    tap(options, 640, entryY(0));
    // Two taps, off and then on again: the controller must hear of both, with the new state each
    // time.
    EXPECT_EQ(controller.soundSwitches, (std::vector<bool>{false, true}));
}

TEST_F(OptionsTest, BackLogoutAndBackKey) {
    options.show();
    tap(options, 640, entryY(4));
    EXPECT_EQ(owner.options, std::vector<std::string>{"logout"});
    EXPECT_FALSE(ctx.settings.modalUp);

    options.show();
    const int saves = countEvents("save");
    tap(options, 640, entryY(5));
    EXPECT_EQ(owner.options.back(), "quit");
    EXPECT_FALSE(ctx.settings.modalUp);
    // Leaving by Back saves exactly once, even though no switch was changed.
    EXPECT_EQ(countEvents("save"), saves + 1);

    options.show();
    platform.setSpecialKey(SPECIAL_KEY_BACK);
    options.update(0);
    platform.endFrame();
    // One answer for each of the three closings, so the back key must not report twice.
    EXPECT_EQ(owner.options.size(), 3u);
    EXPECT_EQ(owner.options.back(), "quit");
    EXPECT_FALSE(ctx.settings.modalUp);
}

TEST_F(OptionsTest, ScreenButtonsWorkAgainAfterClosing) {
    auto menuButton = makeButtonCentered(ctx, 300, 300, 100, 100, "Race");
    int clicks = 0;
    menuButton->onClickUp = [&](UIButton&) { ++clicks; };
    options.show();
    // The screen that owns both tells its buttons whether the overlay is up.
    auto screenUpdate = [&] {
        // Copied after the overlay's update, so the button sees the state the overlay has just
        // left. While it is set, the button must ignore the pointer.
        menuButton->modalUp = ctx.settings.modalUp;
        menuButton->update(0);
    };
    auto both = [&](bool down, double x, double y) {
        pointer(down, x, y);
        options.update(0);
        screenUpdate();
    };
    // This point lies left of the entries, which begin at 365, so the press could only reach the
    // menu button beneath.
    both(true, 300, 300);
    both(false, 300, 300);
    EXPECT_EQ(clicks, 0);
    platform.setSpecialKey(SPECIAL_KEY_BACK);
    options.update(0);
    platform.endFrame();
    pointer(true, 300, 300);
    screenUpdate();
    pointer(false, 300, 300);
    screenUpdate();
    // Exactly one: the press made under the overlay must not be counted later, and a full press
    // and release after closing must work.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tg
