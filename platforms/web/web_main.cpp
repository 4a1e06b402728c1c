// The browser host: the page calls tgWebStart once the save directory is
// read back from IndexedDB (or found unusable) and the main menu's pack is in
// memory; from then on every animation frame pays real time out in fixed
// 1/60 s updates and draws once, as the desktop host does, so a pull goes the
// same in both.
//
// The rest of the pack streams in behind the main menu. Until it is in, a
// release of the pointer or the back key on the menu, which may open a screen
// that needs it, is held: the game's updates stop and the page shows the
// download's progress, then the held input goes on. A file of the rest used
// before then (it should not be) also stops the updates until it arrives,
// instead of being drawn as a placeholder for good.
//
// Where the game asks to end, the page shows a closed screen that starts the
// game again in place; a page is never left by itself.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "al/sound_system.h"
#include "base/number_text.h"
#include "common/file_store.h"
#include "common/frame_step.h"
#include "common/game_focus.h"
#include "data/json.h"
#include "gl/gl_renderer.h"
#include "shell/boot.h"
#include "shell/game.h"
#include "web/web_platform.h"

namespace tg {
namespace {

inline constexpr const char* CANVAS = "#canvas";
inline constexpr const char* ASSETS = "/assets";
inline constexpr const char* SAVE_MOUNT = "/save";   // IndexedDB behind it
inline constexpr double STANDARD_GRAVITY = 9.80665;  // m/s^2
inline constexpr double PRELOAD_SLICE_MS = 4;        // of each frame, for loading ahead
inline constexpr double FRAME_LOAD_MS = 12;          // of a frame, for pictures drawn first
inline constexpr double WARM_SLICE_MS = 12;          // of a frame before the first screen

void logLine(const std::string& line) {
    std::fprintf(stderr, "tillgrove: %s\n", line.c_str());
}

// Copies what changed under the save mount to IndexedDB (the page's storage
// glue runs one copy at a time and tells the host when one fails).
void persistSaves() {
    EM_ASM({ tgPersistSave(); });
}

// One input the page delivered while the game waited for the rest of the pack.
struct HeldInput {
    enum class Kind { Down, Move, Up, Back, KeyDown, KeyUp } kind;
    int pointer = 0;
    double x = 0, y = 0;
    long long touch = -1;  // a finger's identifier to forget after its release
    int code = 0;
    bool repeat = false;
    bool shift = false;
};

struct WebHost {
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<SoundSystem> sound;
    std::unique_ptr<WebPlatform> platform;
    // The online boards, when the page names a server; they go with the platform.
    std::unique_ptr<FetchTransport> http;
    std::unique_ptr<OnlineClient> online;
    std::unique_ptr<Game> game;
    FrameStep step;
    double seed = -1;  // negative: the game's own clock seed
    double lastFrameMs = 0;
    bool menuMarked = false;
    long frames = 0;
    long updates = 0;
    bool closed = false;       // the game ended; the page shows the closed screen
    bool elsewhere = false;    // another tab took the game over; this one stands still
    bool holding = false;      // updates wait for the rest of the pack
    bool upright = false;      // held upright: paused under the page's message
    bool pausedDrawn = false;  // the paused picture is on the canvas
    int pausedW = 0, pausedH = 0;
    bool playing = false;  // a pull or its replay runs: the screen stays on
    bool soundOpened = false;
    bool warm = false;     // the first screen's pictures and letters are ready
    long awaitedSeen = 0;  // uses of files on their way, as last counted
    std::deque<HeldInput> held;
    bool backUnread = false;     // a back key given to the game that no update has read yet
    std::string storageProblem;  // why progress cannot be kept, or ""
    bool copyFailing = false;    // the problem is failing copies, not storage refused
    std::string stateText;       // the last answer of tgWebState
    double rumbleSent = 0;       // the pad's rumble as last sent, 0 to 1
    double rumbleSentAt = 0;     // and when, milliseconds
};

// 1 while the rest of the pack is still on its way.
EM_JS(int, restOfPackPending, (), { return Module.restPending ? 1 : 0; });

void setHolding(WebHost& h, bool holding) {
    if (h.holding == holding) return;
    h.holding = holding;
    EM_ASM(
        {
            if (typeof Module.onWaiting == 'function') Module.onWaiting($0 != 0);
        },
        holding);
}

// Input goes to the game at once, unless the game waits or may be about to
// leave the main menu for a screen whose files are not in yet. A message box
// of the host takes its release itself and never needs the rest.
bool holdsInput(WebHost& h, HeldInput::Kind kind) {
    if (h.holding || !h.held.empty()) return true;
    // The game reads one back key an update: two quick backs on a slow
    // frame are two, the second for the next update.
    if (kind == HeldInput::Kind::Back && h.backUnread) return true;
    const bool leaves = kind == HeldInput::Kind::Up || kind == HeldInput::Kind::Back ||
                        kind == HeldInput::Kind::KeyDown;
    if (!leaves || !restOfPackPending() || h.platform->messageBoxShown()) return false;
    setHolding(h, true);
    return true;
}

void deliver(WebHost& h, const HeldInput& in) {
    WebPlatform& p = *h.platform;
    switch (in.kind) {
        case HeldInput::Kind::Down:
            p.turnHold().released(in.pointer);
            p.pointerDown(in.pointer, in.x, in.y);
            break;
        case HeldInput::Kind::Move:
            if (p.turnHold().passes(in.pointer, in.x, in.y, p.pixelsPerPoint()))
                p.pointerMove(in.pointer, in.x, in.y);
            break;
        case HeldInput::Kind::Up:
            p.turnHold().released(in.pointer);
            p.pointerUp(in.pointer, in.x, in.y);
            if (in.touch >= 0) p.touchEnded(in.touch);
            break;
        case HeldInput::Kind::Back:
            p.backPressed();
            h.backUnread = true;
            break;
        case HeldInput::Kind::KeyDown:
            p.keyDown(in.code, in.repeat, in.shift);
            break;
        case HeldInput::Kind::KeyUp:
            p.keyUp(in.code, in.shift);
            break;
    }
}

void input(WebHost& h, const HeldInput& in) {
    if (!holdsInput(h, in.kind)) {
        deliver(h, in);
        return;
    }
    // A held finger's moves only need its last place.
    if (in.kind == HeldInput::Kind::Move && !h.held.empty() &&
        h.held.back().kind == HeldInput::Kind::Move && h.held.back().pointer == in.pointer) {
        h.held.back() = in;
        return;
    }
    h.held.push_back(in);
}

// Inside the player's first gesture, where a browser lets sound start.
void openSoundOnce(WebHost& h) {
    if (h.soundOpened || !h.sound) return;
    h.soundOpened = true;
    h.sound->open();
}

// CSS pixels of an event on the canvas become drawing-buffer pixels.
void cssToPixels(double cssX, double cssY, double& x, double& y) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(CANVAS, &cssW, &cssH);
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(CANVAS, &w, &h);
    x = cssW > 0 ? cssX * w / cssW : cssX;
    y = cssH > 0 ? cssY * h / cssH : cssY;
}

double canvasLeft() {
    return EM_ASM_DOUBLE(
        { return document.querySelector(UTF8ToString($0)).getBoundingClientRect().left; }, CANVAS);
}
double canvasTop() {
    return EM_ASM_DOUBLE(
        { return document.querySelector(UTF8ToString($0)).getBoundingClientRect().top; }, CANVAS);
}

// The canvas as the page has laid it out now: its drawing buffer, and how
// many of its pixels make a CSS pixel. The screen on show lays itself out
// again when either changed (a turn of the device, a resize, split view).
void syncViewport(WebHost& h) {
    int w = 0, hgt = 0;
    emscripten_get_canvas_element_size(CANVAS, &w, &hgt);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(CANVAS, &cssW, &cssH);
    h.platform->setViewport(w, hgt, cssW > 0 ? w / cssW : 1.0);
    if (h.game) h.game->checkViewport();
}

// A touch anywhere on the page, the bars beside the canvas (the notch's
// safe areas) included, is a touch at the nearest point of the canvas: a
// thumb at the screen's edge holds the slider at the canvas's edge.
void pageToPixels(double clientX, double clientY, double& x, double& y) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(CANVAS, &cssW, &cssH);
    const double cx = std::clamp(clientX - canvasLeft(), 0.0, cssW);
    const double cy = std::clamp(clientY - canvasTop(), 0.0, cssH);
    cssToPixels(cx, cy, x, y);
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
    WebHost& h = *static_cast<WebHost*>(data);
    if (type != EMSCRIPTEN_EVENT_TOUCHMOVE) openSoundOnce(h);
    // A touch the system took away cannot be cancelled again.
    const EM_BOOL handled = type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? EM_FALSE : EM_TRUE;
    // Touches are heard on the whole page: with the game closed they are the
    // page's own (its closed screen takes the tap).
    if (!h.platform || h.closed || h.elsewhere) return EM_FALSE;
    WebPlatform& p = *h.platform;
    // A turn may not have reached a frame yet: no touch meets an old place.
    syncViewport(h);
    // Held upright the game is paused: only a finger's lift reaches it, so
    // nothing stays pressed.
    const bool upright = p.viewportHeight() > p.viewportWidth();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        double x = 0, y = 0;
        pageToPixels(static_cast<double>(t.clientX), static_cast<double>(t.clientY), x, y);
        HeldInput in{HeldInput::Kind::Down};
        in.x = x;
        in.y = y;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (upright) continue;
            in.pointer = p.touchPointer(t.identifier, true);
        } else {
            in.pointer = p.touchPointer(t.identifier, false);
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                if (in.pointer < 0 || upright) continue;
                in.kind = HeldInput::Kind::Move;
            } else {
                if (in.pointer < 0) {
                    p.touchEnded(t.identifier);
                    continue;
                }
                in.kind = HeldInput::Kind::Up;
                in.touch = t.identifier;
            }
        }
        input(h, in);
    }
    // Handled here: no scrolling, zooming or copied mouse events.
    return handled;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    WebHost& h = *static_cast<WebHost*>(data);
    if (type != EMSCRIPTEN_EVENT_MOUSEMOVE) openSoundOnce(h);
    if (!h.platform || h.closed || h.elsewhere) return EM_FALSE;
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    HeldInput in{HeldInput::Kind::Down};
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        cssToPixels(static_cast<double>(e->targetX), static_cast<double>(e->targetY), in.x, in.y);
        input(h, in);
        return EM_TRUE;
    }
    // Moves and releases are followed off the canvas too, as a finger's are.
    cssToPixels(e->clientX - canvasLeft(), e->clientY - canvasTop(), in.x, in.y);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        in.kind = HeldInput::Kind::Move;
        input(h, in);
    } else if (h.platform->pointer(0).down || h.platform->messageBoxShown() || !h.held.empty()) {
        // A press on a message box is the box's, not the pointer's.
        in.kind = HeldInput::Kind::Up;
        input(h, in);
    }
    return EM_FALSE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
    WebHost& h = *static_cast<WebHost*>(data);
    openSoundOnce(h);
    if (!h.platform || h.closed || h.elsewhere) return EM_FALSE;
    // Letters as the desktop reports them: lower-case character codes.
    int code = static_cast<int>(e->keyCode);
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    HeldInput in{HeldInput::Kind::KeyDown};
    in.code = code;
    in.repeat = e->repeat != 0;
    in.shift = e->shiftKey != 0;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        input(h, in);
    } else if (type == EMSCRIPTEN_EVENT_KEYUP) {
        in.kind = HeldInput::Kind::KeyUp;
        input(h, in);
    } else if (type == EMSCRIPTEN_EVENT_KEYPRESS && e->charCode != 0) {
        h.platform->typed(static_cast<int>(e->charCode));
    }
    // The keys the game plays with are the game's: Tab does not leave the
    // canvas, the arrows and Space do not scroll the page.
    const bool games = code == 9 || code == 32 || (code >= 37 && code <= 40);
    return games && type != EMSCRIPTEN_EVENT_KEYPRESS ? EM_TRUE : EM_FALSE;
}

