#pragma once

// What the player does, as a host gathers it for the game between updates:
// pointers by number, the key slots, the frame's typed character and special
// key, and the keyboard's and pad's held controls. Each host fills it from
// its own events; the tilt is the host's own.

#include <map>
#include <vector>

#include "common/game_input.h"
#include "platform/input.h"

namespace tg {

class InputState : public Input {
public:
    PointerState pointer(int index) const override;
    // The pointers down now, by number.
    std::vector<int> pointersDown() const;
    int keySlotCode(int slot) const override;
    bool keySlotDown(int slot) const override;
    int lastTypedCharacter() const override { return typedCharacter_; }
    int lastSpecialKey() const override { return specialKey_; }
    HeldControls heldControls() const override { return input_.held(); }
    PlayedWith playedWith() const override { return input_.lastUsed(); }

    // Keyboard and pad, as the host has mapped them.
    GameInput& input() { return input_; }
    const GameInput& input() const { return input_; }

    void setTypedCharacter(int code) { typedCharacter_ = code; }
    void setSpecialKey(int key) { specialKey_ = key; }
    // The frame's typed character and special key are spent.
    void spendFrameKeys() {
        typedCharacter_ = 0;
        specialKey_ = SPECIAL_KEY_NONE;
    }
    // A slot 0..KEY_SLOT_COUNT-1 as a script sets it.
    void setKeySlot(int slot, int code, bool down);
    // Key codes are the host's own; a slot holds a key from press to release.
    void pressKey(int code);
    void releaseKey(int code);
    void releaseAllKeys();

protected:
    // Pointer `index` as the host last saw it, made when new.
    PointerState& pointerAt(int index) { return pointers_[index]; }

private:
    struct KeySlot {
        int code = 0;
        bool down = false;
    };
    std::map<int, PointerState> pointers_;
    KeySlot keySlots_[KEY_SLOT_COUNT];
    int typedCharacter_ = 0;
    int specialKey_ = SPECIAL_KEY_NONE;
    GameInput input_;
};

}  // namespace tg
