/*
 * Gathers slider and nitrous events between updates and folds them into the per-update input lists
 * when the update is sampled.
 */
#include "pull/pull_recording.h"

namespace tg {

void PullRecorder::throttleSet(double value) {
    throttle_ = value;
    throttleSet_ = true;
}

void PullRecorder::clutchSet(double value) {
    clutch_ = value;
    clutchSet_ = true;
}

void PullRecorder::nitrousPressed() {
    nitrous_ = true;
}

void PullRecorder::sample(double frameSeconds, double tiltX, double tiltY) {
    // Taken before the pushes, so it names the sample about to be added; two throttle events
    // before it leave one entry, with the later value.
    const int index = static_cast<int>(inputs_.size());
    if (throttleSet_) inputs_.throttleSet.push_back(index);
    if (clutchSet_) inputs_.clutchSet.push_back(index);
    if (nitrous_) inputs_.nitrousPressed.push_back(index);
    throttleSet_ = clutchSet_ = nitrous_ = false;
    inputs_.frameSeconds.push_back(frameSeconds);
    inputs_.throttle.push_back(throttle_);
    inputs_.clutch.push_back(clutch_);
    inputs_.tiltX.push_back(tiltX);
    inputs_.tiltY.push_back(tiltY);
}

}  // namespace tg