// The page lost the keyboard: nothing stays held down.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* data) {
    WebHost& h = *static_cast<WebHost*>(data);
    if (h.platform) h.platform->keysLost();
    return EM_FALSE;
}

// The first pad the Gamepad API knows, in its standard mapping: 17 button
// values, then 4 axes, into `out`; 0 when there is none.
EM_JS(int, readFirstPad, (double* out), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i) {
        var p = pads[i];
        if (!p || !p.connected) continue;
        var at = out >> 3;
        for (var b = 0; b < 17; ++b) {
            var button = p.buttons[b];
            HEAPF64[at + b] = button ? (button.value || (button.pressed ? 1 : 0)) : 0;
        }
        for (var a = 0; a < 4; ++a) HEAPF64[at + 17 + a] = a < p.axes.length ? p.axes[a] : 0;
        return 1;
    }
    return 0;
});

// Every pad that can, rumbles at `strength` (0 stops it) for a while.
EM_JS(void, rumblePads, (double strength, double milliseconds), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i) {
        var actuator = pads[i] && pads[i].vibrationActuator;
        if (!actuator) continue;
        var done;
        if (strength > 0 && actuator.playEffect)
            done = actuator.playEffect('dual-rumble', {
                startDelay : 0,
                duration : milliseconds,
                weakMagnitude : strength,
                strongMagnitude : strength
            });
        else if (actuator.reset)
            done = actuator.reset();
        if (done && done.catch) done.catch(function(){});
    }
});

