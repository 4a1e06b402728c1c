#include "common/turn_hold.h"

namespace tg {

bool TurnHold::passes(int pointer, double x, double y, double pixelsPerPoint) {
    auto it = held_.find(pointer);
    if (it == held_.end()) return true;
    Anchor& a = it->second;
    if (!a.placed) {
        // The first place after the turn is where the finger stands now.
        a = Anchor{true, x, y};
        return false;
    }
    const double slop = SLOP_POINTS * (pixelsPerPoint > 0 ? pixelsPerPoint : 1);
    const double dx = x - a.x, dy = y - a.y;
    if (dx * dx + dy * dy <= slop * slop) return false;
    held_.erase(it);
    return true;
}

}  // namespace tg
