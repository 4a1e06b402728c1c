#include "pull/result_board.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "pull/pull_chart.h"
#include "pull/race.h"
#include "pull/scoring.h"
#include "ui/layout.h"

namespace tg {

ResultBoardText resultBoardText(int result, double maxDistanceFeet, std::optional<double> goalFeet,
                                double award, std::optional<double> stopSeconds) {
    ResultBoardText text;
    if (goalFeet) {
        text.goal = "Goal " + formatNumber(*goalFeet) + " ft";
    } else {
        // A quick pull pays by the band it passes.
        text.goal = "Quick:";
        const char* sep = " ";
        for (const QuickPullReward& band : QUICK_PULL_REWARDS) {
            text.goal += sep + formatNumber(band.moreThanFeet);
            sep = " / ";
        }
        text.goal += " ft";
    }
    text.distance = formatPullResult(maxDistanceFeet, stopSeconds);
    text.won = result == RACE_RESULT_WIN;
    text.verdict = result == RACE_RESULT_WIN         ? "WON"
                   : result == RACE_RESULT_BAD_START ? "BAD START"
                                                     : "LOST";
    text.award = (award < 0 ? "" : "+") + formatNumber(award);
    return text;
}

GhostResultText ghostResultText(const std::string& name, double yourFeet,
                                std::optional<double> yourStopSeconds, double theirFeet,
                                std::optional<double> theirStopSeconds) {
    GhostResultText text;
    text.theirs = name + ": " + formatPullResult(theirFeet, theirStopSeconds);
    // At the stop both scored the same: the one who got there first is ahead.
    const bool bothStopped = yourStopSeconds && theirStopSeconds && yourFeet == theirFeet;
    const double margin = bothStopped ? *theirStopSeconds - *yourStopSeconds : yourFeet - theirFeet;
    text.yours = margin > 0 ? 1 : (margin < 0 ? -1 : 0);
    if (text.yours == 0) {
        text.verdict = "A dead heat";
        return text;
    }
    const std::string who = text.yours > 0 ? "You" : name;
    const double by = std::fabs(margin);
    const std::string amount = by < 0.005 ? "less than 0.01" : formatNumber("%.2f", by);
    text.verdict = bothStopped ? who + " reached the stop " + amount + " s sooner"
                               : who + " pulled " + amount + " ft further";
    return text;
}

}  // namespace tg

// --- the pull screen's result board --------------------------------------------------

namespace tg {

namespace {

inline constexpr const char* RESULT_BOARD = "race/Scoreboard2.png";
inline constexpr const char* CHART_BOARD = "race/Scoreboard.png";
inline constexpr const char* BOARD_FONT = "board";
inline constexpr const char* SMALL_FONT = "boardSmall";

// The chart's frame on its board, board pixels from the board's centre.
inline constexpr double CHART_LEFT = -205, CHART_RIGHT = 225;
inline constexpr double CHART_TOP = -128, CHART_BOTTOM = 100;

struct ChartInk {
    const char* texture;
    const char* label;
};
inline constexpr ChartInk RPM_INK{"race/Chart/Rpm.png", "rpm"};
inline constexpr ChartInk SPEED_INK{"race/Chart/Speed.png", "mph"};
inline constexpr ChartInk THROTTLE_INK{"race/Chart/Throttle.png", "throttle"};
inline constexpr ChartInk CLUTCH_INK{"race/Chart/Clutch.png", "clutch"};
inline constexpr ChartInk BEST_INK{"race/Chart/Best.png", "best"};
inline constexpr const char* GRID = "race/Chart/Grid.png";
inline constexpr const char* SLIP_MARK = "race/Chart/Slip.png";
inline constexpr const char* GOAL_MARK = "race/Chart/Goal.png";

// The right board's rows, layout units from its centre.
struct BoardRows {
    double goal, distance, ghost, verdict, award;
};
inline constexpr BoardRows PLAIN_BOARD_ROWS{-150, -80, 0, 4, 84};
inline constexpr BoardRows GHOST_BOARD_ROWS{-160, -104, -64, 24, 100};
// The prompt's centre with Challenge in the row of buttons under the boards.
inline constexpr double CHALLENGE_PROMPT_X = 280;

// A straight stroke from a to b, pixels.
void stroke(Platform& platform, const char* texture, Point a, Point b, double thickness,
            double opacity = 1.0) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length < 0.01) return;
    // A little longer than the gap, so the joints of a line do not crack.
    platform.drawQuad(texture, (a.x + b.x) / 2, (a.y + b.y) / 2, length + thickness * 0.6,
                      thickness, std::atan2(dy, dx), opacity);
}

}  // namespace

