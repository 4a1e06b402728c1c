// A board pull raced as a ghost beside the player's: run again by the pull
// screen itself from its inputs, one update for each of the player's, it
// stands where the verified pull stood at every update and ends at its
// verified distance; it never touches the player's own pull; on another
// day's track the pull is practice and nothing is sent.

#include "pull/ghost_pull.h"

#include <cmath>
#include <memory>
#include <string>

#include "base/number_text.h"
#include "contract/track_randomness.h"
#include "headless/pull_replay.h"
#include "pull/track_scene.h"
#include "race_fixture.h"
#include "support/ranked_pull.h"

namespace tg {
namespace {

inline constexpr std::uint32_t TODAYS_TRACK = 4242;

// A pull another player made on today's track, as the server would send it,
// and the distance it stood at after each of its updates.
struct BoardPull {
    std::shared_ptr<GhostPull> ghost = std::make_shared<GhostPull>();
    std::vector<double> distances;
};

BoardPull boardPull(const RankedPullPlay& how) {
    BoardPull out;
    PullSubmission s;
    std::string error;
    EXPECT_TRUE(decodeSubmission(playRankedPull(how), s, error)) << error;
    const PullReplayResult verified =
        replayPull(s.setup, how.seed, s.inputs, PullEntry{}, &out.distances);
    EXPECT_TRUE(verified.ok) << verified.error;
    EXPECT_EQ(verified.distance, s.distance);
    GhostPull& g = *out.ghost;
    g.id = "0123456789abcdef0123456789abcdef";
    g.name = "Ada";
    g.day = "2027-01-15";
    g.seed = how.seed;
    g.distance = verified.distance;
    g.stopSeconds = verified.stopSeconds;
    g.setup = s.setup;
    g.inputs = s.inputs;
    return out;
}

class GhostPullTest : public RaceTest {
protected:
    // The host knows today's track and holds a ticket for it.
    void online(std::uint32_t today) {
        game->callback("todaysTrack 0 " + std::to_string(today));
        platform.setHostReply("pullTicket", "T " + std::to_string(today));
    }
    void startAgainst(const std::shared_ptr<GhostPull>& ghost) {
        game->startPull(PullEntry{.ghost = ghost});
        frame();
    }
    void fullThrottle() { platform.pointerDown(0, centreX(*control("scrollBg")), 140); }
    // The last pull sent to the boards.
    std::string sent() const {
        std::string last;
        for (const std::string& c : hostCommands())
            if (c.rfind("submitPull ", 0) == 0) last = c.substr(11);
        return last;
    }
    void raceAndCheck(const BoardPull& board, bool throttleUp);
    PullSnapshot pull() const { return game->pullSnapshot().value_or(PullSnapshot{}); }
};

// Races `board` with the throttle up or not and checks the ghost at every
// update, its end and what the board and the boards are told.
void GhostPullTest::raceAndCheck(const BoardPull& board, bool throttleUp) {
    online(TODAYS_TRACK);
    startAgainst(board.ghost);
    if (throttleUp) fullThrottle();
    int checked = 0, wrong = 0;
    while (race->state() != PullState::Replay && checked < 20000) {
        frame();
        const PullSnapshot s = pull();
        ASSERT_TRUE(s.ghost);
        const int k = s.ghostUpdates - 1;
        if (k < 0 || k >= static_cast<int>(board.distances.size())) continue;
        ++checked;
        if (s.ghostDistance != board.distances[static_cast<std::size_t>(k)]) ++wrong;
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(wrong, 0);
    const PullSnapshot judged = pull();
    EXPECT_TRUE(judged.ghostEnded);
    EXPECT_EQ(judged.ghostUpdates, static_cast<int>(board.ghost->inputs.size()));
    EXPECT_EQ(judged.ghostMaxDistance, board.ghost->distance);
    EXPECT_FALSE(judged.practice);

    // The board says who went further and by how much; the chart has both.
    onResultBoardFor(3);
    const PullSnapshot shown = pull();
    const double mine = race->tractor().maxDistance;
    const double margin = std::fabs(mine - board.ghost->distance);
    const std::string who = mine > board.ghost->distance ? "You" : "Ada";
    EXPECT_EQ(shown.boardGhost, "Ada: " + formatFeet(board.ghost->distance) + " / " + who +
                                    " pulled " + formatNumber("%.2f", margin) + " ft further");
    EXPECT_TRUE(shown.chartHasBest);
    // Raced on today's track: ranked, naming the pull it raced.
    EXPECT_NE(sent().find(",\"against\":\"" + board.ghost->id + "\""), std::string::npos) << sent();
}

TEST_F(GhostPullTest, AShorterGhostStandsWhereItsPullStoodEveryUpdateAndEndsThere) {
    raceAndCheck(boardPull(RankedPullPlay{.seed = TODAYS_TRACK}), true);
}

TEST_F(GhostPullTest, AGhostStillPullingWhenThePlayerStopsIsRunToItsEndBeforeTheBoard) {
    raceAndCheck(boardPull(RankedPullPlay{.seed = TODAYS_TRACK, .varied = false}), false);
}

TEST_F(GhostPullTest, TheGhostIsDrawnSeeThroughInItsOwnLaneAndLeavesThePlayersPullAsItWas) {
    const BoardPull board = boardPull(RankedPullPlay{.seed = TODAYS_TRACK});
    // The same player's pull, first alone and then against the ghost.
    std::string alone, against;
    for (std::string* out : {&alone, &against}) {
        SetUp();
        online(TODAYS_TRACK);
        if (out == &alone)
            startQuickPull();
        else
            startAgainst(board.ghost);
        fullThrottle();
        runUntil(PullState::Racing);
        for (int i = 0; i < 120; ++i) frame();
        if (out == &against) {
            platform.beginFrame();
            game->render();
            int ghostPieces = 0;
            const double ghostX = LANE_CENTRE_X + GHOST_LANE_OFFSET;
            for (const HeadlessPlatform::DrawnModel& m : platform.models()) {
                if (m.opacity != GHOST_OPACITY) continue;
                ++ghostPieces;
                EXPECT_NEAR(m.position.x, ghostX, 15) << m.model << " " << m.subModel;
            }
            EXPECT_EQ(ghostPieces, 7);  // the tractor's three pieces, the sled's three, the weight
        }
        runUntil(PullState::Postrace);
        onResultBoardFor(2);
        *out = sent();
    }
    ASSERT_NE(alone, "");
    PullSubmission a, b;
    std::string error;
    ASSERT_TRUE(decodeSubmission(alone, a, error)) << error;
    ASSERT_TRUE(decodeSubmission(against, b, error)) << error;
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.inputs.throttle, b.inputs.throttle);
    EXPECT_EQ(a.inputs.size(), b.inputs.size());
    EXPECT_EQ(a.against, "");
    EXPECT_EQ(b.against, board.ghost->id);
}

TEST_F(GhostPullTest, OnAnotherDaysTrackThePullIsPracticeOnThatTrackAndNothingIsSent) {
    const BoardPull board = boardPull(RankedPullPlay{.seed = 99});
    online(TODAYS_TRACK);  // today's is another track
    startAgainst(board.ghost);
    EXPECT_TRUE(pull().practice);
    // No ticket is spent on it, and the track is the ghost's.
    EXPECT_EQ(countHost("pullTicket 0"), 0);
    EXPECT_EQ(race->tractor().trackRandomness, trackRandomnessOfSeed(99));
    fullThrottle();
    runUntil(PullState::Postrace);
    onResultBoardFor(3);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(control("challenge"), nullptr);  // nothing on the boards to challenge with
    EXPECT_TRUE(pull().ghostEnded);
    EXPECT_EQ(pull().ghostMaxDistance, board.ghost->distance);
}

TEST_F(GhostPullTest, ARankedPullsResultBoardOffersItsChallenge) {
    online(TODAYS_TRACK);
    startQuickPull();
    fullThrottle();
    runUntil(PullState::Postrace);
    onResultBoardFor(3);
    ASSERT_NE(control("challenge"), nullptr);
    tapControl("challenge");
    frame();
    EXPECT_EQ(countHost("shareChallenge T"), 1);
}

}  // namespace
}  // namespace tg
