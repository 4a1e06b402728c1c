// The real desktop program under Xvfb played with SDL's virtual game
// controller: the d-pad and A buy a tractor in the shop and start a quick
// pull, B goes back; the triggers drive the pull exactly as the sliders do
// when they stand at the same places.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_directory.h"

namespace {

bool haveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// A press of a pad button: down for a frame, up.
std::string press(const std::string& button) {
    return "pad " + button + " down\nframes 1\npad " + button + " up\nframes 1\n";
}

// From a new player's main menu to a quick pull with a tractor bought in the
// shop, by the pad alone. The first push shows the ring on the screen's first
// button; a new screen's first push does the same.
std::string byPadToAQuickPull() {
    std::string s = "frames 20\npad attach\nframes 2\n";
    s += press("dpright") + press("dpright") + "print focus\n" + press("a") + "frames 30\n";
    s += press("dpdown") + "print focus\n" + press("a") + "frames 30\n";  // Tractors
    s += press("dpdown") + "print focus\n" + press("a") + "frames 40\n";  // Hot Farm
    s += press("dpright") + press("dpdown") + "print focus\n" + press("a") + "frames 30\n";
    s += "print money\nprint selected\n";
    s += press("b") + "frames 30\nprint mode\n";
    s += press("dpdown") + "print focus\n" + press("a") + "frames 30\n";  // Race
    s += press("dpdown") + press("dpdown") + press("dpdown") + press("dpdown");
    s += "print focus\n" + press("a") + "frames 4\nprint mode\n";
    return s;
}

// The pull's schedule, on the pad's triggers or on the sliders.
struct Schedule {
    std::string throttleFull, clutchFull, clutchOff, throttlePart, throttleBack, throttleOff;
};

std::string pull(const Schedule& by) {
    // Held at the line through the countdown, let go just before the green
    // light, a part throttle while the tractor digs in, full to the end.
    return by.throttleFull + by.clutchFull + "frames 300\nprint pull\n" + by.clutchOff +
           "frames 60\n" + by.throttlePart + "frames 1\nprint pull\nframes 100\n" +
           by.throttleBack + "frames 800\n" + by.throttleOff + "frames 1\nprint pull\n";
}

struct Played {
    int status = -1;
    std::string output;
};

Played play(const std::string& dir, const std::string& name, const std::string& script) {
    const std::string file = dir + "/" + name + ".script";
    std::ofstream(file) << script;
    const std::string command = "ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 1280x800x24' '" +
                                std::string(TG_PROGRAM) + "' --assets '" + TG_ASSETS_DIR +
                                "' --window 1280x768 --seed 7 --storage '" + dir + "/" + name +
                                "' --old-storage '" + dir + "/old' --script '" + file + "' > '" +
                                dir + "/" + name + ".out' 2>/dev/null";
    Played run;
    run.status = std::system(command.c_str());
    std::ifstream out(dir + "/" + name + ".out");
    std::stringstream text;
    text << out.rdbuf();
    run.output = text.str();
    return run;
}

std::vector<std::string> linesStarting(const std::string& text, const std::string& word) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(word, 0) == 0) out.push_back(line);
    return out;
}

TEST(DesktopPad, DpadBuysATractorAndTheTriggersPullAsTheSlidersDo) {
    // A window test that cannot open its window fails: a skip would pass for a run.
    ASSERT_TRUE(haveXvfb()) << "xvfb-run is not installed (scripts/install-deps.sh shots)";
    const tg::ScratchDirectory scratch;
    const std::string dir = scratch.path();
    ASSERT_FALSE(dir.empty());

    // A raw 20000 on the trigger is 26383 of SDL's 32767: the knob's place
    // for that value, in pixels of the 1280x768 window (the layout's own; a
    // smaller one would be smaller than the window is kept).
    const double part = 26383.0 / 32767.0;
    char knobY[64];
    std::snprintf(knobY, sizeof knobY, "%.17g", 668 - part * 528);

    const Schedule triggers{"pad righttrigger 32767\n", "pad lefttrigger 32767\n",
                            "pad lefttrigger -32768\n", "pad righttrigger 20000\n",
                            "pad righttrigger 32767\n", "pad righttrigger -32768\n"};
    // The clutch is pointer 1, as a second finger.
    const Schedule sliders{"down @throttleTop\n", "down @clutchTop 1\n",
                           "up @clutchTop 1\n",   std::string("move 100 ") + knobY + "\n",
                           "move @throttleTop\n", "up @throttleTop\n"};

    // Side by side: each window is a program of its own.
    Played byPad, bySliders;
    std::thread padRun([&] { byPad = play(dir, "pad", byPadToAQuickPull() + pull(triggers)); });
    bySliders = play(dir, "sliders", byPadToAQuickPull() + pull(sliders));
    padRun.join();
    ASSERT_TRUE(WIFEXITED(byPad.status) && WEXITSTATUS(byPad.status) == 0) << byPad.output;
    ASSERT_TRUE(WIFEXITED(bySliders.status) && WEXITSTATUS(bySliders.status) == 0)
        << bySliders.output;

    const std::vector<std::string> focus = {"focus Shop",   "focus Tractors", "focus Hot Farm",
                                            "focus action", "focus Race",     "focus Quick Pull"};
    EXPECT_EQ(linesStarting(byPad.output, "focus"), focus) << byPad.output;
    EXPECT_EQ(linesStarting(byPad.output, "money"), std::vector<std::string>{"money 350"});
    EXPECT_EQ(linesStarting(byPad.output, "selected"),
              std::vector<std::string>{"selected Big Yeller"});
    // B went back to the main menu; A on Quick Pull began the pull.
    EXPECT_EQ(linesStarting(byPad.output, "mode"), (std::vector<std::string>{"mode 3", "mode 2"}))
        << byPad.output;

    const std::vector<std::string> padPull = linesStarting(byPad.output, "pull");
    ASSERT_EQ(padPull.size(), 3u) << byPad.output;
    EXPECT_NE(padPull[1].find("throttle 0.80516983550523"), std::string::npos) << padPull[1];
    // The whole pull: the result board with a distance.
    EXPECT_EQ(padPull.back().rfind("pull postrace maxDistance ", 0), 0u) << padPull.back();
    EXPECT_EQ(padPull.back().find("maxDistance 0 "), std::string::npos) << padPull.back();
    EXPECT_EQ(padPull, linesStarting(bySliders.output, "pull")) << bySliders.output;
}

}  // namespace
