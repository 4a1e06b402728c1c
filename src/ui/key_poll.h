#pragma once

// Keys polled from the platform's key slots, each with actions for its first
// press, its hold, its release and its rest.

#include <functional>
#include <map>
#include <utility>

namespace tg {

class Platform;

// What to run for one key; any action may be missing.
struct KeyBinding {
    std::function<void()> firstPressedHandler;   // first poll the key is seen down
    std::function<void()> isPressedHandler;      // every later poll while it stays down
    std::function<void()> firstReleasedHandler;  // first poll it is no longer down
    std::function<void()> isReleasedHandler;     // every later poll while it stays up
};

// Polls the platform's key slots and runs the bound actions. Character
// keys are bound by their character code.
class KeyPoll {
public:
    KeyPoll() = default;
    explicit KeyPoll(std::map<int, KeyBinding> bindings);
    void poll(const Platform& platform);
    bool isDown(int key) const;

private:
    std::map<int, KeyBinding> bindings_;
    std::map<int, bool> down_;
};

inline KeyPoll setKeyBindings(std::map<int, KeyBinding> keyActions) {
    return KeyPoll(std::move(keyActions));
}

}  // namespace tg
