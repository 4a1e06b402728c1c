// The pull screen's result board and the chart of the pull on it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "data/asset_registry.h"
#include "pull/light_tree.h"
#include "pull/pull_chart.h"
#include "pull/race.h"
#include "pull/result_board.h"
#include "pull/scoring.h"
#include "ui/layout.h"

namespace tg {

namespace {

inline constexpr const char* RESULT_BOARD = "race/Scoreboard2.png";
inline constexpr const char* CHART_BOARD = "race/Scoreboard.png";
inline constexpr const char* BOARD_FONT = "board";
inline constexpr const char* SMALL_FONT = "boardSmall";
inline constexpr const char* CHART_FONT = "chartSmall";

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

// A straight stroke from a to b, pixels.
void stroke(Platform& platform, const char* texture, Point a, Point b, double thickness,
            double opacity = 1.0) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length < 0.01) return;
    // A little longer than the gap, so the joints of a line do not crack.
    platform.draw().drawQuad(texture, (a.x + b.x) / 2, (a.y + b.y) / 2, length + thickness * 0.6,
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
    platform.draw().drawQuad(CHART_BOARD, left.x, left.y, boxW, boxH, 0);
    const std::string clock = formatNumber("%0.3f", run_.raceClock.value_or(0.0));
    platform.draw().drawText(BOARD_FONT, "Time : " + clock, left.x - boxW * 0.4, left.y - 176 * ui,
                             false);
    renderPullChart(left.x, left.y, ui);

    // Right: the goal, the distance, the verdict and the pay, counted in.
    platform.draw().drawQuad(RESULT_BOARD, right.x, right.y, boxW, boxH, 0);
    const ResultBoardText text = resultBoardText(run_.result, run_.car->maxDistance,
                                                 ctx_.controller.pullEntry().goalDistance,
                                                 run_.award, run_.car->stopSeconds);
    const double labelX = right.x - boxW * 3 / 7;
    const double valueX = right.x + boxW * 0.02;
    // Against a ghost the rows open up for its two lines under the distance.
    const BoardRows rows = run_.ghost ? GHOST_BOARD_ROWS : PLAIN_BOARD_ROWS;
    const int shown = std::min(run_.board.rows + 1, 5);
    if (shown >= 1)
        platform.draw().drawText(BOARD_FONT, text.goal, right.x, right.y + rows.goal * ui, true);
    if (shown >= 2) {
        platform.draw().drawText(BOARD_FONT, "Distance:", labelX, right.y + rows.distance * ui,
                                 false);
        platform.draw().drawText(BOARD_FONT, text.distance, valueX, right.y + rows.distance * ui,
                                 false);
    }
    // A beat of nothing after the distance (or the ghost's lines), then the
    // verdict and the pay, each on a counted row with its sound.
    if (shown >= 3) renderGhostOnBoard(right.x, right.y + rows.ghost * ui, ui);
    if (shown >= 4) {
        platform.draw().drawText(text.won ? "boardWin" : "boardLose", text.verdict, right.x,
                                 right.y + rows.verdict * ui, true);
    }
    if (shown >= 5) {
        platform.draw().drawText(BOARD_FONT, "Award:", labelX, right.y + rows.award * ui, false);
        platform.draw().drawText(BOARD_FONT, text.award, valueX, right.y + rows.award * ui, false);
    }

    // A launch that bogged down says why over the boards.
    renderNotice(true);

    if (run_.board.rows >= RESULTS_COUNT) {
        const ReturnPromptLook look = returnPromptLook();
        const Point prompt = board(look.place.x, look.place.y);
        platform.draw().drawText(look.font, returnPrompt(), prompt.x, prompt.y, true);
    }
}

namespace {

// A name on the chart's strip of labels: wanted just right of `anchor` (a
// mark's x, pixels), drawn at `left`.
struct StripLabel {
    std::string text;
    double anchor = 0;
    double width = 0;
    double left = 0;
};

// Places a row of names left to right beside their marks, none over another
// nor past the chart's sides.
void placeRow(std::vector<StripLabel>& row, double left, double right, double gap) {
    std::stable_sort(row.begin(), row.end(),
                     [](const StripLabel& a, const StripLabel& b) { return a.anchor < b.anchor; });
    double end = left - gap;
    for (StripLabel& l : row) {
        l.left = std::max(l.anchor + gap, end + gap);
        end = l.left + l.width;
    }
    // Pushed back from the right side, each before the one after it.
    double limit = right;
    for (auto it = row.rbegin(); it != row.rend(); ++it) {
        it->left = std::max(left, std::min(it->left, limit - it->width));
        limit = it->left - gap;
    }
}

}  // namespace

void Race::renderPullChart(double cx, double cy, double ui) {
    Platform& platform = ctx_.platform;
    const std::optional<double> goal = ctx_.controller.pullEntry().goalDistance;
    const PullChart chart = buildPullChart(run_.trace, chartSecondTrace(), goal);
    const double left = cx + CHART_LEFT * ui, right = cx + CHART_RIGHT * ui;
    const double top = cy + CHART_TOP * ui, bottom = cy + CHART_BOTTOM * ui;
    // The strip of the marks' names grows where letters are drawn larger
    // than the chart (a phone keeps them readable), so its two rows never
    // stand on each other; the bands give up the room in proportion.
    const double strip = CHART_LABELS_TOP - CHART_LABELS_FOOT;
    const double letters = platform.draw().measureText(CHART_FONT, "grip lost").height;
    const double wanted = std::min(0.5, 2.2 * letters / (bottom - top));
    const double shrink = (1 - std::max(strip, wanted)) / (1 - strip);
    const double foot = CHART_LABELS_FOOT * shrink;
    const double roof = 1 - (1 - CHART_LABELS_TOP) * shrink;
    auto height = [&](double y) {
        if (y <= CHART_LABELS_FOOT) return y * shrink;
        if (y >= CHART_LABELS_TOP) return roof + (y - CHART_LABELS_TOP) * shrink;
        return foot + (y - CHART_LABELS_FOOT) * (roof - foot) / strip;
    };
    auto at = [&](ChartPoint p) {
        return Point{left + p.x * (right - left), bottom - height(p.y) * (bottom - top)};
    };
    auto xAt = [&](double x) { return at({x, 0}).x; };
    const double thin = std::max(1.0, 1.5 * ui);
    const double thick = std::max(2.0, 3.5 * ui);
    const double green = xAt(CHART_LAUNCH_SHARE);

    // Grid: the bands' feet and tops; across, every second of the countdown
    // and every 50 ft of the pull, labelled under the foot.
    for (double f : {CHART_PEDALS_FOOT, CHART_PEDALS_TOP, CHART_ENGINE_FOOT,
                     (CHART_ENGINE_FOOT + CHART_ENGINE_TOP) / 2, CHART_ENGINE_TOP}) {
        const double y = at({0, f}).y;
        stroke(platform, GRID, {left, y}, {right, y}, thin, 0.5);
    }
    stroke(platform, GRID, {left, bottom}, {right, bottom}, thin);
    for (int second = 0; second < static_cast<int>(GREEN_LIGHT_SECONDS); ++second) {
        const double x = xAt(chartCountdownX(second));
        stroke(platform, GRID, {x, top}, {x, bottom}, thin, 0.25);
    }
    // Under the countdown its two ends, the stage lamp and the green, where
    // the feet begin.
    const double labelY = bottom + 18 * ui;
    platform.draw().drawText(CHART_FONT, "stage", left, labelY, false);
    platform.draw().drawText(CHART_FONT, "green", green, labelY, true);
    const int steps = static_cast<int>(std::lround(chart.feetMax / 50));
    // The feet under their ticks, the last ending at the chart's side (not
    // over the board's edge); one that would crowd the next is left out.
    struct AxisLabel {
        std::string text;
        double left, width;
    };
    std::vector<AxisLabel> feet;
    for (int k = 1; k <= steps; ++k) {
        const double x = xAt(chartDistanceX(50.0 * k, chart.feetMax));
        stroke(platform, GRID, {x, top}, {x, bottom}, thin, 0.5);
        const std::string text = formatNumber(50.0 * k) + (k == steps ? " ft" : "");
        const double width = platform.draw().measureText(CHART_FONT, text).width;
        feet.push_back({text, k == steps ? right - width : x - width / 2, width});
    }
    stroke(platform, GRID, {green, top}, {green, bottom}, thin);
    // Wide enough for the slant of the letters and their outline.
    const double labelGap = 18 * ui;
    double nextLeft = std::numeric_limits<double>::max();
    const double greenEnd = green + platform.draw().measureText(CHART_FONT, "green").width / 2;
    for (auto it = feet.rbegin(); it != feet.rend(); ++it) {
        const bool last = it == feet.rbegin();
        if (!last && (it->left + it->width + labelGap > nextLeft || it->left < greenEnd + labelGap))
            continue;
        platform.draw().drawText(CHART_FONT, it->text, it->left, labelY, false);
        nextLeft = it->left;
    }
    platform.draw().drawText(
        CHART_FONT,
        "up to " + formatNumber(chart.rpmMax) + " rpm, " + formatNumber(chart.mphMax) + " mph",
        left, top - 16 * ui, false);

    if (chart.goalX)
        stroke(platform, GOAL_MARK, {xAt(*chart.goalX), top}, {xAt(*chart.goalX), bottom},
               thick * 0.8, 0.8);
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
    draw(chart.bestLaunch, BEST_INK.texture, thin * 1.5, 0.75);
    if (chart.slipX)
        stroke(platform, SLIP_MARK, {xAt(*chart.slipX), top}, {xAt(*chart.slipX), bottom},
               thick * 0.8, 0.9);
    // The engine at the green, this pull's and the best's: a tick each on
    // the green's line.
    const double tick = 10 * ui;
    if (chart.bestLaunchAt) {
        const Point p = at(*chart.bestLaunchAt);
        stroke(platform, BEST_INK.texture, {p.x - tick, p.y}, {p.x + tick, p.y}, thick, 1.0);
    }
    if (chart.launch) {
        const Point p = at(*chart.launch);
        stroke(platform, RPM_INK.texture, {p.x - tick, p.y}, {p.x + tick, p.y}, thick * 1.4, 1.0);
    }

    // The marks' names, on the strip between the bands where no line runs:
    // the launch's over the distance marks'.
    const double gap = 14 * ui;
    auto label = [&](const std::string& text, double anchor) {
        return StripLabel{text, anchor, platform.draw().measureText(CHART_FONT, text).width, 0};
    };
    std::vector<StripLabel> launchRow, markRow;
    if (chart.launchRpm) launchRow.push_back(label(launchLabel("launch", *chart.launchRpm), green));
    if (chart.bestLaunchRpm)
        launchRow.push_back(label(launchLabel(run_.ghost ? run_.ghost->pull().name.c_str() : "best",
                                              *chart.bestLaunchRpm),
                                  green + 1e-6));
    if (chart.slipX) markRow.push_back(label("grip lost", xAt(*chart.slipX)));
    if (chart.goalX) markRow.push_back(label("goal", xAt(*chart.goalX)));
    const std::pair<std::vector<StripLabel>*, double> rows[] = {
        {&launchRow, CHART_LABELS_FOOT + strip * 0.75},
        {&markRow, CHART_LABELS_FOOT + strip * 0.25}};
    for (const auto& [row, height] : rows) {
        placeRow(*row, left, right, gap);
        for (const StripLabel& l : *row)
            platform.draw().drawText(CHART_FONT, l.text, l.left, at({0, height}).y, false);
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
    for (const auto& [ink, text] : legend) {
        const double width = 24 * ui + platform.draw().measureText(SMALL_FONT, text).width;
        if (x > left && x + width > right) {
            x = left;
            y += 28 * ui;
        }
        stroke(platform, ink->texture, {x, y}, {x + 18 * ui, y}, thick);
        x += 24 * ui;
        platform.draw().drawText(SMALL_FONT, text, x, y, false);
        x += platform.draw().measureText(SMALL_FONT, text).width + 14 * ui;
    }
}

}  // namespace tg
