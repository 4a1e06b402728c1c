#include "common/focus.h"

#include <algorithm>
#include <cmath>

namespace tg {

namespace {

// Two buttons are in one row when their middles are closer than half the
// lower one's height.
bool sameRow(const FocusTarget& a, const FocusTarget& b) {
    const double h = std::min(a.bottom - a.top, b.bottom - b.top);
    return std::fabs(a.centreY() - b.centreY()) < h / 2;
}

// How far `to` lies from `from` in the pushed direction: none when it is not
// that way at all. Straying sideways costs double, so the button straight
// ahead wins over a nearer one off to the side.
std::optional<double> distanceThatWay(const FocusTarget& from, const FocusTarget& to,
                                      FocusMove direction) {
    const double dx = to.centreX() - from.centreX();
    const double dy = to.centreY() - from.centreY();
    double ahead = 0, aside = 0;
    switch (direction) {
        case FocusMove::Up:
            ahead = -dy, aside = dx;
            break;
        case FocusMove::Down:
            ahead = dy, aside = dx;
            break;
        case FocusMove::Left:
            ahead = -dx, aside = dy;
            break;
        case FocusMove::Right:
            ahead = dx, aside = dy;
            break;
        default:
            return std::nullopt;
    }
    // Ahead means more ahead than aside: a push up does not reach a button
    // that is mostly to the right.
    if (ahead <= 0 || std::fabs(aside) > ahead * 2) return std::nullopt;
    return ahead + 2 * std::fabs(aside);
}

// Whether `to` lies across the path `from` sweeps when moving that way: such
// a button wins over any off to the side, however near.
bool inBeam(const FocusTarget& from, const FocusTarget& to, FocusMove direction) {
    if (direction == FocusMove::Up || direction == FocusMove::Down)
        return to.left < from.right && to.right > from.left;
    return to.top < from.bottom && to.bottom > from.top;
}

}  // namespace

void FocusNavigator::setTargets(std::vector<FocusTarget> targets) {
    // The focus keeps its name while its button is away: a pressed button
    // takes no touch for a moment, and comes back.
    targets_ = std::move(targets);
}

const FocusTarget* FocusNavigator::find(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (const FocusTarget& t : targets_)
        if (t.name == name) return &t;
    return nullptr;
}

const FocusTarget* FocusNavigator::focused() const {
    return find(focus_);
}

std::vector<const FocusTarget*> FocusNavigator::readingOrder() const {
    std::vector<const FocusTarget*> byHeight;
    for (const FocusTarget& t : targets_) byHeight.push_back(&t);
    std::stable_sort(
        byHeight.begin(), byHeight.end(),
        [](const FocusTarget* a, const FocusTarget* b) { return a->centreY() < b->centreY(); });
    // Rows from the top, each led by its highest button; left to right within.
    std::vector<const FocusTarget*> order;
    std::size_t rowStart = 0;
    for (std::size_t i = 0; i <= byHeight.size(); ++i) {
        if (i < byHeight.size() && sameRow(*byHeight[rowStart], *byHeight[i])) continue;
        std::vector<const FocusTarget*> row(byHeight.begin() + static_cast<long>(rowStart),
                                            byHeight.begin() + static_cast<long>(i));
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
    const std::vector<const FocusTarget*> order = readingOrder();
    if (order.empty()) return;
    if (!visible_ || current == nullptr) {
        visible_ = true;
        if (current == nullptr) focus_ = order.front()->name;
        return;
    }
    if (direction == FocusMove::Next || direction == FocusMove::Previous) {
        const auto at = std::find(order.begin(), order.end(), current);
        const std::size_t i = static_cast<std::size_t>(at - order.begin());
        const std::size_t n = order.size();
        // Round and round, as Tab goes.
        const std::size_t next = direction == FocusMove::Next ? (i + 1) % n : (i + n - 1) % n;
        focus_ = order[next]->name;
        return;
    }
    const FocusTarget* best = nullptr;
    double bestDistance = 0;
    bool bestInBeam = false;
    for (const FocusTarget* t : order) {
        if (t == current) continue;
        const std::optional<double> d = distanceThatWay(*current, *t, direction);
        if (!d) continue;
        const bool beam = inBeam(*current, *t, direction);
        if (best == nullptr || (beam && !bestInBeam) || (beam == bestInBeam && *d < bestDistance)) {
            best = t;
            bestDistance = *d;
            bestInBeam = beam;
        }
    }
    // Nothing that way: the focus stays.
    if (best != nullptr) focus_ = best->name;
}

}  // namespace tg