void Race::renderResultBoard() {
    Platform& platform = ctx_.platform;
    const double ui = uiScale(platform);
    // The two boards, their captions and the prompt are one group about the
    // middle of the screen: a quarter and three quarters of the way across
    // the reference layout.
    auto board = [&](double x, double y) { return placeOnScreen(platform, BOARD_ANCHOR, {x, y}); };
    const Size size = ctx_.textures.getTextureDimensions(RESULT_BOARD).value_or(Size{512, 448});
    const double boxW = size.width * ui;
    const double boxH = size.height * ui;
    const Point left = board(LAYOUT_WIDTH / 4, LAYOUT_HEIGHT / 2);
    const Point right = board(LAYOUT_WIDTH * 3 / 4, LAYOUT_HEIGHT / 2);

    // Left: the clock over the chart of the pull.
    platform.drawQuad(CHART_BOARD, left.x, left.y, boxW, boxH, 0);
    const std::string clock = formatNumber("%0.3f", run_.raceClock.value_or(0.0));
    platform.drawText(BOARD_FONT, "Time : " + clock, left.x - boxW * 0.4, left.y - 176 * ui, false);
    renderPullChart(left.x, left.y, ui);

    // Right: the goal, the distance, the verdict and the pay, counted in.
    platform.drawQuad(RESULT_BOARD, right.x, right.y, boxW, boxH, 0);
    const ResultBoardText text = resultBoardText(run_.result, run_.car->maxDistance,
                                                 ctx_.controller.pullEntry().goalDistance,
                                                 run_.award, run_.car->stopSeconds);
    const double labelX = right.x - boxW * 3 / 7;
    const double valueX = right.x + boxW * 0.02;
    // Against a ghost the rows open up for its two lines under the distance.
    const BoardRows rows = run_.ghost ? GHOST_BOARD_ROWS : PLAIN_BOARD_ROWS;
    const int shown = std::min(run_.resultCount + 1, 5);
    if (shown >= 1)
        platform.drawText(BOARD_FONT, text.goal, right.x, right.y + rows.goal * ui, true);
    if (shown >= 2) {
        platform.drawText(BOARD_FONT, "Distance:", labelX, right.y + rows.distance * ui, false);
        platform.drawText(BOARD_FONT, text.distance, valueX, right.y + rows.distance * ui, false);
    }
    // A beat of nothing after the distance (or the ghost's lines), then the
    // verdict and the pay, each on a counted row with its sound.
    if (shown >= 3) renderGhostOnBoard(right.x, right.y + rows.ghost * ui, ui);
    if (shown >= 4) {
        platform.drawText(text.won ? "boardWin" : "boardLose", text.verdict, right.x,
                          right.y + rows.verdict * ui, true);
    }
    if (shown >= 5) {
        platform.drawText(BOARD_FONT, "Award:", labelX, right.y + rows.award * ui, false);
        platform.drawText(BOARD_FONT, text.award, valueX, right.y + rows.award * ui, false);
    }

    if (run_.resultCount >= RESULTS_COUNT) {
        // Smaller and further left when Challenge joins the row of buttons.
        const bool challenge = control("challenge") != nullptr;
        const Point prompt = board(challenge ? CHALLENGE_PROMPT_X : 440, 700);
        platform.drawText(challenge ? BOARD_FONT : "boardPrompt", "Touch Screen To Return",
                          prompt.x, prompt.y, true);
    }
}