// A browser's rumble lasts as long as it is asked for, a few seconds at
// most: one that goes on is asked for again before it ends.
inline constexpr double RUMBLE_MILLISECONDS = 1000;
inline constexpr double RUMBLE_RENEW_MILLISECONDS = 800;

void readPad(WebHost& h, double nowMs) {
    double values[PAD_BUTTONS + 4] = {};
    StandardPadReading reading;
    reading.connected = readFirstPad(values) != 0;
    for (int b = 0; b < PAD_BUTTONS; ++b) reading.buttons[static_cast<std::size_t>(b)] = values[b];
    for (int a = 0; a < 4; ++a) reading.axes[static_cast<std::size_t>(a)] = values[PAD_BUTTONS + a];
    h.platform->padRead(reading);
    const double rumble = h.platform->rumble();
    if (rumble != h.rumbleSent ||
        (rumble > 0 && nowMs - h.rumbleSentAt > RUMBLE_RENEW_MILLISECONDS)) {
        rumblePads(rumble, RUMBLE_MILLISECONDS);
        h.rumbleSent = rumble;
        h.rumbleSentAt = nowMs;
    }
}

// The reading a phone gives held level in landscape is (0, 1, 0) in units of
// g: x grows as the device turns to the left, as on the phone builds.
EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void* data) {
    WebHost& h = *static_cast<WebHost*>(data);
    if (!h.platform) return EM_FALSE;
    WebPlatform& p = *h.platform;
    const double dx = e->accelerationIncludingGravityX, dy = e->accelerationIncludingGravityY,
                 dz = e->accelerationIncludingGravityZ;
    if (dx == 0 && dy == 0 && dz == 0) return EM_FALSE;  // no sensor behind it
    const int angle = EM_ASM_INT(
        { return (screen.orientation && screen.orientation.angle) || window.orientation || 0; });
    double sx = dx, sy = dy;  // in the screen's axes: x right, y up
    switch (((angle % 360) + 360) % 360) {
        case 90:
            sx = -dy;
            sy = dx;
            break;
        case 180:
            sx = -dx;
            sy = -dy;
            break;
        case 270:
            sx = dy;
            sy = -dx;
            break;
        default:
            break;
    }
    p.setTilt(Vec3{sx / STANDARD_GRAVITY, sy / STANDARD_GRAVITY, dz / STANDARD_GRAVITY});
    return EM_FALSE;
}

