/*
 * Swallows the moves of a held finger until one lands beyond the slop, then forgets the finger, so
 * later moves all pass.
 */
#include "common/turn_hold.h"

namespace tg {

bool TurnHold::passes(int pointer, double x, double y, double pixelsPerPoint) {
    auto it = held_.find(pointer);
    if (it == held_.end()) return true;
    const double slop = SLOP_POINTS * (pixelsPerPoint > 0 ? pixelsPerPoint : 1);
    const double dx = x - it->second.x, dy = y - it->second.y;
    if (dx * dx + dy * dy <= slop * slop) return false;
    held_.erase(it);
    return true;
}

}  // namespace tg
