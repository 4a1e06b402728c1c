#include "web/web_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/file_store.h"
#include "shell/game.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tg {

namespace {

inline constexpr Color BOX_SHADE{0, 0, 0, 0.55};
inline constexpr Color BOX_PANEL{0.13, 0.14, 0.17, 0.97};
inline constexpr Color BOX_EDGE{0.95, 0.67, 0.3, 1};
inline constexpr Color TEXT_LIGHT{1, 1, 1, 1};
inline constexpr Color TEXT_DARK{0.1, 0.1, 0.1, 1};
inline constexpr double BOX_WIDTH = 640;       // layout units
inline constexpr double BOX_LINE = 34;         // layout units per line
inline constexpr double BOX_TEXT_WIDTH = 580;  // layout units before a line wraps

inline constexpr int KEY_ESCAPE = 27;  // DOM keyCode

// Splits text into lines that fit `width` pixels, at spaces where it can.
std::vector<std::string> wrap(GlRenderer& r, const std::string& text, double width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string paragraph =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        std::string line;
        std::size_t pos = 0;
        while (pos < paragraph.size()) {
            const std::size_t space = paragraph.find(' ', pos);
            const std::string word =
                paragraph.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && r.measureText("ui", candidate, 1).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos) break;
            pos = space + 1;
        }
        lines.push_back(line);
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    return lines;
}

}  // namespace

WebPlatform::WebPlatform(GlRenderer& renderer, SoundSystem& sound, WebPaths paths,
                         PromotionSettings promotions, std::function<void()> persist)
    : renderer_(renderer),
      sound_(sound),
      paths_(std::move(paths)),
      persist_(std::move(persist)),
      native_(*this, std::move(promotions), paths_.storage + "/" + NATIVE_RECORD_FILE) {
    native_.load();
}

void WebPlatform::setViewport(int widthPixels, int heightPixels) {
    width_ = std::max(1, widthPixels);
    height_ = std::max(1, heightPixels);
}

// --- input -----------------------------------------------------------------------

int WebPlatform::touchPointer(long identifier, bool create) {
    auto it = touches_.find(identifier);
    if (it != touches_.end()) return it->second;
    if (!create) return -1;
    // The lowest number no finger and no held mouse button is using, so the
    // first finger is pointer 0.
    for (int n = 0;; ++n) {
        bool used = n == 0 && pointer(0).down;
        for (const auto& [id, p] : touches_) used = used || p == n;
        if (!used) return touches_[identifier] = n;
    }
}

void WebPlatform::pointerDown(int pointer, double x, double y) {
    if (messageBoxShown()) {
        boxPointerDown_ = true;
        return;
    }
    pointers_[pointer] = PointerState{true, x, y};
    controls_.pointerDown(pointer, x, y);
}

void WebPlatform::pointerMove(int pointer, double x, double y) {
    PointerState& p = pointers_[pointer];
    p.x = x;
    p.y = y;
    if (!messageBoxShown() && p.down) controls_.pointerMove(pointer, x, y);
}

void WebPlatform::pointerUp(int pointer, double x, double y) {
    // A release that began on the box dismisses it; one that began before
    // the box came up still ends the game's own press.
    if (messageBoxShown() && boxPointerDown_) {
        boxPointerDown_ = false;
        dismissMessageBox();
        return;
    }
    const bool wasDown = pointers_[pointer].down;
    pointers_[pointer] = PointerState{false, x, y};
    if (wasDown) controls_.pointerUp(pointer, x, y);
}

void WebPlatform::keyDown(int keyCode, bool repeat) {
    if (messageBoxShown()) {
        if (!repeat && (keyCode == 13 || keyCode == KEY_ESCAPE || keyCode == 32))
            dismissMessageBox();
        return;
    }
    if (keyCode == KEY_ESCAPE) specialKey_ = SPECIAL_KEY_BACK;
    if (repeat) return;
    for (KeySlot& slot : keySlots_)
        if (slot.code == keyCode) return;
    for (KeySlot& slot : keySlots_)
        if (slot.code == 0) {
            slot = KeySlot{keyCode, true};
            return;
        }
}

void WebPlatform::keyUp(int keyCode) {
    for (KeySlot& slot : keySlots_)
        if (slot.code == keyCode) slot = KeySlot{};
}

void WebPlatform::typed(int codepoint) {
    if (!messageBoxShown()) typedCharacter_ = codepoint;
}

void WebPlatform::backPressed() {
    if (messageBoxShown())
        dismissMessageBox();
    else
        specialKey_ = SPECIAL_KEY_BACK;
}

PointerState WebPlatform::pointer(int index) const {
    auto it = pointers_.find(index);
    return it == pointers_.end() ? PointerState{} : it->second;
}

int WebPlatform::keySlotCode(int slot) const {
    return slot >= 0 && slot < KEY_SLOT_COUNT ? keySlots_[slot].code : 0;
}

