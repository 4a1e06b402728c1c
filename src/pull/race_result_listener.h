#pragma once

namespace tg {

// The pull selection screen hears about every judged pull through this.
class RaceResultListener {
public:
    virtual ~RaceResultListener() = default;
    virtual void postRaceUpdate(int result, double distanceFeet) = 0;
};

}  // namespace tg
