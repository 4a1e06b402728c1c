// The pull's feedback rules: what the player is shown and played around the
// physics, advanced from what the pull reads after each update.

#include "pull/pull_feedback.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "pull/light_tree.h"

namespace tg {

double slipSignOpacity(double secondsSinceGreen) {
    // Flashing, so it catches the eye beside the steady dials: lit for most
    // of each beat, never quite gone, so it can be read at any moment.
    const double beat = std::fmod(secondsSinceGreen * SLIP_FLASHES_PER_SECOND, 1.0);
    return beat < SLIP_LIT_SHARE ? 1.0 : SLIP_DIM_OPACITY;
}

FeedbackCues advanceFeedback(PullFeedback& fb, const FeedbackReading& r, double delta) {
    FeedbackCues cues;
    const bool racing = r.state == PullState::Racing;
    if (racing) fb.secondsSinceGreen += delta;

    // The drive's engagement, then at the green the engine as the pull
    // begins and whether it bogged.
    const bool running = r.state == PullState::Counting || racing;
    if (running && !fb.engagedRpm && r.gear >= 1) fb.engagedRpm = r.rpm;
    if (racing && !r.launchKnown) {
        cues.launchRpm = r.rpm;
        fb.bogged = fb.engagedRpm && *fb.engagedRpm < BOGGED_RPM && r.speed < BOGGED_SPEED;
    }

    cues.lampsLitBefore = fb.treeLampsLit;
    fb.treeLampsLit = std::max(fb.treeLampsLit, treeLampsDue(r.state, r.countdownSeconds));

    const bool staging = r.state == PullState::Prerace || r.state == PullState::Counting;
    const double target = staging && r.throttle < THROTTLE_HELD_UP ? 1 : 0;
    const double step = THROTTLE_CUE_FADE_PER_SECOND * delta;
    if (fb.throttleCueOpacity < target)
        fb.throttleCueOpacity = std::min(target, fb.throttleCueOpacity + step);
    else
        fb.throttleCueOpacity = std::max(target, fb.throttleCueOpacity - step);

    const bool slip = racing && !r.finished && r.slipping;
    cues.slipBegan = slip && !fb.slipping;
    cues.slipEnded = !slip && fb.slipping;
    fb.slipping = slip;

    if (racing) {
        if (!fb.fullPull && r.distance >= r.trackFeet) {
            fb.fullPull = true;
            cues.fullPull = true;
            fb.bannerTitle = "FULL PULL";
            fb.bannerText.clear();
            fb.bannerTimeLeft = FULL_PULL_BANNER_SECONDS;
        }
        // The dead stop: the horn, and the distance held up until the
        // judging, instead of seconds of nothing.
        if (!fb.stopMarked && r.stopped) {
            fb.stopMarked = true;
            cues.stopHorn = true;
            fb.bannerTitle = fb.fullPull ? "FULL PULL" : "STOP";
            fb.bannerText = formatPullResult(r.maxDistance, r.stopSeconds);
            fb.bannerHeld = true;
        }
    } else if (r.state == PullState::Replay || r.state == PullState::Postrace) {
        fb.bannerHeld = false;
        fb.bannerTimeLeft = 0;
    }
    if (!fb.bannerHeld) fb.bannerTimeLeft = std::max(0.0, fb.bannerTimeLeft - delta);

    const bool liftCounts = running && !r.finished;
    if (r.throttle >= BACKFIRE_FROM) {
        fb.throttleHeldHigh = true;
    } else if (r.throttle <= BACKFIRE_TO && fb.throttleHeldHigh) {
        fb.throttleHeldHigh = false;
        cues.backfire = liftCounts && r.rpm >= BACKFIRE_RPM;
    }
    return cues;
}

bool bannerShown(const PullFeedback& fb) {
    return fb.bannerHeld || fb.bannerTimeLeft > 0;
}

}  // namespace tg
