#include "pull/replay.h"

namespace tg {

void PullRecording::record(double delta, const ReplaySample& sample) {
    timeStamp_ += delta;
    times_.push_back(timeStamp_);
    samples_.push_back(sample);
}

void PullRecording::startPlayback() {
    timeStamp_ = 0;
    keyIndex_ = 1;
    done_ = false;
}

const ReplaySample* PullRecording::play(double delta) {
    timeStamp_ += delta;
    const std::size_t count = samples_.size();
    // A recording with fewer than two samples has nothing to play through.
    if (count <= keyIndex_) {
        done_ = true;
        return count == 0 ? nullptr : &samples_[count - 1];
    }
    // Indices count from 1: times_[keyIndex_] is the stamp of the next sample.
    while (times_[keyIndex_] < timeStamp_) {
        ++keyIndex_;
        if (keyIndex_ >= count) {
            done_ = true;
            break;
        }
    }
    return &samples_[keyIndex_ - 1];
}

void PullRecording::clear() {
    times_.clear();
    samples_.clear();
    timeStamp_ = 0;
    keyIndex_ = 1;
    done_ = false;
}

}  // namespace tg
