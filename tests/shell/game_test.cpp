/*
 * Runs a whole game against a platform that records what it is asked to do, then checks the
 * balance, the save file read back from disk, the platform's event list and the calls that reach
 * the screens. The usual order is writeSave to lay down a record, boot to make the game, init to
 * read the record and settle the gift time, and reset to apply the stored settings and show the
 * main menu; start brings a test to that menu in one call. Tests that look at screen calls put in
 * recording screens first. Many checks compare the event list as a whole, so an extra save, log
 * line or host command fails them as surely as a missing one.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/file_store.h"
#include "data/player_record.h"
#include "screens/navigation_row.h"
#include "support/recording_screens.h"

namespace tg {
namespace {

// Matched against the text the game shows, so the two spaces after the first sentence count. If
// the game's wording changes and this does not, checks for a count of 0 would still pass; the
// check for a count of 1 in GiftOfFivePointsOnTheFirstMenuShowingOnly is what keeps them
// meaningful.
const char* const GIFT_TEXT = "5 points have been added to your account.  Thanks for playing!";

// With no save on disk the hour starts counting at this first start: init stores the present time
// as the gift time and saves at once, so no gift can be due yet.
TEST_F(GameTest, FirstStartSavesTheGiftTimeAndGrantsNothing) {
    boot();
    game->init();
    EXPECT_FALSE(game->settings.pointGiftAvailable);
    EXPECT_EQ(game->record.root.get("lastGiftTime").asNumber(-1), TEST_CLOCK);
    // The order is part of the check: the new record is saved before the host gets its first
    // command.
    EXPECT_EQ(platform.events(), (std::vector<std::string>{"save", "host initBW"}));
    EXPECT_EQ(platform.shadowType(), 0);
    EXPECT_EQ(game->currentModule(), nullptr);  // nothing shown before the first reset

    auto text = readWholeFile(storage.file("savegame.data"));
    ASSERT_TRUE(text);
    auto parsed = parseSaveText(*text);
    ASSERT_TRUE(parsed);
    // The whole record is compared, so a key that init adds or changes besides the gift time fails
    // here.
    Value expected = PlayerRecord::defaultRecord();
    expected.set("lastGiftTime", TEST_CLOCK);
    EXPECT_EQ(parsed->record, expected);

    // The default balance of 600 comes through the first menu showing unchanged, with no gift box.
    game->reset();
    EXPECT_EQ(game->record.money(), 600);
    EXPECT_TRUE(platform.messageBoxes().empty());
}

// The test for the hour is strict: at 3600 seconds nothing is due, at 3601 the gift is. A gift
// time 5000 seconds ahead of the clock also gives nothing and is left as it is.
TEST_F(GameTest, HourlyGiftIsDueOnlyAfterMoreThanAnHour) {
    struct Case {
        double secondsSinceGift;
        bool gift;
    };
    for (const Case& c : {Case{3600, false}, Case{3601, true}, Case{0, false}, Case{-5000, false},
                          Case{86400, true}}) {
        SCOPED_TRACE(c.secondsSinceGift);
        writeSave(
            [&](PlayerRecord& r) { r.root.set("lastGiftTime", TEST_CLOCK - c.secondsSinceGift); });
        // Drops what earlier rounds recorded, so that the count of saves below belongs to this
        // start alone.
        platform.clearEvents();
        boot();
        game->init();
        EXPECT_EQ(game->settings.pointGiftAvailable, c.gift);
        EXPECT_EQ(countEvents("save"), 0);  // the time is known: init does not save
    }
}

// The limit is one day ahead of the clock: 86400 seconds is still taken as it stands, 86401 is a
// fault. On a fault init puts the present time in the record, saves once and logs why; otherwise
// it does none of these. No gift is due in either case at this start.
TEST_F(GameTest, AGiftTimeMoreThanADayAheadIsAClockFaultAndIsReset) {
    // Left by a start whose clock was wrong: years ahead (2096), or far past
    // any date (a clock of 1e300 seconds).
    struct Case {
        double lastGift;
        bool fault;
    };
    for (const Case& c : {Case{TEST_CLOCK + 86400, false}, Case{TEST_CLOCK + 86401, true},
                          Case{3999999999, true}, Case{1e300, true}}) {
        SCOPED_TRACE(c.lastGift);
        writeSave([&](PlayerRecord& r) { r.root.set("lastGiftTime", c.lastGift); });
        platform.clearEvents();
        boot();
        game->init();
        EXPECT_FALSE(game->settings.pointGiftAvailable);
        EXPECT_EQ(countEvents("save"), c.fault ? 1 : 0);
        EXPECT_EQ(game->record.root.get("lastGiftTime").asNumber(),
                  c.fault ? TEST_CLOCK : c.lastGift);
        bool said = false;
        for (const std::string& line : platform.logLines())
            said = said ||
                   line.find("a clock fault; the hour is counted from now") != std::string::npos;
        EXPECT_EQ(said, c.fault);
        if (!c.fault) continue;
        // The gift comes again an hour later, not in years.
        EXPECT_EQ(parseSaveText(*readWholeFile(storage.file("savegame.data")))
                      ->record.get("lastGiftTime")
                      .asNumber(),
                  TEST_CLOCK);
        // The faulty time was replaced by TEST_CLOCK, so a second start 3601 seconds later is just
        // past the hour.
        platform.setClock(TEST_CLOCK + 3601);
        boot();
        game->init();
        EXPECT_TRUE(game->settings.pointGiftAvailable);
        // The next round again measures its gift time and its expected result from TEST_CLOCK, so
        // the clock must go back.
        platform.setClock(TEST_CLOCK);
    }
}

TEST_F(GameTest, TheBalanceStopsWhereASaveKeepsItExactly) {
    // 14 significant digits: 99999999999999 reads back as it was; 1e14 + 1
    // would come back as 1e14.
    writeSave([](PlayerRecord& r) {
        // One second past the hour, so that the start below grants the gift as well: MAX_MONEY -
        // 10 becomes MAX_MONEY - 5, and the award of 5 then lands exactly on the limit, which is
        // still allowed.
        r.root.set("lastGiftTime", TEST_CLOCK - 3601);
        r.setMoney(MAX_MONEY - 10);
    });
    start();
    // The hourly gift fits: 5 points to MAX_MONEY - 5.
    EXPECT_EQ(game->record.money(), MAX_MONEY - 5);
    game->callback("awardPoints 5");
    EXPECT_EQ(game->record.money(), MAX_MONEY);
    EXPECT_EQ(parseSaveText(*readWholeFile(storage.file("savegame.data")))
                  ->record.get("Money")
                  .asNumber(),
              MAX_MONEY);
    EXPECT_EQ(countEvents("host vpointsAdded 5"), 1);

    // Past it, an award is refused whole: nothing added, nothing acknowledged.
    for (const char* award : {"awardPoints 1", "awardPoints 0.5", "awardPoints 1e15"}) {
        SCOPED_TRACE(award);
        platform.clearEvents();
        game->callback(award);
        EXPECT_EQ(game->record.money(), MAX_MONEY);
        // The refusal's log line is the only event: no save, no host command and no box. Even 0.5
        // is refused, since the balance already stands at the limit and an award is not cut down
        // to fit.
        ASSERT_EQ(platform.events().size(), 1u);
        EXPECT_EQ(platform.events()[0].rfind("log awardPoints refused: ", 0), 0u);
        EXPECT_NE(platform.events()[0].find("the most a save keeps exactly"), std::string::npos);
    }
    // The next hourly gift is not added either, and no box says it was.
    writeSave([](PlayerRecord& r) {
        r.root.set("lastGiftTime", TEST_CLOCK - 3601);
        // Only 1 point of room is left, so the gift of 5 would end 4 above the limit; it is left
        // out whole.
        r.setMoney(MAX_MONEY - 1);
    });
    // Needed because the first start of this test granted a gift, whose box must not be counted
    // below.
    platform.clearEvents();
    start();
    EXPECT_EQ(game->record.money(), MAX_MONEY - 1);
    EXPECT_EQ(countEvents(std::string("box Gift|") + GIFT_TEXT), 0);
}

// init only marks the gift as available; the points are added when the main menu is shown, and the
// mark is then cleared, so later showings in the same run find nothing to give.
TEST_F(GameTest, GiftOfFivePointsOnTheFirstMenuShowingOnly) {
    writeSave([](PlayerRecord& r) { r.root.set("lastGiftTime", TEST_CLOCK - 3601); });
    platform.setClock(TEST_CLOCK + 0.75);  // the gift time is whole seconds
    start();
    EXPECT_EQ(game->record.money(), 605);
    EXPECT_EQ(countEvents(std::string("box Gift|") + GIFT_TEXT), 1);
    EXPECT_FALSE(game->settings.pointGiftAvailable);

    // Leaving and coming back grants nothing more in this run.
    game->currentModule()->cleanUp();
    // setMode does not clean up the screen it leaves, so the test does that itself before each
    // switch.
    game->setMode(MODE_SHOP);
    game->currentModule()->cleanUp();
    game->setMode(MODE_MAINMENU);
    // A reset shows the main menu once more, which is the other way a second gift could slip in.
    game->reset();
    EXPECT_EQ(game->record.money(), 605);
    EXPECT_EQ(countEvents(std::string("box Gift|") + GIFT_TEXT), 1);

    auto saved = parseSaveText(*readWholeFile(storage.file("savegame.data")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->record.get("Money").asNumber(), 605);
    // The new gift time is in the file together with the new balance, so a restart within the hour
    // finds no gift due. The clock stood at TEST_CLOCK + 0.75, and the fraction is dropped.
    EXPECT_EQ(saved->record.get("lastGiftTime").asNumber(), TEST_CLOCK);
}

TEST_F(GameTest, ResetAppliesStoredSettingsAndShowsTheMainMenu) {
    writeSave([](PlayerRecord& r) {
        r.root.set("lastGiftTime", TEST_CLOCK);
        r.setFlag("soundEnabled", false);
        r.setFlag("musicEnabled", false);
        r.setFlag("showFPS", true);
        r.setFlag("flippedGauges", true);
    });
    boot();
    game->init();
    // Goes between init and reset so that the main menu's first show lands on a recording screen.
    useRecordingScreens();
    game->reset();
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    EXPECT_EQ(game->currentModule(), screens[MODE_MAINMENU]);
    EXPECT_EQ(screens[MODE_MAINMENU]->calls, std::vector<std::string>{"show"});
    EXPECT_FALSE(platform.soundEffectsEnabled());
    EXPECT_FALSE(platform.music().playing);
    // With the music setting off the stream is not started at all, rather than started and then
    // stopped.
    EXPECT_EQ(countEvents("music start"), 0);
    EXPECT_TRUE(platform.frameRateDisplay());
    EXPECT_TRUE(game->settings.flippedGauges);
    EXPECT_FALSE(game->musicSettingEnabled);
}

// Settings absent from the record get their defaults in memory: sound and music on, frame rate
// display and flipped gauges off. They reach the disk only with some later save.
TEST_F(GameTest, ResetFillsMissingSettingsWithoutSaving) {
    writeSave([](PlayerRecord& r) { r.root.set("lastGiftTime", TEST_CLOCK); });
    boot();
    game->init();
    useRecordingScreens();
    // Leaves only the events of reset for the exact comparison below.
    platform.clearEvents();
    game->reset();
    EXPECT_EQ(game->record.root.get("soundEnabled"), Value(true));
    EXPECT_EQ(game->record.root.get("musicEnabled"), Value(true));
    EXPECT_EQ(game->record.root.get("showFPS"), Value(false));
    EXPECT_EQ(game->record.root.get("flippedGauges"), Value(false));
    // Mode 3 is the main menu. The list holds no save, which is the point of the test, and the
    // music starts before the mode changes.
    EXPECT_EQ(platform.events(), (std::vector<std::string>{"music start", "mode 3"}));
    EXPECT_TRUE(platform.soundEffectsEnabled());
    EXPECT_FALSE(platform.frameRateDisplay());
}

// A reset is only requested during a frame. The game stays on its screen until reset is called,
// and the frame that makes the request skips update but still renders.
TEST_F(GameTest, BackquoteOrResetFlagRequestsResetAndSkipsTheScreenUpdate) {
    start();
    useRecordingScreens();
    game->setMode(MODE_GARAGE);
    RecordingScreen& garage = *screens[MODE_GARAGE];

    frame();
    EXPECT_EQ(garage.count("update"), 1);
    platform.setTypedCharacter('a');
    frame();  // any other character is the screen's business
    EXPECT_EQ(garage.count("update"), 2);
    EXPECT_FALSE(platform.resetRequested());

    // 96 is the character code of the backquote.
    platform.setTypedCharacter(96);
    frame();
    EXPECT_EQ(garage.count("update"), 2);
    EXPECT_EQ(garage.count("render"), 3);  // the frame is still drawn
    EXPECT_TRUE(platform.resetRequested());
    // Withdraws the first request, so that the next check can only be met by resetFlag.
    platform.clearRequests();

    game->resetFlag = true;
    frame();
    EXPECT_EQ(garage.count("update"), 2);
    EXPECT_TRUE(platform.resetRequested());
    // The flag is used up by the one frame that sees it; the following frame updates the screen
    // again.
    EXPECT_FALSE(game->resetFlag);
    frame();
    EXPECT_EQ(garage.count("update"), 3);

    game->reset();
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    EXPECT_EQ(screens[MODE_MAINMENU]->count("show"), 1);
    // The reset cleans up the screen it leaves, before the main menu shows.
    EXPECT_EQ(garage.count("cleanUp"), 1);
    EXPECT_EQ(garage.calls.back(), "cleanUp");
}

TEST_F(GameTest, FramesAndPointerEventsGoToTheCurrentScreenOnly) {
    start();
    useRecordingScreens();
    game->setMode(MODE_SHOP);
    frame();
    ScreenControlValues control;
    control.name = "FreePoints";
    // The control covers 0 to 100 on both axes. The press at 50, 50 is inside it, while the move
    // and the release at 500, 500 are far outside.
    control.touchRight = control.drawRight = 100;
    control.touchBottom = control.drawBottom = 100;
    control.interactive = true;
    platform.addScreenControl(control);
    platform.pointerDown(0, 50, 50);
    platform.pointerMove(0, 500, 500);
    platform.pointerUp(0, 500, 500);
    // The move and the release still carry the control's name, since a pointer stays with the
    // control it went down on.
    EXPECT_EQ(screens[MODE_SHOP]->calls,
              (std::vector<std::string>{"show", "update", "render", "down FreePoints",
                                        "move FreePoints", "up FreePoints"}));
    // The main menu's list is empty too, because start showed it before the recording screens were
    // put in.
    for (Mode mode : {MODE_GARAGE, MODE_RACESELECTION, MODE_RACE, MODE_MAINMENU, MODE_SERVICE})
        EXPECT_TRUE(screens[mode]->calls.empty()) << modeNumber(mode);
}

TEST_F(GameTest, AGameThatReplacesAnotherGetsThePointerEvents) {
    start();
    // For a moment both games exist, and the old one is destroyed last. If its end cut off the
    // pointer events, the press below would reach no screen.
    game = bootGame(platform);  // the old game goes after the new one is made
    game->init();
    useRecordingScreens();
    game->reset();
    ScreenControlValues control;
    control.name = "Facebook";
    control.touchRight = control.touchBottom = 100;
    control.interactive = true;
    platform.addScreenControl(control);
    platform.pointerDown(0, 10, 10);
    EXPECT_EQ(screens[MODE_MAINMENU]->count("down Facebook"), 1);
}

// Music plays in every mode visited here except the race, provided its setting is on. MUSIC
// mirrors whether the stream plays, and the count of starts catches a needless restart that the
// playing state alone would hide.
TEST_F(GameTest, MusicFollowsTheModeAndTheSettings) {
    start();
    useRecordingScreens();
    EXPECT_TRUE(platform.music().playing);
    EXPECT_EQ(platform.music().name, "sound/MenuMusic.ogg");
    EXPECT_TRUE(platform.music().loop);
    EXPECT_EQ(game->MUSIC, 1);

    struct Step {
        const char* what;
        int argument;
        bool playing;
        int starts;  // "music start" lines this step adds
    };
    // Each step begins from the state the one before it left, so the order matters. For example,
    // sound off stops the stream but leaves the music setting on, so going to the garage starts it
    // again; sound on then restarts it although it already plays.
    const Step steps[] = {
        {"mode", modeNumber(MODE_SHOP), true, 0},   // already playing: not restarted
        {"mode", modeNumber(MODE_RACE), false, 0},  //
        {"music", 1, false, 0},                     // on in the pull: stays off
        {"mode", modeNumber(MODE_RACESELECTION), true, 1},
        {"music", 0, false, 0},                      // setting off
        {"mode", modeNumber(MODE_SHOP), false, 0},   // startMusic does nothing
        {"music", 1, true, 1},                       // on in a menu: starts once
        {"sound", 0, false, 0},                      // sound off stops the music
        {"mode", modeNumber(MODE_GARAGE), true, 1},  // the music setting is still on
        {"sound", 1, true, 1},                       // restarts the stream once
        {"mode", modeNumber(MODE_RACE), false, 0},
        {"sound", 1, false, 0},  // not in the pull
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.what) + " " + std::to_string(s.argument));
        // Taken before the step so that only the starts it adds are compared.
        int before = countEvents("music start");
        if (std::string(s.what) == "mode") game->setMode(static_cast<Mode>(s.argument));
        if (std::string(s.what) == "music") game->musicEnabled(s.argument != 0);
        if (std::string(s.what) == "sound") game->soundEnabled(s.argument != 0);
        EXPECT_EQ(platform.music().playing, s.playing);
        EXPECT_EQ(game->MUSIC, s.playing ? 1 : 0);
        EXPECT_EQ(countEvents("music start") - before, s.starts);
    }
}

// The recorded calls hold nothing but show, so setMode neither cleans up the old screen nor
// updates the new one.
TEST_F(GameTest, SetModeSwitchesScreenThenShowsIt) {
    start();
    useRecordingScreens();
    platform.clearEvents();
    for (Mode mode :
         {MODE_GARAGE, MODE_RACESELECTION, MODE_RACE, MODE_SERVICE, MODE_SHOP, MODE_MAINMENU}) {
        game->setMode(mode);
        EXPECT_EQ(game->mode(), mode);
        EXPECT_EQ(game->currentModule(), screens[mode]);
        EXPECT_EQ(screens[mode]->calls, std::vector<std::string>{"show"});
    }
    // The music event comes before the mode event: the stop before mode 2, the race, and the start
    // before mode 4, the service screen that follows it.
    EXPECT_EQ(platform.events(),
              (std::vector<std::string>{"mode 0", "mode 1", "music stop", "mode 2", "music start",
                                        "mode 4", "mode 5", "mode 3"}));
    game->setMode(static_cast<Mode>(42));  // no such mode: logged, nothing changes
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    EXPECT_EQ(platform.logLines().size(), 1u);
}

// The save comes first, then the acknowledgement to the host, then the box, so the host hears of
// points only once they are on disk. 600 + 250 gives 850.
TEST_F(GameTest, AwardAddsSavesAcknowledgesAndShowsTheBox) {
    start();
    platform.clearEvents();
    game->callback("awardPoints 250");
    EXPECT_EQ(game->record.money(), 850);
    EXPECT_EQ(platform.events(), (std::vector<std::string>{"save", "host vpointsAdded 250",
                                                           "box Coins Awarded|Added 250 coins."}));
    auto saved = parseSaveText(*readWholeFile(storage.file("savegame.data")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->record.get("Money").asNumber(), 850);

    // The amount text goes back exactly as it came.
    platform.clearEvents();
    // The number is used for the sum, 850 + 12.5 = 862.5, but the host and the box get the text of
    // the message, with its last zero. Formatting the number anew would give 12.5.
    game->callback("awardPoints 12.50");
    EXPECT_EQ(game->record.money(), 862.5);
    EXPECT_EQ(platform.events(),
              (std::vector<std::string>{"save", "host vpointsAdded 12.50",
                                        "box Coins Awarded|Added 12.50 coins."}));
}

TEST_F(GameTest, BadAwardAmountsChangeNothing) {
    start();
    // The word, one space and one number, not negative: anything else is
    // refused with a log line.
    const char* const messages[] = {
        "awardPoints",       "awardPoints ",       "awardPoints  250",   "awardPoints abc",
        "awardPoints 12abc", "awardPoints inf",    "awardPoints -inf",   "awardPoints nan",
        "awardPoints 1e999", "awardPoints -1e999", "awardPoints 3 more", "awardPoints 250 ",
        "awardPoints 0x10",  "awardPoints -50",    "awardPoints -0.5",
    };
    // The standard number parsing of C would accept several of these: inf and nan, 0x10 as 16, a
    // leading space, and 1e999 as infinity. The check of the amount has to be stricter than that.
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        platform.clearEvents();
        std::size_t logs = platform.logLines().size();
        game->callback(message);
        EXPECT_EQ(game->record.money(), 600);
        EXPECT_TRUE(std::isfinite(game->record.money()));
        ASSERT_EQ(platform.logLines().size(), logs + 1);  // said why, and only that
        // The log line is itself the one event, so a refused award neither saves nor answers the
        // host.
        EXPECT_EQ(platform.events().size(), 1u);
    }
    // A finite amount that would overflow the balance is refused too.
    game->record.setMoney(1e308);
    // 1e308 + 1e308 is beyond the largest double, about 1.8e308, and would leave an infinite
    // balance.
    game->callback("awardPoints 1e308");
    EXPECT_EQ(game->record.money(), 1e308);

    // Not the word itself: some other message, ignored quietly.
    for (const char* message : {"hello 250", "awardPointsX 3", "awardpoints 3", "awardPoints\t3"}) {
        SCOPED_TRACE(message);
        platform.clearEvents();
        game->callback(message);
        // Not even a log line, unlike a bad amount. The word is matched with its case and must
        // stand alone or be followed by a space, so a tab makes it another message.
        EXPECT_TRUE(platform.events().empty());
        EXPECT_EQ(game->record.money(), 1e308);
    }
}

// An award whose save fails stays in the balance, and its acknowledgement waits. The first save
// that succeeds sends the waiting ones in the order they arrived, after which none are left.
TEST_F(GameTest, AnAwardIsAcknowledgedOnceASaveHoldsIt) {
    start();
    // Every write fails, as on a full disk.
    platform.setWriteFailure(std::string("No space left on device"));
    platform.clearEvents();
    game->callback("awardPoints 10");
    game->callback("awardPoints 2.5");
    // 600 + 10 + 2.5: the second award is added although the first is still unsaved.
    EXPECT_EQ(game->record.money(), 612.5);  // kept in memory, waiting
    // Finding the word at position 0 means the command begins with it; no such command may have
    // gone out yet.
    for (const std::string& h : platform.hostCommands()) EXPECT_NE(h.rfind("vpointsAdded", 0), 0u);
    EXPECT_TRUE(platform.messageBoxes().empty());
    // Each failed save tries to keep the previous generation first.
    ASSERT_EQ(platform.logLines().size(), 4u);
    // Each failed save logs two lines, so the second line of each pair, at 1 and 3, is the one for
    // the save itself.
    EXPECT_EQ(platform.logLines()[1].rfind("Could not save", 0), 0u);
    EXPECT_EQ(platform.logLines()[3].rfind("Could not save", 0), 0u);

    // The next save that works, whoever makes it, acknowledges each award once.
    platform.setWriteFailure(std::nullopt);
    platform.clearEvents();
    game->currentModule()->cleanUp();  // the main menu saves on leaving
    game->setMode(MODE_SHOP);
    const std::vector<std::string> acknowledged = {
        "save", "host vpointsAdded 10", "box Coins Awarded|Added 10 coins.",
        "host vpointsAdded 2.5", "box Coins Awarded|Added 2.5 coins."};
    // One save covers both awards. Only the first five events are compared, since the change to
    // the shop may add its own after them.
    EXPECT_EQ(std::vector<std::string>(platform.events().begin(), platform.events().begin() + 5),
              acknowledged);
    auto saved = parseSaveText(*readWholeFile(storage.file("savegame.data")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->record.get("Money").asNumber(), 612.5);

    platform.clearEvents();
    game->saveGame();
    // A further save acknowledges nothing, which shows that the waiting awards were removed once
    // sent.
    EXPECT_EQ(platform.events(), std::vector<std::string>{"save"});
}

// The footer is laid out for 1280 by 768 and scaled by the smaller of the two ratios. Horizontal
// places are measured from the right edge, so on a wider viewport the extra width opens up on the
// left.
TEST_F(GameTest, FooterShowsBalanceAndSetsMenuCamera) {
    struct Case {
        int width, height;
        double money;
        const char* text;
    };
    start();
    // 0.1 + 0.2 is slightly more than 0.3 as a double, so this case shows that the balance is
    // printed rounded, without stray digits.
    for (const Case& c : {Case{1280, 768, 600, "600"}, Case{2560, 1536, 612.5, "612.5"},
                          Case{1024, 768, 0.1 + 0.2, "0.3"}, Case{2400, 1080, 5, "5"}}) {
        SCOPED_TRACE(c.text);
        platform.setViewport(c.width, c.height);
        game->record.setMoney(c.money);
        platform.beginFrame();
        drawFooter(game->context());
        // The coin and the balance keep their place against the top right
        // corner and the coin its proportions.
        const double s = std::min(c.width / 1280.0, c.height / 768.0);
        const auto* coins = platform.findQuad("ui/Coins.png");
        ASSERT_NE(coins, nullptr);
        // At 2560 by 1536 the scale is 2, so the coin's centre is at 2560 - 215 * 2 = 2130 across
        // and 170 down, and it measures 98 by 118. At 1024 by 768 the width decides: the scale is
        // 0.8 and the centre is at 852.
        EXPECT_NEAR(coins->cx, c.width - (1280 - 1065) * s, 1e-9);
        EXPECT_NEAR(coins->cy, 85 * s, 1e-9);
        EXPECT_NEAR(coins->width, 49 * s, 1e-9);
        EXPECT_NEAR(coins->height, 59 * s, 1e-9);
        const auto* balance = platform.findText(c.text);
        ASSERT_NE(balance, nullptr);
        EXPECT_EQ(balance->fontTag, "menu2");
        // The text starts 180 layout units from the right edge, 35 to the right of the coin's
        // centre, and uses the same scale.
        EXPECT_NEAR(balance->x, c.width - (1280 - 1100) * s, 1e-9);
        EXPECT_NEAR(balance->y, 100 * s, 1e-9);
        EXPECT_FALSE(balance->centred);
        // drawFooter also sets the camera, with the same values at every viewport size.
        EXPECT_TRUE(platform.camera().set);
        EXPECT_EQ(platform.camera().position.y, -10);
        EXPECT_EQ(platform.camera().position.z, 4);
        EXPECT_EQ(platform.camera().angleDown, 75);
        EXPECT_EQ(platform.camera().angleAround, 0);
    }
}

TEST_F(GameTest, RandomGeneratorIsSeededFromWholeSecondsOfTheClock) {
    // The fraction tells cutting from rounding: 1000.9 must give the seed 1000, not 1001.
    platform.setClock(1000.9);
    start();
    Random expected(1000);
    // Comparing the first number also requires that start draws none from this generator; a draw
    // on the way to the menu would shift the sequence.
    EXPECT_EQ(game->random.next(), expected.next());
}

// An online career's record taken in place of the one on show: kept aside,
// the device's own settings kept, the main menu shown with the reason; never
// during a pull.
TEST_F(GameTest, ACareerFromTheServerTakesThePlaceOfTheRecordOnShow) {
    writeSave([](PlayerRecord& r) {
        // This balance tells the device's record from the career's 385 in every check below, in
        // memory and in both files.
        r.setMoney(1234);
        r.setFlag("musicEnabled", false);
        r.root.set("lastGiftTime", TEST_CLOCK);
    });
    start();
    Value career = PlayerRecord::defaultRecord();
    career.set("Money", 385);
    // The opposite of the device's setting, so that the check after the change shows which of the
    // two was kept.
    career.set("musicEnabled", true);
    // Keeps the hourly gift from being due, which would add 5 to the 385 when the main menu is
    // shown.
    career.set("lastGiftTime", TEST_CLOCK);

    game->setMode(MODE_RACE);
    frames(3);
    // A refusal returns false before anything is touched: the balance stays and no copy of the
    // save is put aside.
    EXPECT_FALSE(game->adoptCareer(career, "Later."));  // a pull is on
    EXPECT_EQ(game->record.money(), 1234);
    EXPECT_FALSE(platform.fileExists(storage.file("savegame.data.replaced")));

    game->setMode(MODE_SHOP);
    platform.clearEvents();
    ASSERT_TRUE(game->adoptCareer(career, "Changed elsewhere."));
    EXPECT_EQ(game->record.money(), 385);
    EXPECT_FALSE(game->record.flag("musicEnabled", true));  // this device's choice
    EXPECT_EQ(game->mode(), MODE_MAINMENU);
    // The caller's reason comes first in the box, and the game adds where the old record was kept.
    EXPECT_EQ(countEvents("box Career|Changed elsewhere. The game as it was on this device is kept "
                          "as savegame.data.replaced."),
              1);
    const std::optional<ParsedSave> saved =
        parseSaveText(*readWholeFile(storage.file("savegame.data")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->record.get("Money").asNumber(), 385);
    const std::optional<ParsedSave> kept =
        parseSaveText(*readWholeFile(storage.file("savegame.data.replaced")));
    ASSERT_TRUE(kept);
    // The replaced file holds the device's own record as it was, while savegame.data already holds
    // the career.
    EXPECT_EQ(kept->record.get("Money").asNumber(), 1234);
}

// In a career kept on a server the offer wall's points come through the
// server: the host's message adds nothing here, and the career is looked at.
TEST_F(GameTest, AnAwardForACareerOnAServerIsLeftToTheServer) {
    start();
    // Switches awards to the server's route; the same message without it would add the points,
    // save and acknowledge.
    game->awardsFromServer = true;
    platform.clearEvents();
    game->callback("awardPoints 250");
    EXPECT_EQ(game->record.money(), 600);
    // The host is asked to refresh the career instead. No acknowledgement goes out, because this
    // game has not added the points, and there is nothing new to save.
    EXPECT_EQ(countEvents("host careerRefresh"), 1);
    EXPECT_EQ(countEvents("host vpointsAdded 250"), 0);
    EXPECT_EQ(countEvents("save"), 0);
}

}  // namespace
}  // namespace tg
