#pragma once

// The emitters the game has set up, by id, as every host keeps them: the
// renderer moves and draws their particles, the headless host shows them to
// tests. Changes to an id that does not exist are ignored.

#include <map>

#include "platform/particles.h"

namespace tg {

class EmitterTable : public Particles {
public:
    struct Emitter {
        EmitterSettings settings;
        bool started = false;
        bool removed = false;  // only where removed emitters are kept
    };

    // `keepRemoved`: a removed emitter stays, marked, for whoever looks at
    // what the game asked; otherwise it is forgotten at once.
    explicit EmitterTable(bool keepRemoved = false) : keepRemoved_(keepRemoved) {}

    EmitterId addEmitter(const EmitterSettings& settings) override {
        emitters_[next_] = Emitter{settings, false, false};
        return next_++;
    }
    void startEmitter(EmitterId emitter) override {
        if (Emitter* e = find(emitter)) e->started = true;
    }
    void setEmitterRate(EmitterId emitter, double particlesPerSecond) override {
        if (Emitter* e = find(emitter)) e->settings.rate = particlesPerSecond;
    }
    void setEmitterPosition(EmitterId emitter, Vec3 position) override {
        if (Emitter* e = find(emitter)) e->settings.position = position;
    }
    void setEmitterDirection(EmitterId emitter, Vec3 direction) override {
        if (Emitter* e = find(emitter)) e->settings.direction = direction;
    }
    void removeEmitter(EmitterId emitter) override {
        auto it = emitters_.find(emitter);
        if (it == emitters_.end()) return;
        if (keepRemoved_)
            it->second.removed = true;
        else
            emitters_.erase(it);
        forget(emitter);
    }

    const std::map<EmitterId, Emitter>& emitters() const { return emitters_; }

protected:
    // What a host keeps of its own about an emitter goes with it.
    virtual void forget(EmitterId /*emitter*/) {}

private:
    Emitter* find(EmitterId emitter) {
        auto it = emitters_.find(emitter);
        return it == emitters_.end() ? nullptr : &it->second;
    }

    bool keepRemoved_;
    std::map<EmitterId, Emitter> emitters_;
    EmitterId next_ = 0;
};

}  // namespace tg