bool WebPlatform::keySlotDown(int slot) const {
    return slot >= 0 && slot < KEY_SLOT_COUNT && keySlots_[slot].down;
}

// --- the host's loop ---------------------------------------------------------------

void WebPlatform::afterUpdate(double dt) {
    typedCharacter_ = 0;
    specialKey_ = SPECIAL_KEY_NONE;
    renderer_.particles().advance(dt);
    if (toastLeft_ > 0) toastLeft_ = std::max(0.0, toastLeft_ - dt);
    sound_.update();
}

void WebPlatform::drawBox(const Box& box) {
    const double w = width_, h = height_;
    const double s = h / REFERENCE_HEIGHT;
    std::vector<std::string> lines;
    for (const std::string& l : box.lines)
        for (const std::string& part : wrap(renderer_, l, BOX_TEXT_WIDTH * s))
            lines.push_back(part);
    const double bw = std::min(BOX_WIDTH * s, w * 0.95);
    const double bh = (150 + BOX_LINE * static_cast<double>(lines.size())) * s;
    const double left = (w - bw) / 2, top = (h - bh) / 2;
    renderer_.drawRect(0, 0, w, h, BOX_SHADE);
    renderer_.drawRect(left - 3 * s, top - 3 * s, bw + 6 * s, bh + 6 * s, BOX_EDGE);
    renderer_.drawRect(left, top, bw, bh, BOX_PANEL);
    renderer_.drawTextColoured("ui", box.title, w / 2, top + 32 * s, true, BOX_EDGE);
    for (std::size_t i = 0; i < lines.size(); ++i)
        renderer_.drawTextColoured("ui", lines[i], w / 2,
                                   top + (78 + BOX_LINE * static_cast<double>(i)) * s, true,
                                   TEXT_LIGHT);
    const double okW = 120 * s, okH = 44 * s;
    renderer_.drawRect(w / 2 - okW / 2, top + bh - okH - 16 * s, okW, okH, BOX_EDGE);
    renderer_.drawTextColoured("ui", "OK", w / 2, top + bh - okH / 2 - 16 * s, true, TEXT_DARK);
}

void WebPlatform::drawHostLayer() {
    const double w = width_, h = height_;
    const double s = h / REFERENCE_HEIGHT;
    for (const ScreenControlValues& c : controls_.controls()) {
        const double cx = (c.drawLeft + c.drawRight) / 2, cy = (c.drawTop + c.drawBottom) / 2;
        if (!c.texture.empty())
            renderer_.drawQuad(c.texture, cx, cy, c.drawRight - c.drawLeft,
                               c.drawBottom - c.drawTop, 0, 1, c.texLeft, c.texTop, c.texRight,
                               c.texBottom);
        if (!c.label.empty()) renderer_.drawText("ui", c.label, cx, cy, true);
    }
    if (toastLeft_ > 0 && !toastText_.empty()) {
        const double tw = renderer_.measureText("ui", toastText_, 1).width + 40 * s;
        const double alpha = std::min(1.0, toastLeft_ * 2);
        renderer_.drawRect(w / 2 - tw / 2, h - 110 * s, tw, 48 * s, Color{0, 0, 0, 0.75 * alpha});
        renderer_.drawTextColoured("ui", toastText_, w / 2, h - 86 * s, true,
                                   Color{1, 1, 1, alpha});
    }
    if (!boxes_.empty()) drawBox(boxes_.front());
}

void WebPlatform::requestQuit() {
    // A page cannot close itself: leaving it is the nearest thing.
    quitRequested_ = true;
    log("quit: leaving the page");
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (typeof Module.leavePage == 'function') Module.leavePage();
    });
#endif
}

// --- storage -----------------------------------------------------------------------

bool WebPlatform::fileExists(const std::string& path) const {
    return pathExists(path);
}

std::optional<std::string> WebPlatform::readFile(const std::string& path) const {
    return readWholeFile(path);
}

bool WebPlatform::writeFileAtomically(const std::string& path, const std::string& contents,
                                      std::string* error) {
    // The rename is atomic in the page's memory file system; the copy in
    // IndexedDB follows at once, so a reload finds it.
    if (!writeWholeFileAtomically(path, contents, error)) return false;
    ++saves_;
    if (persist_) persist_();
    return true;
}

// --- system --------------------------------------------------------------------------

void WebPlatform::messageBox(const std::string& title, const std::string& text) {
    boxes_.push_back(Box{title, {text}});
    log("box " + title + "|" + text);
}

void WebPlatform::log(const std::string& line) {
    std::fprintf(stderr, "tillgrove: %s\n", line.c_str());
}

double WebPlatform::wallClockSeconds() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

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
    const std::string reply = native_.handle(command);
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

void WebPlatform::toast(const std::string& text) {
    toastText_ = text;
    toastLeft_ = TOAST_SECONDS;
    log(text);
}

void WebPlatform::showPanel(const std::string& title, const std::vector<std::string>& lines) {
    boxes_.push_back(Box{title, lines});
}

}  // namespace tg
