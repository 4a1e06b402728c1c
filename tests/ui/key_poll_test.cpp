/*
 * Drives key bindings with simulated key slots and checks, poll by poll, which of a key's four
 * actions runs. Each action appends its label to one shared log, and the log is cleared between
 * phases, so an expectation covers only the polls since the last clear.
 */
#include "ui/key_poll.h"

#include <gtest/gtest.h>

#include "common/scratch_directory.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

TEST(KeyPoll, PressedHeldReleasedSequence) {
    ScratchDirectory dir;
    HeadlessPlatform p(dir.path());
    std::vector<std::string> log;
    auto note = [&](const char* what) { return [&log, what] { log.push_back(what); }; };
    KeyPoll poll = setKeyBindings(
        {{'a', KeyBinding{note("first"), note("held"), note("released"), note("up")}},
         {'b', KeyBinding{}}});  // no actions: nothing runs
    poll.poll(p);
    EXPECT_EQ(log, std::vector<std::string>{"up"});
    log.clear();

    p.setKeySlot(4, 'a', true);
    p.setKeySlot(5, 'b', true);
    // The press counts once: three polls with the key down give first, held, held.
    for (int i = 0; i < 3; ++i) poll.poll(p);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "held", "held"}));
    EXPECT_TRUE(poll.isDown('a'));
    log.clear();

    p.setKeySlot(4, 'a', false);
    poll.poll(p);
    poll.poll(p);
    poll.poll(p);
    EXPECT_EQ(log, (std::vector<std::string>{"released", "up", "up"}));
    EXPECT_FALSE(poll.isDown('a'));
    log.clear();

    // An unbound key and a bound key in the last slot.
    p.setKeySlot(0, 'z', true);
    p.setKeySlot(10, 'a', true);
    poll.poll(p);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

}  // namespace
}  // namespace tg
