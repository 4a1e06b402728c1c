#include "pull/replay.h"

#include <gtest/gtest.h>

#include <vector>

namespace tg {
namespace {

ReplaySample sampleAt(double distance) {
    ReplaySample s;
    s.distance = distance;
    s.wheelRotation = distance * 2;
    return s;
}

// Plays the whole recording at a fixed step and returns the distance shown by
// each update, the way the pull drives it: an update after `done` ends it.
std::vector<double> playAll(PullRecording& recording, double step) {
    std::vector<double> shown;
    recording.startPlayback();
    for (int guard = 0; guard < 100000 && !recording.done(); ++guard) {
        if (const ReplaySample* s = recording.play(step)) shown.push_back(s->distance);
    }
    return shown;
}

TEST(Replay, SamplesAreStampedFromTheFirstFrameTime) {
    PullRecording r;
    r.record(1.0 / 60, sampleAt(0));
    r.record(1.0 / 60, sampleAt(1));
    ASSERT_EQ(r.times().size(), 2u);
    EXPECT_DOUBLE_EQ(r.times()[0], 1.0 / 60);
    EXPECT_DOUBLE_EQ(r.times()[1], 2.0 / 60);
}

// With a step that is exact in binary the stamps land exactly on each other.
TEST(Replay, PlayedAtHalfTheRecordedRateShowsEverySecondSampleAndLastsAsLong) {
    PullRecording r;
    const int recorded = 640;  // ten seconds at 64 a second
    for (int i = 0; i < recorded; ++i) r.record(1.0 / 64, sampleAt(i));
    const std::vector<double> shown = playAll(r, 1.0 / 32);
    ASSERT_EQ(shown.size(), recorded / 2 + 1u);
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_DOUBLE_EQ(shown[i], 2.0 * i);
    EXPECT_DOUBLE_EQ(shown.back(), recorded - 1);
}

// At 60 and 30 a second the stamps only meet up to rounding, so a step can be
// one sample early or late, but playback keeps pace with the recording.
TEST(Replay, SixtyPerSecondPlayedAtThirtyKeepsPace) {
    PullRecording r;
    const int recorded = 600;  // ten seconds
    for (int i = 0; i < recorded; ++i) r.record(1.0 / 60, sampleAt(i));
    const std::vector<double> shown = playAll(r, 1.0 / 30);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(shown[i] - shown[i - 1], 1);
        EXPECT_LE(shown[i] - shown[i - 1], 3);
        // Never more than one sample away from every second one.
        EXPECT_NEAR(shown[i], 2.0 * i, 1.0);
    }
    EXPECT_DOUBLE_EQ(shown.back(), recorded - 1);
    EXPECT_NEAR(shown.size() / 30.0, recorded / 60.0, 1.0 / 30 + 1e-9);
}

TEST(Replay, PlayedAtTheRecordedRateShowsEverySample) {
    PullRecording r;
    for (int i = 0; i < 50; ++i) r.record(0.015625, sampleAt(i));  // exact in binary
    const std::vector<double> shown = playAll(r, 0.015625);
    // A stamp equal to the clock is not yet passed, so the first sample is
    // held one update longer; then each sample is shown once, in order.
    ASSERT_EQ(shown.size(), 51u);
    EXPECT_DOUBLE_EQ(shown[0], 0);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_DOUBLE_EQ(shown[i], i - 1.0);
}

TEST(Replay, ShortRecordingsAreDoneAtOnce) {
    PullRecording empty;
    empty.startPlayback();
    EXPECT_EQ(empty.play(1.0 / 60), nullptr);
    EXPECT_TRUE(empty.done());

    PullRecording one;
    one.record(1.0 / 60, sampleAt(7));
    one.startPlayback();
    const ReplaySample* s = one.play(1.0 / 60);
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->distance, 7);
    EXPECT_TRUE(one.done());
}

TEST(Replay, ClearForgetsTheRecording) {
    PullRecording r;
    r.record(0.5, sampleAt(1));
    r.record(0.5, sampleAt(2));
    r.startPlayback();
    r.play(2);
    r.clear();
    EXPECT_TRUE(r.samples().empty());
    EXPECT_TRUE(r.times().empty());
    EXPECT_EQ(r.keyIndex(), 1u);
    EXPECT_FALSE(r.done());
    EXPECT_DOUBLE_EQ(r.timeStamp(), 0);
}

}  // namespace
}  // namespace tg