void Race::renderPullChart(double cx, double cy, double ui) {
    Platform& platform = ctx_.platform;
    const std::optional<double> goal = ctx_.controller.pullEntry().goalDistance;
    const PullChart chart = buildPullChart(run_.trace, chartSecondTrace(), goal);
    const double left = cx + CHART_LEFT * ui, right = cx + CHART_RIGHT * ui;
    const double top = cy + CHART_TOP * ui, bottom = cy + CHART_BOTTOM * ui;
    auto at = [&](ChartPoint p) {
        return Point{left + p.x * (right - left), bottom - p.y * (bottom - top)};
    };
    const double thin = std::max(1.0, 1.5 * ui);
    const double thick = std::max(2.0, 3.5 * ui);

    // Grid: the two bands' feet and tops, every 50 ft across, labelled
    // under the foot.
    for (double f : {CHART_PEDALS_FOOT, CHART_PEDALS_TOP, CHART_ENGINE_FOOT,
                     (CHART_ENGINE_FOOT + CHART_ENGINE_TOP) / 2, CHART_ENGINE_TOP}) {
        const double y = at({0, f}).y;
        stroke(platform, GRID, {left, y}, {right, y}, thin, 0.5);
    }
    stroke(platform, GRID, {left, bottom}, {right, bottom}, thin);
    const int steps = static_cast<int>(std::lround(chart.feetMax / 50));
    for (int k = 0; k <= steps; ++k) {
        const double x = left + (right - left) * k / steps;
        stroke(platform, GRID, {x, top}, {x, bottom}, thin, 0.5);
        // Every tick on a short axis; every other one on a long one.
        if (steps > 6 && k % 2 != 0) continue;
        std::string label = formatNumber(50.0 * k);
        if (k == steps) label += " ft";
        platform.drawText(SMALL_FONT, label, x, bottom + 18 * ui, true);
    }
    platform.drawText(
        SMALL_FONT,
        "up to " + formatNumber(chart.rpmMax) + " rpm, " + formatNumber(chart.mphMax) + " mph",
        left, top - 16 * ui, false);

    if (chart.goalX) {
        const double x = at({*chart.goalX, 0}).x;
        stroke(platform, GOAL_MARK, {x, top}, {x, bottom}, thick * 0.8, 0.8);
        platform.drawText(SMALL_FONT, "goal", x + 4 * ui, bottom - 14 * ui, false);
    }
    auto draw = [&](const ChartLine& line, const char* texture, double width, double opacity) {
        for (std::size_t i = 1; i < line.size(); ++i)
            stroke(platform, texture, at(line[i - 1]), at(line[i]), width, opacity);
    };
    draw(chart.clutch, CLUTCH_INK.texture, thin * 1.5, 1.0);
    draw(chart.throttle, THROTTLE_INK.texture, thin * 1.5, 1.0);
    draw(chart.speed, SPEED_INK.texture, thick, 1.0);
    draw(chart.rpm, RPM_INK.texture, thick, 1.0);
    // The best pull over the rest, thin and see-through, so a pull that
    // follows it closely still shows both.
    draw(chart.bestSpeed, BEST_INK.texture, thin * 1.5, 0.75);
    if (chart.slipX) {
        const double x = at({*chart.slipX, 0}).x;
        stroke(platform, SLIP_MARK, {x, top}, {x, bottom}, thick * 0.8, 0.9);
        platform.drawText(SMALL_FONT, "grip lost", x + 4 * ui, top + 14 * ui, false);
    }

    // Legend under the axis labels.
    std::vector<std::pair<const ChartInk*, std::string>> legend = {
        {&RPM_INK, RPM_INK.label},
        {&SPEED_INK, SPEED_INK.label},
        {&THROTTLE_INK, THROTTLE_INK.label},
        {&CLUTCH_INK, CLUTCH_INK.label}};
    if (chart.bestFeet) {
        const std::string label =
            run_.ghost ? run_.ghost->pull().name + " " +
                             formatPullResult(*chart.bestFeet, run_.ghost->stopSeconds())
                       : "best " + formatFeet(*chart.bestFeet);
        legend.push_back({&BEST_INK, label});
    }
    double x = left;
    double y = bottom + 50 * ui;
    for (const auto& [ink, label] : legend) {
        const double width = 24 * ui + platform.measureText(SMALL_FONT, label).width;
        if (x > left && x + width > right) {
            x = left;
            y += 28 * ui;
        }
        stroke(platform, ink->texture, {x, y}, {x + 18 * ui, y}, thick);
        x += 24 * ui;
        platform.drawText(SMALL_FONT, label, x, y, false);
        x += platform.measureText(SMALL_FONT, label).width + 14 * ui;
    }
}

}  // namespace tg
