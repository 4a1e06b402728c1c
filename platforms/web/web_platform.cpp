/*
 * Connects the game to a browser page: keys, pad readings and viewport changes go in, while saves,
 * clipboard, sharing, prompts and server requests go out. Work that the page finishes later is
 * filed under a fresh id; JavaScript hands that id back, and the matching callback is looked up,
 * removed and run. Fetch replies take one step more, waiting in a queue until poll delivers them.
 * Input goes to a choice box first, then to a message box, and to the game when neither is up.
 * Outside Emscripten the same calls answer at once with a failure.
 */
#include "web/web_platform.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tg {

namespace {

#ifdef __EMSCRIPTEN__
// The clipboard exists only in a secure context (https or localhost) and
// answers later; the page hands the answer back by the id.
EM_JS(void, writeClipboard, (const char* utf8, int id), {
    var text = UTF8ToString(utf8);
    var answer = function(copied, why) {
        if (!copied) console.warn("tillgrove: nothing was copied to the clipboard: " + why);
        // With tgHost unset there is no host to call, so an answer that comes late is dropped
        // here.
        if (Module.tgHost) Module._tgWebClipboardAnswered(Module.tgHost, id, copied ? 1 : 0);
    };
    if (!window.isSecureContext || !navigator.clipboard || !navigator.clipboard.writeText) {
        // Answering through a zero timeout keeps the callback from running inside the C++ call
        // that asked, just as with a real clipboard promise.
        setTimeout(
            function() { answer(false, "the page is not a secure context"); }, 0);
        return;
    }
    navigator.clipboard.writeText(text).then(
        function() { answer(true, ""); },
        function(e) { answer(false, (e && e.message) || String(e)); });
});

// No redirects (the token goes only where it was meant to), no cookies, no
// cache; a request that hangs is given up after a while.
EM_JS(void, startFetch,
      (int id, const char* method, const char* url, const char* body, const char* auth), {
          var m = UTF8ToString(method), u = UTF8ToString(url), a = UTF8ToString(auth);
          var headers = {};
          if (m != 'GET') headers['Content-Type'] = 'application/json';
          if (a) headers['Authorization'] = a;
          var abort = new AbortController();
          var timer = setTimeout(
              function() { abort.abort(); }, 20000);
          var done = function(status, text) {
              // Both outcomes pass through here, so the 20 second timer is stopped whether the
              // request succeeded or failed. An abort by that timer rejects the fetch and arrives
              // as status 0 with a reason in place of a body.
              clearTimeout(timer);
              if (Module.tgHost)
                  Module._tgWebFetched(Module.tgHost, id, status, allocateUTF8(text));
          };
          fetch(u, {
              method : m,
              headers : headers,
              body : m == 'GET' ? undefined : UTF8ToString(body),
              redirect : 'error',
              credentials : 'omit',
              cache : 'no-store',
              signal : abort.signal
          })
              .then(function(r) { return r.text().then(function(t) { done(r.status, t); }); })
              .catch(
                  function(e) { done(0, 'no answer from ' + u + ': ' + ((e && e.message) || e)); });
      });

// The answer, or 0 when the player cancelled.
EM_JS(char*, promptLine, (const char* title, const char* prompt), {
    var text = UTF8ToString(title) + String.fromCharCode(10, 10) + UTF8ToString(prompt);
    var a = window.prompt(text, "");
    return a == null ? 0 : allocateUTF8(a);
});
// A phone's share sheet where the page has one and the device is touched,
// else the clipboard; the page hands back 2 shared, 1 copied, 0 neither.
EM_JS(void, shareOrCopy, (const char* title, const char* url, int id), {
    var t = UTF8ToString(title), u = UTF8ToString(url);
    var answer = function(how) {
        if (Module.tgHost) Module._tgWebShared(Module.tgHost, id, how);
    };
    var copy = function() {
        if (!window.isSecureContext || !navigator.clipboard || !navigator.clipboard.writeText) {
            setTimeout(
                function() { answer(0); }, 0);
            return;
        }
        // Only the address is copied; the title is used by the share sheet alone.
        navigator.clipboard.writeText(u).then(
            function() { answer(1); }, function() { answer(0); });
    };
    var phone = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    if (phone && navigator.share) {
        // A share sheet that is refused or cancelled falls back to copying, so the answer is then
        // 1 or 0 and not 2.
        navigator.share({title : t, text : t, url : u})
            .then(
                function() { answer(2); }, function() { copy(); });
    } else {
        copy();
    }
});
#endif

// DOM keyCodes
inline constexpr int KEY_TAB = 9;
inline constexpr int KEY_ENTER = 13;
inline constexpr int KEY_ESCAPE = 27;
inline constexpr int KEY_SPACE = 32;
inline constexpr int KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40;

// Serves message boxes; keyDown maps the keys of a choice box itself. An empty result means the
// key has no meaning to the panel, and the caller goes on with its own handling.
std::optional<ChoicePanel::Key> choiceKeyFor(int keyCode) {
    switch (keyCode) {
        case KEY_LEFT:
        case KEY_UP:
            return ChoicePanel::Key::Previous;
        case KEY_RIGHT:
        case KEY_DOWN:
        case KEY_TAB:
            return ChoicePanel::Key::Next;
        case KEY_ENTER:
        case KEY_SPACE:
            return ChoicePanel::Key::Press;
        case KEY_ESCAPE:
            return ChoicePanel::Key::Close;
        default:
            return std::nullopt;
    }
}

}  // namespace

