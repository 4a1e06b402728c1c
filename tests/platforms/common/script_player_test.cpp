/*
 * Follows a script from its text to the calls it makes. load() parses every line first and refuses
 * the script if one is bad; after that each nextFrame() carries out lines on a ScriptTarget until
 * a frame is due and returns its time step, or nothing once the script has ended or stopped. A
 * Recorder turns the calls into strings, so one vector shows their order among the frames. Finding
 * a named place on the screen and parsing a single line are checked here too.
 */
#include "common/script_player.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tg {
namespace {

// Records what the script does, and between which frames.
struct Recorder : ScriptTarget {
    std::vector<std::string> events;
    // The pointer number comes last, as in a script line. Numbers go through a stream, which
    // prints six significant digits and no trailing zeros: 100 stays "100", where std::to_string
    // would make a double "100.000000".
    void scriptPointer(const std::string& verb, int p, double x, double y) override {
        std::ostringstream s;
        s << verb << " " << x << " " << y << " " << p;
        events.push_back(s.str());
    }
    void scriptSpecialKey(int key) override { events.push_back("key " + std::to_string(key)); }
    void scriptCharacter(int code) override { events.push_back("char " + std::to_string(code)); }
    void scriptTilt(Vec3 r) override {
        std::ostringstream s;
        s << "tilt " << r.x << " " << r.y << " " << r.z;
        events.push_back(s.str());
    }
    void scriptHostMessage(const std::string& t) override { events.push_back("host " + t); }
    void scriptReply(const std::string& c, const std::string& t) override {
        events.push_back("reply " + c + "=" + t);
    }
    void scriptClock(double s) override {
        std::ostringstream o;
        o << "clock " << s;
        events.push_back(o.str());
    }
    void scriptViewport(int w, int h, double /*density*/) override {
        events.push_back("viewport " + std::to_string(w) + "x" + std::to_string(h));
    }
    void scriptPrint(const std::string& what) override { events.push_back("print " + what); }
    // "Shop" is the one place known here; nothing returned means the place is not on the screen.
    std::optional<Point> scriptPlace(const std::string& name) override {
        if (name == "Shop") return Point{983, 282};
        return std::nullopt;
    }
};

// Runs a whole script and returns its calls and frames in one list. Lines act inside nextFrame(),
// before the frame is noted, so they stand ahead of the frame they lead up to.
std::vector<std::string> play(const std::string& text) {
    ScriptPlayer player;
    std::istringstream in(text);
    std::string error;
    EXPECT_TRUE(player.load(in, &error)) << error;
    Recorder r;
    // The loop ends when no step is returned; a step of zero seconds would still count as a frame.
    // The call that ends it also runs the lines left after the last frame.
    while (std::optional<double> dt = player.nextFrame(r)) {
        std::ostringstream s;
        s << "frame " << *dt;
        r.events.push_back(s.str());
    }
    EXPECT_TRUE(player.finished());
    return r.events;
}

TEST(ScriptPlayer, LinesActBetweenTheFramesTheyAskFor) {
    // "frames 2" without a time gives two steps of 1/60 s, printed as 0.0166667. A tap becomes
    // down, a frame, up, a frame, so the game sees the press and the release in separate updates.
    const std::vector<std::string> expected = {
        "frame 0.0166667",
        "frame 0.0166667",
        "down 100 140 0",
        "move 100 300 1",
        "frame 0.0333333",
        "down 640 601 0",
        "frame 0.0166667",
        "up 640 601 0",
        "frame 0.0166667",
        "key 1",
        "char 96",
        "tilt 0.5 0.866 0",
        "host awardPoints 25",
        "reply isAndroid=1 and more",
        "clock 3600",
        "viewport 1024x768",
        "print money",
        "up 100 140 0",
    };
    // The \r checks that Windows line ends are accepted. "frames 0" is valid and adds no frame,
    // and "reply" splits off only the command, so "1 and more" stays whole.
    EXPECT_EQ(play("# start\nframes 2\n\ndown 100 140\nmove 100 300 1\nframes 1 0.0333333\n"
                   "tap 640 601\nkey back\nchar 96\ntilt 0.5 0.866 0\nhost awardPoints 25\n"
                   "reply isAndroid 1 and more\nclock 3600\nviewport 1024 768\r\nprint money\n"
                   "up 100 140\nframes 0\n"),
              expected);
}

TEST(ScriptPlayer, ABadLineStopsTheScriptBeforeItRuns) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"frames 2\njump 1 2\n", "script line 2: unknown script line"},
        {"frames -1\n", "frames wants N [DT]"},
        {"frames 1.5\n", "frames wants N [DT]"},
        {"frames 2 -0.1\n", "frames wants N [DT]"},
        {"down 1\n", "wants X Y [P]"},
        {"up 1 2 -1\n", "wants X Y [P]"},
        {"tap 1 2 3\n", "tap wants X Y"},
        {"key home\n", "key wants back"},
        {"char x\n", "char wants a character code"},
        {"tilt 1 2\n", "tilt wants AX AY AZ"},
        {"reply\n", "reply wants COMMAND TEXT"},
        {"clock soon\n", "clock wants seconds"},
        {"viewport 0 768\n", "viewport wants W H"},
        {"print weather\n", "print wants money, selected, mode, record, focus, pull or ghost"},
    };
    for (const Case& c : cases) {
        ScriptPlayer player;
        std::istringstream in(c.script);
        std::string error;
        EXPECT_FALSE(player.load(in, &error)) << c.script;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.script << " -> " << error;
    }
}

