#include "web/web_platform.h"

#include <algorithm>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tg {

namespace {

// DOM keyCodes
inline constexpr int KEY_ENTER = 13;
inline constexpr int KEY_ESCAPE = 27;
inline constexpr int KEY_SPACE = 32;

}  // namespace

WebPlatform::WebPlatform(GlRenderer& renderer, SoundSystem& sound, StoragePaths paths,
                         PromotionSettings promotions, std::function<void()> persist)
    : RenderedPlatform(renderer, sound, std::move(paths), std::move(promotions)),
      persist_(std::move(persist)) {}

void WebPlatform::setViewport(int widthPixels, int heightPixels, double pixelsPerPoint) {
    width_ = std::max(1, widthPixels);
    height_ = std::max(1, heightPixels);
    density_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
}

// --- input -----------------------------------------------------------------------

void WebPlatform::keyDown(int keyCode, bool repeat) {
    if (messageBoxShown()) {
        if (!repeat && (keyCode == KEY_ENTER || keyCode == KEY_ESCAPE || keyCode == KEY_SPACE))
            dismissMessageBox();
        return;
    }
    if (keyCode == KEY_ESCAPE) setSpecialKey(SPECIAL_KEY_BACK);
    if (!repeat) pressKey(keyCode);
}

void WebPlatform::backPressed() {
    if (messageBoxShown())
        dismissMessageBox();
    else
        setSpecialKey(SPECIAL_KEY_BACK);
}

void WebPlatform::requestQuit() {
    // A page cannot close itself: leaving it is the nearest thing.
    RenderedPlatform::requestQuit();
    log("quit: leaving the page");
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (typeof Module.leavePage == 'function') Module.leavePage();
    });
#endif
}

// --- storage -----------------------------------------------------------------------

bool WebPlatform::writeFileAtomically(const std::string& path, const std::string& contents,
                                      std::string* error) {
    // The rename is atomic in the page's memory file system; the copy in
    // IndexedDB follows at once, so a reload finds it.
    if (!RenderedPlatform::writeFileAtomically(path, contents, error)) return false;
    ++saves_;
    if (persist_) persist_();
    return true;
}

// --- system --------------------------------------------------------------------------

void WebPlatform::setBannerAdVisible(bool visible) {
    if (visible && !bannerLogged_) {
        bannerLogged_ = true;
        log("banner adverts are not shown in the browser");
    }
}

std::string WebPlatform::sendHostCommand(const std::string& command) {
    // Remembered so the page can tell what a pull reached.
    static const std::string SUBMIT = "submitDistance ";
    if (command.compare(0, SUBMIT.size(), SUBMIT) == 0) {
        const std::size_t space = command.find(' ', SUBMIT.size());
        if (space != std::string::npos) {
            const char* start = command.c_str() + space + 1;
            char* end = nullptr;
            const double feet = std::strtod(start, &end);
            if (end != start) lastDistance_ = feet;
        }
    }
    const std::string reply = RenderedPlatform::sendHostCommand(command);
    // The native side keeps its own file beside the save.
    if (persist_) persist_();
    return reply;
}

// --- native effects --------------------------------------------------------------

void WebPlatform::copyToClipboard(const std::string& text) {
#ifdef __EMSCRIPTEN__
    EM_ASM(
        {
            var text = UTF8ToString($0);
            if (navigator.clipboard) navigator.clipboard.writeText(text).catch(function(){});
        },
        text.c_str());
#endif
    log("copied: " + text);
}

void WebPlatform::openUrl(const std::string& url) {
    log("opening " + url);
#ifdef __EMSCRIPTEN__
    EM_ASM({ window.open(UTF8ToString($0), '_blank'); }, url.c_str());
#endif
}

}  // namespace tg