// persist may be empty; it is tested before each call.
WebPlatform::WebPlatform(GlRenderer& renderer, SoundSystem& sound, StoragePaths paths,
                         PromotionSettings promotions, std::function<void()> persist)
    : RenderedPlatform(renderer, sound, std::move(paths), std::move(promotions)),
      persist_(std::move(persist)) {}

// Keeps the size at 1 by 1 or more and the density above zero, so later divisions by them hold:
// (0, 800, 0) is stored as 1 by 800 with density 1. The comparison has to come before the fields
// are overwritten, since it needs the old size to notice a turn.
void WebPlatform::setViewport(int widthPixels, int heightPixels, double pixelsPerPoint) {
    const int w = std::max(1, widthPixels), h = std::max(1, heightPixels);
    if (w != width_ || h != height_) {
        // Each finger down holds at its last place (moves while upright never
        // reach the game, so that is where it stood before the turn).
        for (int p : pointersDown()) turnHold_.turned(p, pointer(p).x, pointer(p).y);
    }
    width_ = w;
    height_ = h;
    density_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
}

// --- input -----------------------------------------------------------------------

void WebPlatform::keyDown(int keyCode, bool repeat, bool shift) {
    // While a box is up its branch returns, so a new key press never reaches the game beneath it.
    if (choiceShown()) {
        if (keyCode == KEY_UP || keyCode == KEY_LEFT) moveChoice(-1);
        if (keyCode == KEY_DOWN || keyCode == KEY_RIGHT || keyCode == KEY_TAB) moveChoice(1);
        // Moving may auto-repeat, but answering may not: an Enter still held from before the box
        // opened would otherwise choose for the player.
        if (!repeat && (keyCode == KEY_ENTER || keyCode == KEY_SPACE))
            finishChoice(choiceInFocus());
        if (!repeat && keyCode == KEY_ESCAPE) finishChoice(std::nullopt);
        return;
    }
    if (messageBoxShown()) {
        // The panel gets the key first. Only if choiceKey declines it can Enter, Escape or Space
        // dismiss the box.
        if (std::optional<ChoicePanel::Key> k = choiceKeyFor(keyCode); k && choiceKey(*k)) return;
        if (!repeat && (keyCode == KEY_ENTER || keyCode == KEY_ESCAPE || keyCode == KEY_SPACE))
            dismissMessageBox();
        return;
    }
    if (keyCode == KEY_ESCAPE) setSpecialKey(SPECIAL_KEY_BACK);
    // pressKey sees just the first press, while gameInput also gets the repeats, marked as such.
    if (!repeat) pressKey(keyCode);
    if (std::optional<InputKey> k = inputKeyForBrowser(keyCode, shift))
        gameInput().key(*k, true, repeat);
}

// Unlike keyDown this does not look for boxes, so a key pressed before a box opened is still let
// go when it rises behind it.
void WebPlatform::keyUp(int keyCode, bool shift) {
    releaseKey(keyCode);
    if (std::optional<InputKey> k = inputKeyForBrowser(keyCode, shift)) gameInput().key(*k, false);
}

// For when key releases will not arrive: clears both records that keyDown fills, the platform's
// own and the game input's.
void WebPlatform::keysLost() {
    releaseAllKeys();
    gameInput().keysReleased();
}

