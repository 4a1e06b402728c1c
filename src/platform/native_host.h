#pragma once

// What the host offers beyond its frame: the app's native side (boards,
// posts, pages, the offer wall) through host commands, and adverts.

#include <string>

namespace tg {

// What the host's promotions open.
struct PromotionSettings {
    std::string promotedPageAddress = "https://www.facebook.com/BrenwickGames";
    std::string promotedAppId = "com.brenwick.zanderpop";
};

class NativeHost {
public:
    virtual ~NativeHost() = default;
    // Sends a command string to the app's native side and returns its reply
    // ("" unless the command answers). Messages from the native side arrive
    // through Game::callback, delivered by the host between frames.
    virtual std::string sendHostCommand(const std::string& command) = 0;
    virtual void setBannerAdVisible(bool visible) = 0;
};

}  // namespace tg
