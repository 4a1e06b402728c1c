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

#include "platform/platform.h"

namespace tg {

class SoundSystem {
public:
    using LogFn = std::function<void(const std::string&)>;
    SoundSystem(std::string assetsDirectory, LogFn log);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Opens the default device; false (logged) when there is none.
    bool open();
    bool available() const { return context_ != nullptr; }

    void declare(const std::string& name);
    // Decodes what was declared, while `more` (when given) allows another:
    // true once nothing is left.
    bool preload(const std::function<bool()>& more = {});
    SoundHandle play(const std::string& name, bool loop, double volume, double rate);
    void setRate(SoundHandle sound, double rate);
    void stop(SoundHandle sound);
    void stopNamed(const std::string& name);
    void playMusic(const std::string& name, bool loop, double volume, double rate);
    void stopMusic();
    void setEffectsEnabled(bool enabled);
    bool effectsEnabled() const { return effectsEnabled_; }
    // Once a frame: refills the music stream and frees finished effects.
    void update();

    // As the renderer's: missing files still on their way are skipped by
    // preload() and stay silent without being remembered as missing.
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
    std::unique_ptr<Music> music_;
};

}  // namespace tg