void WebPlatform::padRead(const StandardPadReading& reading) {
    if (choiceShown()) {
        // A box of choices takes the d-pad, A and B as the desktop's does.
        pad_.read(reading, gameInput(), false);
        // Up wins if both are newly pressed. The reading is taken before these questions so that
        // they concern the current one.
        if (pad_.justPressed(PAD_UP) || pad_.justPressed(PAD_DOWN))
            moveChoice(pad_.justPressed(PAD_UP) ? -1 : 1);
        if (pad_.justPressed(PAD_A)) finishChoice(choiceInFocus());
        if (pad_.justPressed(PAD_B)) finishChoice(std::nullopt);
        return;
    }
    if (messageBoxShown()) {
        // A box on screen takes A and B as its OK; the pad's held pedals
        // still go where they go.
        pad_.read(reading, gameInput(), false);
        if (pad_.justPressed(PAD_A) || pad_.justPressed(PAD_B)) dismissMessageBox();
        return;
    }
    pad_.read(reading, gameInput());
}

// A stick that gives a tilt reading takes precedence over the stored tilt_.
Vec3 WebPlatform::accelerometer() const {
    if (std::optional<Vec3> stick = gameInput().stickTiltReading()) return *stick;
    return tilt_;
}

void WebPlatform::setRumble(double strength) {
    // For example, 1.7 is kept as 1.0 and -0.2 as 0.0.
    rumble_ = std::clamp(strength, 0.0, 1.0);
}

// Closes whatever is on top, in the same order as the keys do; the game hears of it only when no
// box is up.
void WebPlatform::backPressed() {
    if (choiceShown())
        finishChoice(std::nullopt);
    else if (messageBoxShown())
        dismissMessageBox();
    else
        setSpecialKey(SPECIAL_KEY_BACK);
}

void WebPlatform::requestQuit() {
    // A page cannot close itself, and leaving it is not the player's wish:
    // the host shows the closed screen once this update is over.
    RenderedPlatform::requestQuit();
    log("quit: the game has closed");
}

void WebPlatform::showStorageNotice(const std::string& why) {
    log("progress cannot be kept: " + why);
    // The log gets every report, the box is shown once per platform object.
    if (storageNoticeShown_) return;
    storageNoticeShown_ = true;
    messageBox("Progress cannot be kept",
               "This browser does not let Tillgrove store its save, so your progress lasts only "
               "until the page is closed.");
}

void WebPlatform::copiesFailing(const std::string& why) {
    log("progress is not being kept: " + why);
    setHostNotice("Progress is not being kept: " + why);
    // One box per run of failures: fail, fail, land, fail shows two, because copiesLanding clears
    // the flag. The host notice above is refreshed with the newest reason each time.
    if (copyFailureTold_) return;
    copyFailureTold_ = true;
    // The wording hangs on this exact, case-sensitive phrase in the reason, so whoever composes
    // why must keep it in step.
    const bool full = why.find("storage is full") != std::string::npos;
    messageBox("Progress is not being kept",
               full ? "Progress is not being kept: the phone's storage is full. Free some space "
                      "(delete photos, apps or other sites' data) and keep this page open: "
                      "Tillgrove holds your progress meanwhile and saves it by itself as soon "
                      "as there is room."
                    : "Progress is not being kept: " + why +
                          ". Keep this page open: Tillgrove holds your progress meanwhile and "
                          "tries again with every save.");
}

void WebPlatform::copiesLanding() {
    log("progress is kept again");
    setHostNotice("");
    copyFailureTold_ = false;
}

// --- storage -----------------------------------------------------------------------

bool WebPlatform::writeStorageFile(const std::string& path, const std::string& contents,
                                   unsigned mode, std::string* error) {
    // A non-empty savingStopped_ is the reason saving is off; the write is refused before any file
    // is touched.
    if (!savingStopped_.empty()) {
        if (error != nullptr) *error = savingStopped_;
        return false;
    }
    // The rename is atomic in the page's memory file system; the copy in
    // IndexedDB follows at once, so a reload finds it.
    if (!RenderedPlatform::writeStorageFile(path, contents, mode, error)) return false;
    // Counts successful writes only. persist_ returns nothing, so true means the memory file is
    // written, not that the lasting copy has landed; that news comes through copiesFailing and
    // copiesLanding.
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
        // In "submitDistance 3 41.5" the prefix is 15 characters, the next space is at 16, and the
        // number read from 17 on is 41.5. With no second space, or no number after it,
        // lastDistance_ keeps its old value.
        const std::size_t space = command.find(' ', SUBMIT.size());
        if (space != std::string::npos) {
            const char* start = command.c_str() + space + 1;
            char* end = nullptr;
            const double feet = std::strtod(start, &end);
            if (end != start) lastDistance_ = feet;
        }
    }
    // Runs before persist_ so that the copy includes what the command wrote.
    const std::string reply = RenderedPlatform::sendHostCommand(command);
    // The native side keeps its own file beside the save.
    if (persist_) persist_();
    return reply;
}

