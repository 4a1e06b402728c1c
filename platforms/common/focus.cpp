#include "common/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tg {

namespace {

// Two buttons are in one row when their tops are closer than half the
// lower one's height: a tall button beside a short one reads with it.
bool sameRow(const FocusTarget& a, const FocusTarget& b) {
    const double h = std::min(a.bottom - a.top, b.bottom - b.top);
    return std::fabs(a.top - b.top) < h / 2;
}

// How far `to` lies ahead of `from` in the pushed direction (centre to
// centre), and how far off to the side.
struct Offset {
    double ahead = 0, aside = 0;
};
Offset offset(const FocusTarget& from, const FocusTarget& to, FocusMove direction) {
    const double dx = to.centreX() - from.centreX();
    const double dy = to.centreY() - from.centreY();
    switch (direction) {
        case FocusMove::Up:
            return {-dy, dx};
        case FocusMove::Down:
            return {dy, dx};
        case FocusMove::Left:
            return {-dx, dy};
        default:
            return {dx, dy};
    }
}

bool vertical(FocusMove direction) {
    return direction == FocusMove::Up || direction == FocusMove::Down;
}

// The gap between the two along the side: none when they overlap there.
double sideGap(const FocusTarget& a, const FocusTarget& b, FocusMove direction) {
    if (vertical(direction)) return std::max({0.0, a.left - b.right, b.left - a.right});
    return std::max({0.0, a.top - b.bottom, b.top - a.bottom});
}

// Where a push leads from `from`. Across (left, right): a button of the
// same row, the nearest; else one no further to the side than ahead. Down
// and up: the next row that way (of the buttons in the column or not far
// off it), and in it the button nearest the same column, so a list is
// walked row by row wherever its knobs stand.
const FocusTarget* nextThatWay(const FocusTarget& from, const std::vector<const FocusTarget*>& all,
                               FocusMove direction) {
    std::vector<const FocusTarget*> ahead;
    for (const FocusTarget* t : all) {
        const Offset o = offset(from, *t, direction);
        if (o.ahead <= 0.5) continue;
        // Up and down keep to the column, or near it: not off across the screen.
        if (vertical(direction) && sideGap(from, *t, direction) > 0 &&
            std::fabs(o.aside) > 3 * o.ahead)
            continue;
        ahead.push_back(t);
    }
    if (ahead.empty()) return nullptr;
    const FocusTarget* best = nullptr;
    double bestScore = std::numeric_limits<double>::max();
    if (!vertical(direction)) {
        for (const FocusTarget* t : ahead) {
            if (sideGap(from, *t, direction) > 0) continue;
            const double score = offset(from, *t, direction).ahead;
            if (score < bestScore) best = t, bestScore = score;
        }
        if (best != nullptr) return best;
        for (const FocusTarget* t : ahead) {
            const Offset o = offset(from, *t, direction);
            if (std::fabs(o.aside) > o.ahead) continue;
            const double score = o.ahead + 2 * std::fabs(o.aside);
            if (score < bestScore) best = t, bestScore = score;
        }
        return best;
    }
    // The next row: the nearest button ahead, and those about as far.
    const FocusTarget* nearest = *std::min_element(
        ahead.begin(), ahead.end(), [&](const FocusTarget* a, const FocusTarget* b) {
            return offset(from, *a, direction).ahead < offset(from, *b, direction).ahead;
        });
    const double rowAhead = offset(from, *nearest, direction).ahead;
    const double tolerance = (nearest->bottom - nearest->top) / 2;
    for (const FocusTarget* t : ahead) {
        const Offset o = offset(from, *t, direction);
        if (o.ahead > rowAhead + tolerance) continue;
        // Overlapping the column first, then the nearest middle.
        const double score = sideGap(from, *t, direction) * 1e6 + std::fabs(o.aside);
        if (score < bestScore) best = t, bestScore = score;
    }
    return best;
}

// Whether `a` comes before `b` in reading order.
bool readsBefore(const FocusTarget& a, const FocusTarget& b) {
    if (sameRow(a, b)) return a.centreX() < b.centreX();
    return a.top < b.top;
}

}  // namespace

