/*
 * Keeps pointers in a map by number and keys in a fixed row of slots, where code 0 marks a free
 * one; slot numbers outside the row read as empty and write nothing.
 */
#include "common/input_state.h"

namespace tg {

// Asking for an unknown pointer gives the default state and does not add it to the map.
PointerState InputState::pointer(int index) const {
    auto it = pointers_.find(index);
    return it == pointers_.end() ? PointerState{} : it->second;
}

std::vector<int> InputState::pointersDown() const {
    std::vector<int> down;
    for (const auto& [index, state] : pointers_)
        if (state.down) down.push_back(index);
    return down;
}

int InputState::keySlotCode(int slot) const {
    return slot >= 0 && slot < KEY_SLOT_COUNT ? keySlots_[slot].code : 0;
}

bool InputState::keySlotDown(int slot) const {
    return slot >= 0 && slot < KEY_SLOT_COUNT && keySlots_[slot].down;
}

void InputState::setKeySlot(int slot, int code, bool down) {
    if (slot >= 0 && slot < KEY_SLOT_COUNT) keySlots_[slot] = KeySlot{code, down};
}

// A code already in a slot is not entered twice, and with all slots taken the new key is dropped.
void InputState::pressKey(int code) {
    for (KeySlot& slot : keySlots_)
        if (slot.code == code) return;
    for (KeySlot& slot : keySlots_)
        if (slot.code == 0) {
            slot = KeySlot{code, true};
            return;
        }
}

void InputState::releaseKey(int code) {
    for (KeySlot& slot : keySlots_)
        if (slot.code == code) slot = KeySlot{};
}

void InputState::releaseAllKeys() {
    for (KeySlot& slot : keySlots_) slot = KeySlot{};
}

}  // namespace tg
