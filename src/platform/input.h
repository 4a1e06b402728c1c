#pragma once

// What the player does: pointers, keys, pads and the device's tilt, as the
// game reads them during a frame.

#include "platform/types.h"

namespace tg {

struct PointerState {
    bool down = false;
    double x = 0;  // pixels
    double y = 0;
};

// The pull's controls as a keyboard or a game pad holds them; pointers reach
// the sliders through the screen controls instead.
struct HeldControls {
    double throttlePedal = 0;  // 0 released to 1 fully pressed: a pad's right trigger
    double clutchPedal = 0;    // its left trigger
    bool throttleKey = false;  // a key held: the game ramps the throttle up meanwhile
    bool clutchKey = false;
    bool nitrous = false;
};

// What the player last played with: a pointer (a mouse or a finger), the
// keyboard or a pad. Screens say what to press in those words.
enum class PlayedWith { Pointer, Keys, Pad };

inline constexpr int SPECIAL_KEY_NONE = 0;
inline constexpr int SPECIAL_KEY_BACK = 1;
inline constexpr int KEY_SLOT_COUNT = 11;

class Input {
public:
    virtual ~Input() = default;
    virtual PointerState pointer(int index) const = 0;  // 0: mouse or first finger
    virtual int keySlotCode(int slot) const = 0;        // slots 0..10; 0 when empty
    virtual bool keySlotDown(int slot) const = 0;
    virtual int lastTypedCharacter() const = 0;  // this frame's, 0 when none
    virtual int lastSpecialKey() const = 0;      // this frame's, SPECIAL_KEY_NONE when none
    virtual Vec3 accelerometer() const = 0;
    // Hosts without a keyboard or a pad hold nothing.
    virtual HeldControls heldControls() const { return {}; }
    virtual PlayedWith playedWith() const { return PlayedWith::Pointer; }
    // The pad shakes at `strength` (0 none to 1) until told otherwise;
    // nothing where there is no pad or it cannot.
    virtual void setRumble(double /*strength*/) {}
};

}  // namespace tg