void FocusNavigator::setTargets(std::vector<FocusTarget> targets) {
    // An open dialog holds the focus: only its buttons are visited, and the
    // focus goes into it at once; it comes back where it was when it closes.
    const bool anyHolds = std::any_of(targets.begin(), targets.end(),
                                      [](const FocusTarget& t) { return t.holdsFocus; });
    if (anyHolds)
        targets.erase(std::remove_if(targets.begin(), targets.end(),
                                     [](const FocusTarget& t) { return !t.holdsFocus; }),
                      targets.end());
    targets_ = std::move(targets);
    if (anyHolds && !held_) {
        held_ = true;
        beforeDialog_ = focus_;
        beforeDialogPlace_ = last_;
        const std::vector<const FocusTarget*> order = readingOrder();
        focus_ = order.empty() ? std::string() : order.front()->key();
        last_.reset();
        awayFor_ = 0;
    } else if (!anyHolds && held_) {
        held_ = false;
        focus_ = beforeDialog_;
        last_ = beforeDialogPlace_;
        awayFor_ = 0;
    }
    if (focus_.empty()) return;
    if (const FocusTarget* f = find(focus_)) {
        last_ = *f;
        awayFor_ = 0;
        return;
    }
    if (!last_ || ++awayFor_ < FOCUS_AWAY_UPDATES) return;
    // Gone for good: the focus goes to what stands at its place now.
    if (const FocusTarget* n = nearestTo(*last_)) {
        focus_ = n->key();
        last_ = *n;
        awayFor_ = 0;
    }
}

void FocusNavigator::startAfresh() {
    focus_.clear();
    last_.reset();
    awayFor_ = 0;
    held_ = false;
    beforeDialog_.clear();
    beforeDialogPlace_.reset();
}

const FocusTarget* FocusNavigator::find(const std::string& key) const {
    if (key.empty()) return nullptr;
    for (const FocusTarget& t : targets_)
        if (t.key() == key) return &t;
    return nullptr;
}

const FocusTarget* FocusNavigator::focused() const {
    return find(focus_);
}

const FocusTarget* FocusNavigator::ring() const {
    if (const FocusTarget* f = focused()) return f;
    return last_ && !focus_.empty() ? &*last_ : nullptr;
}

const FocusTarget* FocusNavigator::nearestTo(const FocusTarget& place) const {
    const FocusTarget* best = nullptr;
    double bestDistance = std::numeric_limits<double>::max();
    for (const FocusTarget& t : targets_) {
        const double d = std::hypot(t.centreX() - place.centreX(), t.centreY() - place.centreY());
        if (d < bestDistance) best = &t, bestDistance = d;
    }
    return best;
}

std::vector<const FocusTarget*> FocusNavigator::readingOrder() const {
    std::vector<const FocusTarget*> byTop;
    for (const FocusTarget& t : targets_) byTop.push_back(&t);
    std::stable_sort(byTop.begin(), byTop.end(),
                     [](const FocusTarget* a, const FocusTarget* b) { return a->top < b->top; });
    // Rows from the top, each led by its highest button; left to right within.
    std::vector<const FocusTarget*> order;
    std::size_t rowStart = 0;
    for (std::size_t i = 0; i <= byTop.size(); ++i) {
        if (i < byTop.size() && sameRow(*byTop[rowStart], *byTop[i])) continue;
        std::vector<const FocusTarget*> row(byTop.begin() + static_cast<long>(rowStart),
                                            byTop.begin() + static_cast<long>(i));
        std::stable_sort(row.begin(), row.end(), [](const FocusTarget* a, const FocusTarget* b) {
            return a->centreX() < b->centreX();
        });
        order.insert(order.end(), row.begin(), row.end());
        rowStart = i;
    }
    return order;
}

void FocusNavigator::move(FocusMove direction) {
    const FocusTarget* current = focused();
    const FocusTarget* origin = ring();
    const std::vector<const FocusTarget*> order = readingOrder();
    if (order.empty()) return;
    if (!visible_ || origin == nullptr) {
        visible_ = true;
        // Shown again: where it was, or on what stands there now.
        if (origin == nullptr) {
            focus_ = order.front()->key();
        } else if (current == nullptr) {
            const FocusTarget* n = nearestTo(*origin);
            focus_ = n->key();
            last_ = *n;
            awayFor_ = 0;
        }
        return;
    }
    const FocusTarget* next = nullptr;
    if (direction == FocusMove::Next || direction == FocusMove::Previous) {
        // Round and round, as Tab goes; from a button that is away, on from
        // its place.
        const bool forward = direction == FocusMove::Next;
        const auto at = current != nullptr
                            ? std::find(order.begin(), order.end(), current)
                            : std::find_if(order.begin(), order.end(), [&](const FocusTarget* t) {
                                  return readsBefore(*origin, *t);
                              });
        const std::size_t n = order.size();
        const std::size_t i = static_cast<std::size_t>(at - order.begin());
        if (current != nullptr)
            next = order[forward ? (i + 1) % n : (i + n - 1) % n];
        else
            next = order[forward ? i % n : (i + n - 1) % n];
    } else {
        next = nextThatWay(*origin, order, direction);
    }
    // Nothing that way: the focus stays.
    if (next != nullptr) {
        focus_ = next->key();
        last_ = *next;
        awayFor_ = 0;
    }
}

}  // namespace tg
