// What the pull server spends verifying one submission: a recorded pull run
// again from its set-up, seed and inputs to its judged distance.

#include <benchmark/benchmark.h>

#include "headless/pull_replay.h"
#include "support/ranked_pull.h"

namespace {

void BM_ReplayARecordedPull(benchmark::State& state) {
    tg::RankedPullPlay play;
    play.seed = 12345;
    play.varied = state.range(0) != 0;
    tg::PullSubmission submission;
    std::string error;
    if (!tg::decodeSubmission(tg::playRankedPull(play), submission, error)) {
        state.SkipWithError("the pull sent no submission");
        return;
    }
    for (auto _ : state) {
        const tg::PullReplayResult replay =
            tg::replayPull(submission.setup, play.seed, submission.inputs);
        if (!replay.ok || replay.distance != submission.distance) {
            state.SkipWithError("the replay reached another distance");
            return;
        }
        benchmark::DoNotOptimize(replay.distance);
    }
    state.counters["updates"] = static_cast<double>(submission.inputs.size());
}
BENCHMARK(BM_ReplayARecordedPull)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
