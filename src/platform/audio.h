#pragma once

// What sounds: effects by name with a handle, one streamed music file, and
// the master switch for the effects.

#include <string>

#include "platform/types.h"

namespace tg {

class Audio {
public:
    virtual ~Audio() = default;
    virtual SoundHandle playSound(const std::string& name, bool loop = false, double volume = 1.0,
                                  double rate = 1.0) = 0;
    virtual void setSoundRate(SoundHandle sound, double rate) = 0;
    virtual void stopSound(SoundHandle sound) = 0;
    virtual void stopSoundsNamed(const std::string& name) = 0;
    virtual void playMusic(const std::string& name, bool loop, double volume, double rate) = 0;
    virtual void stopMusic() = 0;
    virtual void setSoundEffectsEnabled(bool enabled) = 0;
    virtual void declareSound(const std::string& name) = 0;
    // Decodes what was declared.
    virtual void loadDeclaredSounds() = 0;
};

}  // namespace tg
