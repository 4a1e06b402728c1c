#pragma once

// The one door between the game and its host, as a few small interfaces:
// what the frame and the system offer, what draws, what the particles are,
// the controls the host hit-tests, what the player does, what sounds, what
// stores and what the native side offers. A host implements the ones it has
// and hands the game each of them here; src/ never includes a platform header.

#include "platform/audio.h"
#include "platform/draw.h"
#include "platform/frame_host.h"
#include "platform/input.h"
#include "platform/native_host.h"
#include "platform/particles.h"
#include "platform/screen_controls.h"
#include "platform/storage.h"
#include "platform/types.h"

namespace tg {

class Platform {
public:
    // Each of a host's interfaces; the host outlives every use of them.
    struct Parts {
        FrameHost* host = nullptr;
        Draw* draw = nullptr;
        Particles* particles = nullptr;
        ScreenControls* controls = nullptr;
        Input* input = nullptr;
        Audio* audio = nullptr;
        Storage* storage = nullptr;
        NativeHost* native = nullptr;
    };

    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    FrameHost& host() const { return *parts_.host; }
    Draw& draw() const { return *parts_.draw; }
    Particles& particles() const { return *parts_.particles; }
    ScreenControls& controls() const { return *parts_.controls; }
    Input& input() const { return *parts_.input; }
    Audio& audio() const { return *parts_.audio; }
    Storage& storage() const { return *parts_.storage; }
    NativeHost& native() const { return *parts_.native; }

protected:
    Platform() = default;
    ~Platform() = default;
    // Called by the host once its parts are made, before the game sees it.
    void setParts(const Parts& parts) { parts_ = parts; }

private:
    Parts parts_;
};

}  // namespace tg
