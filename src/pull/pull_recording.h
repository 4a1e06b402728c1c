#pragma once

// The inputs of a ranked pull as it runs, in the submission's terms.

#include "contract/submission.h"

namespace tg {

// Collects the inputs while a pull runs: events as they come, one sample
// per update.
class PullRecorder {
public:
    void throttleSet(double value);
    void clutchSet(double value);
    void nitrousPressed();
    void sample(double frameSeconds, double tiltX, double tiltY);
    const PullInputs& inputs() const { return inputs_; }

private:
    PullInputs inputs_;
    double throttle_ = 0, clutch_ = 0;
    bool throttleSet_ = false, clutchSet_ = false, nitrous_ = false;
};

}  // namespace tg