// --- native effects --------------------------------------------------------------

void WebPlatform::copyToClipboard(const std::string& text, std::function<void(bool)> done) {
    // Ids run on across restarts of the game, so a late answer meant for an
    // earlier platform finds nothing here.
    static int nextCopy = 1;
    const int id = nextCopy++;
    // Filed before the request goes out, because outside the browser the answer comes within this
    // very call.
    copies_[id] = std::move(done);
#ifdef __EMSCRIPTEN__
    writeClipboard(text.c_str(), id);
#else
    clipboardAnswered(id, false);
#endif
}

void WebPlatform::clipboardAnswered(int id, bool copied) {
    auto it = copies_.find(id);
    if (it == copies_.end()) return;
    // Taken out of the map before it runs, so done may start another copy, and a second answer
    // with this id finds nothing.
    std::function<void(bool)> done = std::move(it->second);
    copies_.erase(it);
    if (copied) log("copied to the clipboard");
    if (done) done(copied);
}

void WebPlatform::shareLink(const std::string& title, const std::string& url,
                            std::function<void(const std::string&)> done) {
    static int nextShare = 1;
    const int id = nextShare++;
    shares_[id] = std::move(done);
#ifdef __EMSCRIPTEN__
    shareOrCopy(title.c_str(), url.c_str(), id);
#else
    (void)title;
    (void)url;
    shareAnswered(id, 0);
#endif
}

// Turns the page's 2, 1 or 0 into "shared", "copied" or an empty string, erasing the entry before
// done runs as the clipboard does.
void WebPlatform::shareAnswered(int id, int how) {
    auto it = shares_.find(id);
    if (it == shares_.end()) return;
    std::function<void(const std::string&)> done = std::move(it->second);
    shares_.erase(it);
    log(how == 2   ? "shared a challenge"
        : how == 1 ? "copied a challenge"
                   : "no challenge passed on");
    if (done) done(how == 2 ? "shared" : how == 1 ? "copied" : "");
}

void WebPlatform::askText(const std::string& title, const std::string& prompt, std::size_t,
                          std::function<void(std::optional<std::string>)> done) {
#ifdef __EMSCRIPTEN__
    // The browser's prompt blocks, so done is called before askText returns. An empty line is
    // still an answer; only cancelling gives nullopt.
    char* answer = promptLine(title.c_str(), prompt.c_str());
    if (answer == nullptr) {
        done(std::nullopt);
        return;
    }
    const std::string text = answer;
    // allocateUTF8 took this memory from the C heap, so it is freed here once the text has been
    // copied.
    std::free(answer);
    done(text);
#else
    (void)title;
    (void)prompt;
    done(std::nullopt);
#endif
}

// --- the pull server -----------------------------------------------------------------

void FetchTransport::send(const HttpRequest& request, std::function<void(const HttpReply&)> done) {
    // Ids run on across restarts of the game, as the clipboard's do.
    static int nextFetch = 1;
    const int id = nextFetch++;
    waiting_[id] = std::move(done);
#ifdef __EMSCRIPTEN__
    // startFetch turns these C strings into JavaScript strings before it returns, so url and the
    // request need to live no longer than this call.
    const std::string url = address_.text() + request.path;
    startFetch(id, request.method.c_str(), url.c_str(), request.body.c_str(),
               request.authorization.c_str());
#else
    answered(id, 0, "no fetch outside a browser");
#endif
}

// Status 0 means no HTTP answer came, and body is then the reason. A 404 is an answer like others,
// its text in reply.body. The callback is only queued here; poll runs it.
void FetchTransport::answered(int id, int status, const std::string& body) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    HttpReply reply;
    reply.status = status;
    if (status == 0)
        reply.error = body;
    else
        reply.body = body;
    ready_.emplace_back(std::move(reply), std::move(it->second));
    waiting_.erase(it);
}

void FetchTransport::poll() {
    std::deque<std::pair<HttpReply, std::function<void(const HttpReply&)>>> ready;
    // Swapping first lets a callback send again: a reply queued meanwhile lands in the fresh
    // ready_ and waits for the next poll, leaving this loop's deque unchanged.
    ready.swap(ready_);
    for (auto& [reply, done] : ready) done(reply);
}

void WebPlatform::openUrl(const std::string& url) {
    log("opening " + url);
#ifdef __EMSCRIPTEN__
    EM_ASM({ window.open(UTF8ToString($0), '_blank'); }, url.c_str());
#endif
}

}  // namespace tg
