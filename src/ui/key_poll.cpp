/*
 * Turns the platform's key slots into press, hold, release and rest actions by comparing each poll
 * with the state kept in down_. A poll first walks the slots for bound keys that are down, then
 * treats the bound keys left over as up.
 */
#include "ui/key_poll.h"

#include <set>

#include "platform/platform.h"

namespace tg {

KeyPoll::KeyPoll(std::map<int, KeyBinding> bindings) : bindings_(std::move(bindings)) {
    // Starting as up makes a key's first poll a press or a rest, never a release.
    for (const auto& [key, binding] : bindings_) down_[key] = false;
}

void KeyPoll::poll(const Platform& platform) {
    std::set<int> unseen;
    for (const auto& [key, binding] : bindings_) unseen.insert(key);
    for (int slot = 0; slot < KEY_SLOT_COUNT; ++slot) {
        const int code = platform.input().keySlotCode(slot);
        auto it = bindings_.find(code);
        if (it == bindings_.end() || !platform.input().keySlotDown(slot)) continue;
        // A key reported in two slots counts once per poll.
        if (unseen.erase(code) == 0) continue;
        const KeyBinding& b = it->second;
        if (!down_[code]) {
            if (b.firstPressedHandler) b.firstPressedHandler();
        } else if (b.isPressedHandler) {
            b.isPressedHandler();
        }
        // Set after the handler, so isDown called inside it still gives the previous poll's
        // answer.
        down_[code] = true;
    }
    for (int key : unseen) {
        const KeyBinding& b = bindings_[key];
        if (down_[key]) {
            if (b.firstReleasedHandler) b.firstReleasedHandler();
        } else if (b.isReleasedHandler) {
            b.isReleasedHandler();
        }
        down_[key] = false;
    }
}

bool KeyPoll::isDown(int key) const {
    auto it = down_.find(key);
    return it != down_.end() && it->second;
}

}  // namespace tg
