#pragma once

// The recording of one pull and its playback from the side once the tractor
// has stopped. Samples are shown as recorded, without interpolation, at the
// speed at which they were taken.

#include <cstddef>
#include <vector>

namespace tg {

// What the replay shows of one update, in the order it is recorded.
struct ReplaySample {
    double distance = 0;           // feet
    double wheelRotation = 0;      // degrees
    double sledWheelRotation = 0;  // degrees
    double dirtRate = 0;           // particles per second
    double bounceZ = 0;            // world units
    double x = 0;                  // lateral offset, world units
};

class PullRecording {
public:
    // One sample per update from the green light on; `delta` is that update's
    // frame time, so the first sample is stamped with it.
    void record(double delta, const ReplaySample& sample);

    // Starts playback from the first sample with the clock at 0.
    void startPlayback();

    // One update of playback: advances the clock by `delta` and returns the
    // sample to show, or nullptr when there is none. Once the last sample has
    // been reached `done()` holds.
    const ReplaySample* play(double delta);

    void clear();

    bool done() const { return done_; }
    double timeStamp() const { return timeStamp_; }     // seconds
    std::size_t keyIndex() const { return keyIndex_; }  // counts from 1
    const std::vector<double>& times() const { return times_; }
    const std::vector<ReplaySample>& samples() const { return samples_; }

private:
    std::vector<double> times_;  // seconds since the green light
    std::vector<ReplaySample> samples_;
    double timeStamp_ = 0;
    std::size_t keyIndex_ = 1;
    bool done_ = false;
};

}  // namespace tg