void closeGame(WebHost& h);

void frame(void* data) {
    WebHost& h = *static_cast<WebHost*>(data);
    if (!h.game || h.closed || h.elsewhere) return;
    syncViewport(h);

    const double now = emscripten_get_now();
    // Before the first screen is drawn, its pictures load and its letters
    // are baked a slice a frame, under the loading bar: one long first frame
    // would stop the page for a noticeable while.
    if (!h.warm) {
        const double until = now + WARM_SLICE_MS;
        const auto more = [until] { return emscripten_get_now() < until; };
        h.renderer->beginFrame(h.platform->viewportWidth(), h.platform->viewportHeight(),
                               h.platform->pixelsPerPoint());
        h.warm = h.platform->preloadStep(more) && h.renderer->bakeFonts(more);
        return;
    }
    const double real = h.lastFrameMs > 0 ? (now - h.lastFrameMs) / 1000.0 : UPDATE_STEP_SECONDS;
    h.lastFrameMs = now;
    // Held upright the game is paused under the page's message to turn the
    // screen: no time is paid out, and it goes on where it stood.
    h.upright = h.platform->viewportHeight() > h.platform->viewportWidth();
    // Paused, the picture under the message does not change: it is drawn
    // once (again after a resize), not every frame.
    const int drawnW = h.platform->viewportWidth(), drawnH = h.platform->viewportHeight();
    if (h.upright && h.pausedDrawn && drawnW == h.pausedW && drawnH == h.pausedH) return;
    h.pausedDrawn = h.upright;
    h.pausedW = drawnW;
    h.pausedH = drawnH;
    const int updates = h.upright ? 0 : h.step.advance(real);
    if (!h.holding) readPad(h, now);
    if (h.online) h.game->setAwardsFromServer(h.online->careerLinked());
    // While waiting, time is not paid out: the game carries on where it stood.
    for (int i = 0; i < updates && !h.holding; ++i) {
        // What was held goes on one input an update, as it came.
        if (!h.held.empty()) {
            deliver(h, h.held.front());
            h.held.pop_front();
        }
        // The keyboard's and the pad's moves and presses, as on the desktop.
        if (const std::optional<GameInput::Adjustment> a = h.platform->applyGameInput(
                h.game->drawnControls(), focusWanted(h.game->pullState()),
                modeNumber(h.game->mode())))
            h.game->adjust(a->name, a->steps, a->fine);
        h.game->update(h.step.step());
        h.platform->afterUpdate(h.step.step());
        h.backUnread = false;
        for (const std::string& message : h.platform->takeGameMessages()) h.game->callback(message);
        ++h.updates;
        if (h.platform->takeResetRequest()) h.game->reset();
        if (h.platform->quitRequested()) {
            closeGame(h);
            return;
        }
    }
    const std::optional<PullState> pull = h.game->pullState();
    const bool playing = pull && *pull != PullState::Postrace;
    if (playing != h.playing) {
        h.playing = playing;
        EM_ASM(
            {
                if (typeof Module.onPlaying == 'function') Module.onPlaying($0 != 0);
            },
            playing);
    }
    // Pictures first drawn in this frame load while the frame is young; the
    // rest show from the next ones, so no frame stops the page for long.
    const double frameStart = emscripten_get_now();
    h.renderer->setFrameLoadBudget(
        [frameStart] { return emscripten_get_now() - frameStart < FRAME_LOAD_MS; });
    h.platform->beginFrame();
    h.game->render();
    h.platform->drawHostLayer(real);
    h.renderer->endFrame();
    ++h.frames;
    // What the game declared loads a little each frame, so the page never
    // stops for long (a long task delays the player's touches).
    if (h.platform->preloadPending()) {
        const double until = emscripten_get_now() + PRELOAD_SLICE_MS;
        h.platform->preloadStep([until] { return emscripten_get_now() < until; });
    }
    // Something of the rest of the pack was used before it came: wait for it.
    const long awaited = h.renderer->awaitedUses() + h.sound->awaitedUses();
    if (awaited != h.awaitedSeen) {
        h.awaitedSeen = awaited;
        if (restOfPackPending()) setHolding(h, true);
    }
    if (!h.menuMarked && h.game->mode() == MODE_MAINMENU && h.game->currentModule() != nullptr) {
        h.menuMarked = true;
        EM_ASM({
            Module.menuDrawnAt = performance.now();
            if (typeof Module.onMenuDrawn == 'function') Module.onMenuDrawn();
        });
    }
}

