#pragma once

// Sound effects and streamed music on OpenAL Soft. Effects are decoded once
// from their Ogg files and kept; music streams from its file a quarter second
// at a time. With no sound device everything here is silent (logged once) and
// the game runs on.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace tg {

class SoundSystem : public Audio {
public:
    using LogFn = std::function<void(const std::string&)>;
    SoundSystem(std::string assetsDirectory, LogFn log);
    ~SoundSystem() override;
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Opens the default device; false (logged) when there is none.
    bool open();
    bool available() const { return context_ != nullptr; }

    // --- Audio ------------------------------------------------------------------
    void declareSound(const std::string& name) override;
    // Decodes what was declared; with loads in steps it is only marked as due.
    void loadDeclaredSounds() override {
        if (loadInSteps_)
            loadDue_ = true;
        else
            preload();
    }
    SoundHandle playSound(const std::string& name, bool loop = false, double volume = 1.0,
                          double rate = 1.0) override;
    void setSoundRate(SoundHandle sound, double rate) override;
    void stopSound(SoundHandle sound) override;
    void stopSoundsNamed(const std::string& name) override;
    void playMusic(const std::string& name, bool loop, double volume, double rate) override;
    void stopMusic() override;
    void setSoundEffectsEnabled(bool enabled) override;

    // Decodes what was declared, while `more` (when given) allows another:
    // true once nothing is left.
    bool preload(const std::function<bool()>& more = {});
    // As the renderer's: a page takes the declared loads a little at a time.
    void setLoadInSteps(bool steps) { loadInSteps_ = steps; }
    bool loadDue() const { return loadDue_; }
    // Once a frame: refills the music stream and frees finished effects.
    void update();

    // As the renderer's: missing files still on their way are skipped by
    // loadDeclaredSounds() and stay silent without being remembered as missing.
    void setArrivingFiles(std::function<bool(const std::string& path)> arriving) {
        arriving_ = std::move(arriving);
    }
    long awaitedUses() const { return awaitedUses_; }

    int playingCount() const { return static_cast<int>(playing_.size()); }
    bool musicPlaying() const;

private:
    struct PendingMusic {
        std::string name;
        bool loop = false;
        double volume = 1, rate = 1;
    };
    // Music asked for before open(): a host may open the device late.
    std::optional<PendingMusic> pendingMusic_;
    struct Playing {
        unsigned source = 0;
        std::string name;
    };
    struct Music;
    unsigned buffer(const std::string& name);
    bool fillMusicBuffer(unsigned buffer);
    void logOnce(const std::string& key, const std::string& line);

    std::string assets_;
    LogFn log_;
    std::set<std::string> logged_;
    std::function<bool(const std::string&)> arriving_;
    long awaitedUses_ = 0;
    void* device_ = nullptr;
    void* context_ = nullptr;
    std::map<std::string, unsigned> buffers_;  // 0: could not be decoded
    std::set<std::string> declared_;
    std::map<SoundHandle, Playing> playing_;
    SoundHandle next_ = 0;
    bool effectsEnabled_ = true;
    bool loadInSteps_ = false;
    bool loadDue_ = false;
    std::unique_ptr<Music> music_;
};

}  // namespace tg
