// The browser host: the page calls tgWebStart once the save directory is
// read back from IndexedDB and the asset pack is in memory; from then on
// every animation frame pays real time out in fixed 1/60 s updates and draws
// once, as the desktop host does, so a pull goes the same in both.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "al/sound_system.h"
#include "base/number_text.h"
#include "common/file_store.h"
#include "common/frame_step.h"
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

void logLine(const std::string& line) {
    std::fprintf(stderr, "tillgrove: %s\n", line.c_str());
}

// Copies what changed under the save mount to IndexedDB. One copy runs at a
// time; a request during one runs again after it, so the last write lands.
void persistSaves() {
    EM_ASM({
        if (Module.syncing) {
            Module.syncAgain = true;
            return;
        }
        Module.syncing = true;
        var run = function() {
            Module.syncAgain = false;
            FS.syncfs(
                false, function(err) {
                    if (err)
                        console.error('tillgrove: cannot keep the save: ' + err);
                    else
                        Module.syncsDone = (Module.syncsDone || 0) + 1;
                    if (Module.syncAgain)
                        run();
                    else
                        Module.syncing = false;
                });
        };
        run();
    });
}

struct WebHost {
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<SoundSystem> sound;
    std::unique_ptr<WebPlatform> platform;
    std::unique_ptr<Game> game;
    FrameStep step;
    double lastFrameMs = 0;
    bool menuMarked = false;
    long frames = 0;
    long updates = 0;
    std::string stateText;  // the last answer of tgWebState
};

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
    WebPlatform& p = *h.platform;
    // A turn may not have reached a frame yet: no touch meets an old place.
    syncViewport(h);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        double x = 0, y = 0;
        pageToPixels(static_cast<double>(t.clientX), static_cast<double>(t.clientY), x, y);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            p.pointerDown(p.touchPointer(t.identifier, true), x, y);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            const int n = p.touchPointer(t.identifier, false);
            if (n >= 0) p.pointerMove(n, x, y);
        } else {
            const int n = p.touchPointer(t.identifier, false);
            if (n >= 0) p.pointerUp(n, x, y);
            p.touchEnded(t.identifier);
        }
    }
    // Handled here: no scrolling, zooming or copied mouse events.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    WebPlatform& p = *static_cast<WebPlatform*>(data);
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    double x = 0, y = 0;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        cssToPixels(static_cast<double>(e->targetX), static_cast<double>(e->targetY), x, y);
        p.pointerDown(0, x, y);
        return EM_TRUE;
    }
    // Moves and releases are followed off the canvas too, as a finger's are.
    cssToPixels(e->clientX - canvasLeft(), e->clientY - canvasTop(), x, y);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE)
        p.pointerMove(0, x, y);
    else if (p.pointer(0).down)
        p.pointerUp(0, x, y);
    return EM_FALSE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
    WebPlatform& p = *static_cast<WebPlatform*>(data);
    // Letters as the desktop reports them: lower-case character codes.
    int code = static_cast<int>(e->keyCode);
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    if (type == EMSCRIPTEN_EVENT_KEYDOWN)
        p.keyDown(code, e->repeat != 0);
    else if (type == EMSCRIPTEN_EVENT_KEYUP)
        p.keyUp(code);
    else if (type == EMSCRIPTEN_EVENT_KEYPRESS && e->charCode != 0)
        p.typed(static_cast<int>(e->charCode));
    return EM_FALSE;
}