// Browsers keep sound silent until the player touches the page.
EM_JS(void, unlockSoundOnFirstGesture, (), {
    var unlock = function() {
        if (typeof AL != 'undefined' && AL.contexts) {
            for (var id in AL.contexts) {
                var c = AL.contexts[id];
                if (c && c.audioCtx && c.audioCtx.state != 'running') c.audioCtx.resume();
            }
        }
        // Phones that ask before giving motion readings ask on a gesture too.
        if (typeof DeviceMotionEvent != 'undefined' &&
            typeof DeviceMotionEvent.requestPermission == 'function' && !Module.motionAsked) {
            Module.motionAsked = true;
            DeviceMotionEvent.requestPermission().catch(function(){});
        }
    };
    [ 'touchstart', 'touchend', 'mousedown', 'keydown' ].forEach(function(name) {
        document.addEventListener(name, unlock, {capture : true, passive : true});
    });
});

// 1 while the page's sound is running, 0 while the browser holds it back,
// -1 when there is no sound at all.
EM_JS(int, audioRunning, (), {
    if (typeof AL == 'undefined' || !AL.contexts) return -1;
    for (var id in AL.contexts) {
        var c = AL.contexts[id];
        if (c && c.audioCtx) return c.audioCtx.state == 'running' ? 1 : 0;
    }
    return -1;
});

// A new platform and game on the host's renderer and sound: at the start,
// and again after the closed screen's tap.
// The pull server the page was built or served with (Module.server), "" for
// none; "same-origin" is the page's own origin.
EM_JS(char*, serverSetting, (), {
    var s = Module.server;
    if (!s) return 0;
    if (s == 'same-origin') s = location.origin;
    return allocateUTF8(String(s));
});

// The page's own address without its query: where a challenge link leads.
EM_JS(char*, pageAddress, (), { return allocateUTF8(location.origin + location.pathname); });

// The challenge the page was opened with (?challenge=...), or 0.
EM_JS(char*, challengeInAddress, (), {
    var m = /[?&]challenge=([^&#]*)/.exec(location.search);
    return m ? allocateUTF8(decodeURIComponent(m[1])) : 0;
});

void startOnline(WebHost& h) {
    char* setting = serverSetting();
    if (setting == nullptr) return;
    const std::string text = setting;
    std::free(setting);
    std::string why;
    std::optional<ServerAddress> server = parseServerAddress(text, &why);
    if (!server) {
        logLine(why + "; the leaderboards stay on this device");
        return;
    }
    h.http = std::make_unique<FetchTransport>(*server);
    WebPlatform& files = *h.platform;
    OnlineStorage storage{SAVE_MOUNT, files};
    h.online = std::make_unique<OnlineClient>(
        *server, *h.http, storage, [&files] { return files.wallClockSeconds(); },
        [&files](const std::string& line) { files.log(line); });
    h.online->start();
    h.platform->setOnline(h.online.get());
    // Challenge links point at this page.
    char* page = pageAddress();
    if (page != nullptr) {
        h.platform->nativeSide().setChallengeSite(page);
        std::free(page);
    }
}

void startInPage(WebHost& h) {
    // No older directory is ever present in a browser; it is read as the fallback.
    StoragePaths paths{SAVE_MOUNT, std::string(SAVE_MOUNT) + "/old"};
    h.platform = std::make_unique<WebPlatform>(*h.renderer, *h.sound, paths, PromotionSettings{},
                                               persistSaves);
    h.platform->setPreloadInSteps(true);
    startOnline(h);
    syncViewport(h);
    h.game =
        startGame(*h.platform, h.seed >= 0 ? std::optional<std::uint64_t>(h.seed) : std::nullopt);
    // The online career's record becomes the save through the game itself.
    if (h.online) {
        Game& playing = *h.game;
        h.online->setAdopter([&playing](const Value& record, const std::string& notice) {
            return playing.adoptCareer(record, notice);
        });
    }
    if (!h.storageProblem.empty()) {
        if (h.copyFailing)
            h.platform->copiesFailing(h.storageProblem);
        else
            h.platform->showStorageNotice(h.storageProblem);
    }
}

// The game asked to end: its record is saved, then the page shows the closed
// screen. The game and its platform go; the renderer, the sound and the page
// stay for the next start.
void closeGame(WebHost& h) {
    h.game->saveGame();
    h.game.reset();
    h.platform->setOnline(nullptr);
    h.online.reset();
    h.http.reset();
    h.platform.reset();
    h.held.clear();
    h.backUnread = false;
    setHolding(h, false);
    h.sound->stopMusic();
    h.sound->setSoundEffectsEnabled(false);  // stops what still plays
    h.sound->setSoundEffectsEnabled(true);
    h.closed = true;
    EM_ASM({
        if (typeof Module.onClosed == 'function') Module.onClosed();
    });
}

}  // namespace
}  // namespace tg