// Host set-up at the top runs before the game boots; the rest waits.
TEST(ScriptPlayer, SetUpLinesAtTheTopRunFirst) {
    ScriptPlayer player;
    std::istringstream in(
        "# a gift an hour later\nclock 7200\nreply isAndroid 1\nviewport 1024 768\n"
        "tilt 0 1 0\nframes 1\nclock 9000\n");
    ASSERT_TRUE(player.load(in, nullptr));
    Recorder r;
    // Stops at "frames 1", the first line that is not set-up, so the later "clock 9000" stays in
    // the script although it is the same kind of line.
    player.runSetUp(r);
    const std::vector<std::string> setUp = {"clock 7200", "reply isAndroid=1", "viewport 1024x768",
                                            "tilt 0 1 0"};
    EXPECT_EQ(r.events, setUp);
    ASSERT_TRUE(player.nextFrame(r));
    // This frame adds no event, so the set-up lines are not run a second time.
    EXPECT_EQ(r.events.size(), setUp.size());
    // No frame is left, yet this call still runs "clock 9000" before it reports the end.
    EXPECT_FALSE(player.nextFrame(r));
    EXPECT_EQ(r.events.back(), "clock 9000");
}

TEST(ScriptPlayer, NamedPlacesAreFoundWhenTheLineRunsAndAMissingOneStopsTheScript) {
    ScriptPlayer player;
    std::istringstream in("tap @Shop\nframes 1\ndown @Garage\nframes 5\n");
    // Loading succeeds although "Garage" is nowhere to be found: names are looked up only when
    // their line runs.
    ASSERT_TRUE(player.load(in, nullptr));
    Recorder r;
    int frames = 0;
    while (player.nextFrame(r)) ++frames;
    const std::vector<std::string> expected = {"down 983 282 0", "up 983 282 0"};
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(frames, 3);  // the tap's two and one more; nothing after the missing place
    EXPECT_NE(player.runError().find("Garage"), std::string::npos) << player.runError();
}