// The reading a phone gives held level in landscape is (0, 1, 0) in units of
// g: x grows as the device turns to the left, as on the phone builds.
EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void* data) {
    WebPlatform& p = *static_cast<WebPlatform*>(data);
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

void frame(void* data) {
    WebHost& h = *static_cast<WebHost*>(data);
    if (!h.game) return;
    syncViewport(h);

    const double now = emscripten_get_now();
    const double real = h.lastFrameMs > 0 ? (now - h.lastFrameMs) / 1000.0 : UPDATE_STEP_SECONDS;
    h.lastFrameMs = now;
    const int updates = h.step.advance(real);
    for (int i = 0; i < updates; ++i) {
        h.game->update(h.step.step());
        h.platform->afterUpdate(h.step.step());
        ++h.updates;
        if (h.platform->takeResetRequest()) h.game->reset();
    }
    h.platform->beginFrame();
    h.game->render();
    h.platform->drawHostLayer(real);
    h.renderer->endFrame();
    ++h.frames;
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

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace
}  // namespace tg

extern "C" {

// Called by the page when the save directory and the pack are ready. A
// negative seed leaves the game's own clock seed. The host lives as long as
// the page; the page keeps its address (Module.tgHost) for the calls below.
EMSCRIPTEN_KEEPALIVE void tgWebStart(double seed) {
    using namespace tg;
    WebHost& h = *new WebHost;

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_TRUE;
    attrs.preserveDrawingBuffer = EM_TRUE;  // screenshots read the last frame
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(CANVAS, &attrs);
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
    h.sound->open();
    unlockSoundOnFirstGesture();

    // No older directory is ever present in a browser; it is read as the fallback.
    StoragePaths paths{SAVE_MOUNT, std::string(SAVE_MOUNT) + "/old"};
    h.platform = std::make_unique<WebPlatform>(*h.renderer, *h.sound, paths, PromotionSettings{},
                                               persistSaves);
    WebPlatform* p = h.platform.get();
    // Touches are heard on the whole page, so the bars beside the canvas pass
    // theirs on to its nearest edge.
    const char* page = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_touchstart_callback(page, &h, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(page, &h, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(page, &h, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(page, &h, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(CANVAS, p, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, p, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, p, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, p, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, p, EM_FALSE, onKey);
    emscripten_set_keypress_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, p, EM_FALSE, onKey);
    emscripten_set_devicemotion_callback(p, EM_FALSE, onMotion);

    syncViewport(h);
    h.game = startGame(*h.platform, seed >= 0 ? std::optional<std::uint64_t>(seed) : std::nullopt);
    EM_ASM({ Module.tgHost = $0; }, &h);
    emscripten_set_main_loop_arg(frame, &h, 0, 0);
}

// The browser's back gesture (the page turns it into a call here).
EMSCRIPTEN_KEEPALIVE void tgWebBack(tg::WebHost* host) {
    if (host != nullptr && host->platform) host->platform->backPressed();
}

// Saves the record now, as leaving the page should.
EMSCRIPTEN_KEEPALIVE void tgWebSaveNow(tg::WebHost* host) {
    if (host != nullptr && host->game) host->game->saveGame();
}

// For the page and its tests: the game's state as one JSON object.
EMSCRIPTEN_KEEPALIVE const char* tgWebState(tg::WebHost* host) {
    using namespace tg;
    if (host == nullptr || !host->game) return "{\"ready\":false}";
    WebHost& h = *host;
    std::string& text = h.stateText;
    PlayerRecord& r = h.game->record;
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
        if (!buttons.empty()) buttons += ",";
        buttons += jsonString(d.name) + ":[" + formatNumber((d.hitLeft + d.hitRight) / 2) + "," +
                   formatNumber((d.hitTop + d.hitBottom) / 2) + "]";
    }
    auto point = [](Point at) { return "[" + formatNumber(at.x) + "," + formatNumber(at.y) + "]"; };
    std::string race = "null";
    if (const std::optional<PullSnapshot> pull = h.game->pullSnapshot()) {
        const PullControlPlaces& at = pull->places;
        race = "{\"state\":" + jsonString(pull->state) +
               ",\"throttle\":" + formatNumber(pull->throttle) +
               ",\"clutch\":" + formatNumber(pull->clutch) +
               ",\"maxDistance\":" + formatNumber(pull->maxDistance) +
               ",\"resultCount\":" + formatNumber(pull->resultCount) +
               ",\"places\":{\"throttleTop\":" + point(at.throttleTop) +
               ",\"throttleBottom\":" + point(at.throttleBottom) +
               ",\"clutchTop\":" + point(at.clutchTop) +
               ",\"clutchBottom\":" + point(at.clutchBottom) + "}}";
    }
    const std::optional<double> distance = h.platform->lastSubmittedDistance();
    text = "{\"ready\":true,\"mode\":" + formatNumber(h.game->mode()) +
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
           ",\"box\":" + (h.platform->messageBoxShown() ? "true" : "false") + ",\"race\":" + race +
           ",\"audio\":" + formatNumber(audioRunning()) + ",\"tilt\":[" +
           formatNumber(h.platform->accelerometer().x) + "," +
           formatNumber(h.platform->accelerometer().y) + "," +
           formatNumber(h.platform->accelerometer().z) + "]}";
    return text.c_str();
}

}  // extern "C"

int main() {
    // The save directory lives in IndexedDB: read it back, then start.
    EM_ASM(
        {
            FS.mkdir(UTF8ToString($0));
            FS.mount(IDBFS, {}, UTF8ToString($0));
            FS.syncfs(
                true, function(err) {
                    if (err) console.error('tillgrove: cannot read the save: ' + err);
                    var seed = -1;
                var m = /[?&]seed=([0-9]+)/.exec(location.search);
                if (m) seed = Number(m[1]);
                Module._tgWebStart(seed);
                });
        },
        tg::SAVE_MOUNT);
    return 0;
}
