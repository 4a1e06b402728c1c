// Sound on OpenAL Soft's null device: everything but the loudspeaker.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "al/sound_system.h"
#include "common/file_store.h"
#include "common/scratch_directory.h"

namespace tg {
namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        std::optional<std::string> click =
            readWholeFile(std::string(TG_ASSETS_DIR) + "/sound/click.ogg");
        std::optional<std::string> loop =
            readWholeFile(std::string(TG_ASSETS_DIR) + "/sound/car1_1500rpm.ogg");
        if (!click || !loop) GTEST_SKIP() << "no generated asset pack in " << TG_ASSETS_DIR;
        dir_ = scratch_.path();
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(makeDirectories(dir_ + "/sound"));
        ASSERT_TRUE(writeWholeFileAtomically(dir_ + "/sound/click.ogg", *click, nullptr));
        ASSERT_TRUE(writeWholeFileAtomically(dir_ + "/sound/engine.ogg", *loop, nullptr));
        ASSERT_TRUE(
            writeWholeFileAtomically(dir_ + "/sound/broken.ogg", "OggS not really", nullptr));
        sound_ = std::make_unique<SoundSystem>(
            dir_, [this](const std::string& l) { logs_.push_back(l); });
        ASSERT_TRUE(sound_->open());
    }
    void TearDown() override { sound_.reset(); }
    ScratchDirectory scratch_;
    std::string dir_;
    std::vector<std::string> logs_;
    std::unique_ptr<SoundSystem> sound_;
};

TEST_F(SoundTest, HandlesStopByHandleAndByName) {
    SoundHandle a = sound_->playSound("sound/engine.ogg", true, 1.0, 1.5);
    SoundHandle b = sound_->playSound("sound/engine.ogg", true, 0.5, 0.75);
    SoundHandle c = sound_->playSound("sound/click.ogg", true, 1.0, 1.0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(sound_->playingCount(), 3);
    sound_->setSoundRate(a, 2.0);
    sound_->stopSound(c);
    EXPECT_EQ(sound_->playingCount(), 2);
    sound_->stopSound(c);  // twice is harmless
    sound_->stopSoundsNamed("sound/engine.ogg");
    EXPECT_EQ(sound_->playingCount(), 0);
    EXPECT_TRUE(logs_.empty());
}

TEST_F(SoundTest, TheMasterSwitchSilencesEffects) {
    ASSERT_GE(sound_->playSound("sound/engine.ogg", true, 1, 1), 0);
    sound_->setSoundEffectsEnabled(false);
    EXPECT_EQ(sound_->playingCount(), 0);
    EXPECT_EQ(sound_->playSound("sound/click.ogg", false, 1, 1), -1);
    sound_->setSoundEffectsEnabled(true);
    EXPECT_GE(sound_->playSound("sound/click.ogg", false, 1, 1), 0);
}

TEST_F(SoundTest, MissingAndDamagedFilesStaySilentAndAreLoggedOnce) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sound_->playSound("sound/nothing.ogg", false, 1, 1), -1);
        EXPECT_EQ(sound_->playSound("sound/broken.ogg", false, 1, 1), -1);
        sound_->playMusic("sound/broken.ogg", true, 1, 1);
    }
    ASSERT_EQ(logs_.size(), 3u);
    EXPECT_NE(logs_[0].find("missing"), std::string::npos);
    EXPECT_NE(logs_[1].find("damaged"), std::string::npos);
    EXPECT_NE(logs_[2].find("Music"), std::string::npos);
}

TEST_F(SoundTest, MusicStreamsLoopsAndEnds) {
    // The null device plays in real time on a thread of its own, as slowly as
    // a loaded machine lets it: the music is waited for, never timed. A hang
    // is all the bound catches.
    constexpr int ROUNDS_BOUND = 6000;  // a minute of 10 ms rounds
    const auto round = [this] {
        sound_->update();
        ::usleep(10000);
    };
    sound_->playMusic("sound/click.ogg", false, 0.8, 4.0);
    EXPECT_TRUE(sound_->musicPlaying());
    int rounds = 0;
    while (sound_->musicPlaying() && rounds < ROUNDS_BOUND) {
        round();
        ++rounds;
    }
    EXPECT_FALSE(sound_->musicPlaying()) << "the music never ended";
    sound_->stopMusic();

    // Looped, the same file at the same rate plays on past twice the time it
    // took to end.
    sound_->playMusic("sound/click.ogg", true, 0.8, 4.0);
    for (int i = 0; i < 2 * rounds + 10; ++i) round();
    EXPECT_TRUE(sound_->musicPlaying());
    sound_->stopMusic();
    EXPECT_FALSE(sound_->musicPlaying());
    EXPECT_TRUE(logs_.empty());
}

}  // namespace
}  // namespace tg