TEST(FindPlace, PullPlacesThenPlatformControlsThenDrawnOnes) {
    ScreenControlSet controls;
    // Makes a touch area 20 wide and 10 high, so its centre is at left + 10, top + 5: "Back" at 0,
    // 0 gives 10, 5.
    auto control = [](const char* name, double left, double top, bool interactive) {
        ScreenControlValues v;
        v.name = name;
        v.touchLeft = left;
        v.touchTop = top;
        v.touchRight = left + 20;
        v.touchBottom = top + 10;
        v.interactive = interactive;
        return v;
    };
    controls.add(control("Back", 0, 0, true));
    controls.add(control("feet", 50, 50, false));  // shows a number, takes no touch
    // The last four numbers are the ones that count here: for "feet" the centre is (200 + 220) / 2
    // = 210 and (200 + 210) / 2 = 205.
    const std::vector<DrawnControl> drawn = {{"Back", 0, 0, 0, 0, 100, 100, 120, 110},
                                             {"feet", 0, 0, 0, 0, 200, 200, 220, 210}};
    PullControlPlaces pull;
    pull.throttleTop = {100, 140};
    struct Case {
        const char* name;
        bool inPull;
        std::optional<Point> want;
    };
    // "throttleTop" exists only while there is a pull. "Back" is both a platform control and a
    // drawn one, and the first wins; "feet" takes no touch as a platform control, so the drawn one
    // is used.
    const Case cases[] = {
        {"throttleTop", true, Point{100, 140}}, {"throttleTop", false, std::nullopt},
        {"Back", false, Point{10, 5}},  // the platform's control is on top
        {"feet", false, Point{210, 205}},       {"nothing", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Point> at =
            findPlace(c.name, controls, drawn,
                      c.inPull ? std::optional<PullControlPlaces>(pull) : std::nullopt);
        // Must be fatal: the checks below read c.want whenever a place was found.
        ASSERT_EQ(at.has_value(), c.want.has_value());
        if (at) {
            EXPECT_EQ(at->x, c.want->x);
            EXPECT_EQ(at->y, c.want->y);
        }
    }
}

TEST(ScriptPlayer, AnEmptyScriptIsOverAtOnce) {
    EXPECT_TRUE(play("").empty());
    EXPECT_TRUE(play("# nothing\n\n").empty());
}

}  // namespace
}  // namespace tg

namespace tg {
namespace {

// A place that comes on the screen after a number of looks at it.
struct Arriving : Recorder {
    int looksLeft = 0;
    std::optional<Point> scriptPlace(const std::string& name) override {
        // Only looks for "Pull" count down, since another name returns before the decrement. With
        // looksLeft at 3 the first three looks fail and the fourth finds the place, as do those
        // after it.
        if (name != "Pull" || looksLeft-- > 0) return std::nullopt;
        return Point{780, 550};
    }
};

TEST(ScriptPlayer, AwaitRunsFramesUntilThePlaceComesAndGivesUpAtItsBound) {
    struct Case {
        int arrivesAfter;  // looks
        int bound;         // frames
        int frames;        // run before the tap
        bool fails;
    };
    // With 3 looks to wait and a bound of 5, three frames run and the fourth look succeeds. With 9
    // the five allowed frames pass without the place, and the script stops with an error.
    for (const Case& c : {Case{0, 5, 0, false}, Case{3, 5, 3, false}, Case{9, 5, 5, true}}) {
        ScriptPlayer player;
        std::istringstream in("await @Pull " + std::to_string(c.bound) + "\ntap @Pull\n");
        std::string error;
        ASSERT_TRUE(player.load(in, &error)) << error;
        Arriving target;
        target.looksLeft = c.arrivesAfter;
        int frames = 0;
        while (player.nextFrame(target)) {
            // Counts only the frames spent waiting: the tap records its "down" before its first
            // frame is returned, so its own frames are left out.
            if (target.events.empty()) ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.arrivesAfter;
        EXPECT_EQ(!player.runError().empty(), c.fails) << player.runError();
        EXPECT_EQ(target.events.empty(), c.fails);  // the tap follows the place, not a guess
    }
    std::string why;
    // A place needs its @, and a bound of 0 frames is refused.
    EXPECT_FALSE(parseScriptLine("await Pull", &why));
    EXPECT_FALSE(parseScriptLine("await @Pull 0", &why));
    // Without a number the bound is AWAIT_FRAMES, and the name may contain spaces.
    EXPECT_EQ(parseScriptLine("await @Quick Pull", &why)->count, AWAIT_FRAMES);
    EXPECT_EQ(parseScriptLine("await @Quick Pull", &why)->place, "Quick Pull");
}

}  // namespace
}  // namespace tg