extern "C" {

// Called by the page when the save directory and the main menu's pack are
// ready. A negative seed leaves the game's own clock seed. The host lives as
// long as the page; the page keeps its address (Module.tgHost) for the calls
// below.
EMSCRIPTEN_KEEPALIVE void tgWebStart(double seed) {
    using namespace tg;
    WebHost& h = *new WebHost;
    h.seed = seed;

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_TRUE;
    // Each frame is drawn whole: keeping the last one costs a copy a frame,
    // and screenshots take the composited page.
    attrs.preserveDrawingBuffer = EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(CANVAS, &attrs);
    if (context <= 0) {
        // A browser that cannot smooth edges may still give a plain context.
        attrs.antialias = EM_FALSE;
        context = emscripten_webgl_create_context(CANVAS, &attrs);
    }
    if (context <= 0 ||
        emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        logLine("Cannot open WebGL on this page");
        EM_ASM({
            if (typeof Module.onFatal == 'function') Module.onFatal('WebGL is not available');
        });
        return;
    }

    h.renderer = std::make_unique<GlRenderer>(ASSETS, logLine);
    if (!h.renderer->init()) {
        EM_ASM({
            if (typeof Module.onFatal == 'function') Module.onFatal('The renderer did not start');
        });
        return;
    }
    h.sound = std::make_unique<SoundSystem>(ASSETS, logLine);
    // The sound device opens on the player's first touch, click or key: a
    // browser keeps sound silent until then anyway, and opening it takes
    // long enough to hold up the start. Music asked for before then starts
    // once it is open.
    // Any file of the pack still missing may be in the part still on its way.
    const auto arriving = [](const std::string&) { return restOfPackPending() != 0; };
    h.renderer->setArrivingFiles(arriving);
    h.sound->setArrivingFiles(arriving);
    unlockSoundOnFirstGesture();

    // Read back by the page's storage glue: why the save lives in memory only.
    char* problem = reinterpret_cast<char*>(
        EM_ASM_INT({ return Module.saveProblem ? allocateUTF8(Module.saveProblem) : 0; }));
    if (problem != nullptr) {
        h.storageProblem = problem;
        std::free(problem);
    }

    WebHost* hp = &h;
    // Touches are heard on the whole page, so the bars beside the canvas pass
    // theirs on to its nearest edge.
    const char* page = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_touchstart_callback(page, hp, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(page, hp, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(page, hp, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(page, hp, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(CANVAS, hp, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, hp, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, hp, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, hp, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, hp, EM_FALSE, onKey);
    emscripten_set_keypress_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, hp, EM_FALSE, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, hp, EM_FALSE, onBlur);
    emscripten_set_devicemotion_callback(hp, EM_FALSE, onMotion);

    startInPage(h);
    EM_ASM({ Module.tgHost = $0; }, &h);
    // A challenge link opens its pull once the game is up.
    if (char* challenge = challengeInAddress()) {
        h.platform->nativeSide().openChallenge(challenge);
        std::free(challenge);
    }
    emscripten_set_main_loop_arg(frame, &h, 0, 0);
}

// The closed screen's tap: the game starts again in place, from its save.
EMSCRIPTEN_KEEPALIVE void tgWebRestart(tg::WebHost* host) {
    if (host == nullptr || !host->closed) return;
    host->closed = false;
    host->lastFrameMs = 0;
    tg::startInPage(*host);
}

// The rest of the pack is in the page's file system.
EMSCRIPTEN_KEEPALIVE void tgWebPackArrived(tg::WebHost* host) {
    if (host != nullptr) tg::setHolding(*host, false);
}

// A copy of the save to IndexedDB failed (quota, storage taken away).
EMSCRIPTEN_KEEPALIVE void tgWebStorageFailed(tg::WebHost* host) {
    if (host == nullptr) return;
    char* why = reinterpret_cast<char*>(
        EM_ASM_INT({ return allocateUTF8(Module.saveProblem || 'a write failed'); }));
    host->storageProblem = why;
    host->copyFailing = true;
    std::free(why);
    if (host->platform) host->platform->copiesFailing(host->storageProblem);
}

// A copy to IndexedDB landed after some had failed: progress is kept again.
EMSCRIPTEN_KEEPALIVE void tgWebStorageKept(tg::WebHost* host) {
    if (host == nullptr || !host->copyFailing) return;
    host->storageProblem.clear();
    host->copyFailing = false;
    if (host->platform) host->platform->copiesLanding();
}

// Another tab took the game over: this one has saved what it had and
// writes nothing more; it stands still under the page's notice.
EMSCRIPTEN_KEEPALIVE void tgWebSavingStopped(tg::WebHost* host) {
    if (host == nullptr) return;
    host->elsewhere = true;
    if (host->platform) host->platform->stopSaving("Tillgrove is open in another tab");
    if (host->sound) {
        host->sound->stopMusic();
        host->sound->setSoundEffectsEnabled(false);  // stops what still plays
    }
}

// The page's clipboard answered a copy.
EMSCRIPTEN_KEEPALIVE void tgWebClipboardAnswered(tg::WebHost* host, int id, int copied) {
    if (host != nullptr && host->platform) host->platform->clipboardAnswered(id, copied != 0);
}

// The page's share sheet or clipboard answered share `id`.
EMSCRIPTEN_KEEPALIVE void tgWebShared(tg::WebHost* host, int id, int how) {
    if (host != nullptr && host->platform) host->platform->shareAnswered(id, how);
}

// The page's fetch of request `id` answered; `body` is the page's to free.
EMSCRIPTEN_KEEPALIVE void tgWebFetched(tg::WebHost* host, int id, int status, char* body) {
    const std::string text = body != nullptr ? body : "";
    std::free(body);
    if (host != nullptr && host->http) host->http->answered(id, status, text);
}

// The browser's back gesture (the page turns it into a call here).
EMSCRIPTEN_KEEPALIVE void tgWebBack(tg::WebHost* host) {
    if (host == nullptr || !host->platform || host->closed) return;
    tg::input(*host, tg::HeldInput{tg::HeldInput::Kind::Back});
}

// Saves the record now, as leaving the page should.
EMSCRIPTEN_KEEPALIVE void tgWebSaveNow(tg::WebHost* host) {
    if (host != nullptr && host->game && !host->closed) host->game->saveGame();
}

}  // extern "C"

namespace tg {
namespace {

std::string onlineState(WebHost& h) {
    if (!h.online) return "null";
    return "{\"server\":" + jsonString(h.online->address().text()) +
           ",\"player\":" + jsonString(h.online->playerName()) +
           ",\"queued\":" + formatNumber(static_cast<double>(h.online->queuedPulls())) +
           ",\"waiting\":" + formatNumber(static_cast<double>(h.online->queuedEntries())) +
           ",\"linked\":" + (h.online->careerLinked() ? "true" : "false") +
           ",\"ticket\":" + (h.online->holdsTicket() ? "true" : "false") + "}";
}

// The button the keyboard's or pad's ring is on, while it shows.
std::string focusState(WebHost& h) {
    const FocusNavigator& f = h.platform->gameInput().focus();
    const FocusTarget* t = f.focused();
    return t != nullptr && f.visible() ? jsonString(t->name) : "null";
}

// What the pull tells the player of its launch, and the result board's words
// for leaving it.
std::string noticeState(WebHost& h) {
    const std::optional<PullSnapshot> pull = h.game->pullSnapshot();
    if (!pull || pull->notice.empty()) return "null";
    return jsonString(pull->notice);
}

// The box on top: its title, then its lines.
std::string panelState(WebHost& h) {
    const std::vector<std::string> box = h.platform->frontBoxText();
    if (box.empty()) return "null";
    std::string out = "[";
    for (std::size_t i = 0; i < box.size(); ++i) out += (i ? "," : "") + jsonString(box[i]);
    return out + "]";
}

// Its buttons, by what they do, where they are (pixels).
std::string panelButtonsState(WebHost& h) {
    std::string out = "[";
    bool first = true;
    for (const ChoicePanel::Placed& b : h.platform->frontBoxButtons()) {
        out += (first ? "" : ",") + std::string("{\"label\":") + jsonString(b.label) +
               ",\"action\":" + jsonString(b.action) + ",\"at\":[" + formatNumber(b.centreX()) +
               "," + formatNumber(b.centreY()) + "]}";
        first = false;
    }
    return out + "]";
}

// The choices of the box on top, with their middles in drawing-buffer pixels.
std::string choicesState(WebHost& h) {
    std::string out = "[";
    const auto buttons = h.platform->choiceButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        out += std::string(i ? "," : "") + "{\"text\":" + jsonString(buttons[i].first) +
               ",\"at\":[" + formatNumber(buttons[i].second.first) + "," +
               formatNumber(buttons[i].second.second) + "]}";
    return out + "]";
}

}  // namespace
}  // namespace tg

extern "C" {

// For the page and its tests: the game's state as one JSON object.
EMSCRIPTEN_KEEPALIVE const char* tgWebState(tg::WebHost* host) {
    using namespace tg;
    if (host != nullptr && host->closed) return "{\"ready\":false,\"closed\":true}";
    if (host == nullptr || !host->game) return "{\"ready\":false}";
    WebHost& h = *host;
    std::string& text = h.stateText;
    PlayerRecord& r = h.game->record();
    std::string owned;
    const Value& cars = r.cars();
    for (const TableEntry& e : cars.entries()) {
        if (e.key.isNumber) continue;
        if (!owned.empty()) owned += ",";
        owned += jsonString(e.key.text);
    }
    std::string controls;
    for (const ScreenControlValues& c : h.platform->controls().controls()) {
        if (!c.interactive) continue;
        if (!controls.empty()) controls += ",";
        controls += jsonString(c.name) + ":[" + formatNumber((c.touchLeft + c.touchRight) / 2) +
                    "," + formatNumber((c.touchTop + c.touchBottom) / 2) + "]";
    }
    std::string buttons;
    for (const DrawnControl& d : h.game->drawnControls()) {
        // What only tells the focus of a platform control is no button here.
        if (d.hitRight <= d.hitLeft) continue;
        if (!buttons.empty()) buttons += ",";
        buttons += jsonString(d.name) + ":[" + formatNumber((d.hitLeft + d.hitRight) / 2) + "," +
                   formatNumber((d.hitTop + d.hitBottom) / 2) + "]";
    }
    auto point = [](Point at) { return "[" + formatNumber(at.x) + "," + formatNumber(at.y) + "]"; };
    std::string race = "null";
    if (const std::optional<PullSnapshot> pull = h.game->pullSnapshot()) {
        const PullControlPlaces& at = pull->places;
        race = "{\"state\":" + jsonString(pullStateName(pull->state)) +
               ",\"throttle\":" + formatNumber(pull->throttle) +
               ",\"clutch\":" + formatNumber(pull->clutch) +
               ",\"maxDistance\":" + formatNumber(pull->maxDistance) +
               ",\"resultCount\":" + formatNumber(pull->resultCount) +
               ",\"prompt\":" + jsonString(pull->boardPrompt) +
               ",\"places\":{\"throttleTop\":" + point(at.throttleTop) +
               ",\"throttleBottom\":" + point(at.throttleBottom) +
               ",\"clutchTop\":" + point(at.clutchTop) +
               ",\"clutchBottom\":" + point(at.clutchBottom) + "},\"stopSeconds\":" +
               (pull->stopSeconds ? formatNumber(*pull->stopSeconds) : std::string("null")) +
               ",\"ghost\":" +
               (pull->ghost ? "{\"name\":" + jsonString(pull->ghostName) +
                                  ",\"distance\":" + formatNumber(pull->ghostDistance) +
                                  ",\"maxDistance\":" + formatNumber(pull->ghostMaxDistance) +
                                  ",\"ended\":" + (pull->ghostEnded ? "true" : "false") +
                                  ",\"practice\":" + (pull->practice ? "true" : "false") +
                                  ",\"board\":" + jsonString(pull->boardGhost) + "}"
                            : std::string("null")) +
               "}";
    }
    const std::optional<double> distance = h.platform->lastSubmittedDistance();
    text = "{\"ready\":true,\"mode\":" + formatNumber(modeNumber(h.game->mode())) +
           ",\"points\":" + formatNumber(r.money()) +
           ",\"selected\":" + jsonString(r.selectedCar()) + ",\"owned\":[" + owned +
           "],\"viewport\":[" + formatNumber(h.platform->viewportWidth()) + "," +
           formatNumber(h.platform->viewportHeight()) +
           "],\"density\":" + formatNumber(h.platform->pixelsPerPoint()) + ",\"controls\":{" +
           controls + "},\"buttons\":{" + buttons +
           "},\"distance\":" + (distance ? formatNumber(*distance) : std::string("null")) +
           ",\"saves\":" + formatNumber(h.platform->savesWritten()) +
           ",\"updates\":" + formatNumber(static_cast<double>(h.updates)) +
           ",\"frames\":" + formatNumber(static_cast<double>(h.frames)) +
           ",\"box\":" + (h.platform->messageBoxShown() ? "true" : "false") +
           ",\"progressKept\":" + (h.storageProblem.empty() ? "true" : "false") +
           ",\"notice\":" + jsonString(h.platform->hostNotice()) +
           ",\"elsewhere\":" + (h.elsewhere ? "true" : "false") +
           ",\"holding\":" + (h.holding ? "true" : "false") +
           ",\"paused\":" + (h.upright ? "true" : "false") + ",\"awaited\":" +
           formatNumber(static_cast<double>(h.renderer->awaitedUses() + h.sound->awaitedUses())) +
           ",\"online\":" + onlineState(h) + ",\"panel\":" + panelState(h) +
           ",\"panelButtons\":" + panelButtonsState(h) + ",\"choices\":" + choicesState(h) +
           ",\"race\":" + race + ",\"focus\":" + focusState(h) +
           ",\"pullNotice\":" + noticeState(h) + ",\"audio\":" + formatNumber(audioRunning()) +
           ",\"tilt\":[" + formatNumber(h.platform->accelerometer().x) + "," +
           formatNumber(h.platform->accelerometer().y) + "," +
           formatNumber(h.platform->accelerometer().z) + "]}";
    return text.c_str();
}

}  // extern "C"

int main() {
    // The save directory lives in IndexedDB where the browser allows it, in
    // memory otherwise; the page's storage glue says which, then the game starts.
    EM_ASM(
        {
            tgOpenSave(
                UTF8ToString($0), function() {
                    var seed = -1;
                var m = /[?&]seed=([0-9]+)/.exec(location.search);
                if (m) seed = Number(m[1]);
                Module._tgWebStart(seed);
                });
        },
        tg::SAVE_MOUNT);
    return 0;
}
