#include "sdl/desktop_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "al/sound_system.h"
#include "common/file_store.h"
#include "common/frame_step.h"
#include "common/script_player.h"
#include "common/storage_lock.h"
#include "gl/gl_renderer.h"
#include "sdl/desktop_options.h"
#include "sdl/desktop_platform.h"
#include "sdl/http_worker.h"
#include "shell/boot.h"
#include "shell/game.h"
#include "stb_image_write.h"

namespace tg {

namespace {

// The shortest frame of live play: 240 frames a second is plenty.
inline constexpr double MIN_LIVE_FRAME_SECONDS = 1.0 / 240;

void logLine(const std::string& line) {
    std::fprintf(stderr, "tillgrove: %s\n", line.c_str());
}

// Paths are later joined with a "/", so a trailing one is dropped: "saves//" becomes "saves". The
// size test keeps the root "/" as it is and makes an empty path harmless to back().
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The user's data directory for the game, made when missing.
std::string defaultStorage() {
    // SDL creates the directory, and returns a string that the caller must release with SDL_free,
    // so it is copied before that.
    char* pref = SDL_GetPrefPath("Brenwick", "Tillgrove");
    if (pref != nullptr) {
        std::string path = withoutTrailingSlash(pref);
        SDL_free(pref);
        return path;
    }
    // SDL could not make it; say where it should be and let the saves fail
    // with their own message.
    const char* home = std::getenv("HOME");
    // Without HOME the path is relative to the working directory.
    std::string path =
        std::string(home != nullptr ? home : ".") + "/.local/share/Brenwick/Tillgrove";
    logLine("Cannot make the storage directory " + path + " (" + SDL_GetError() +
            "); the game will not be saved");
    return path;
}

// Where earlier releases kept the save.
std::string defaultOldStorage() {
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.tillgrove";
}

// TG_DATADIR_FROM_BINDIR and TG_INSTALLED_ASSETS come from the build's
// install directories.
std::string defaultAssets() {
    // The result ends with a separator, as findAssetPack needs, and is null on failure. An empty
    // dir then makes the first two candidates relative to the working directory. SDL_free accepts
    // null.
    char* base = SDL_GetBasePath();
    const std::string dir = base != nullptr ? std::string(base) : "";
    SDL_free(base);
    return findAssetPack(dir, TG_DATADIR_FROM_BINDIR, TG_INSTALLED_ASSETS, pathExists);
}

// Reads back the frame just drawn, so it must run before the buffers are swapped: after a swap the
// back buffer's content is undefined. Pixels are four bytes each, with rows packed tightly, hence
// the stride of w * 4. False means that the PNG was not written.
bool writeScreenshot(const GlRenderer& renderer, const std::string& file) {
    const std::vector<std::uint8_t> pixels = renderer.readPixels();
    const int w = renderer.frameWidth(), h = renderer.frameHeight();
    return stbi_write_png(file.c_str(), w, h, 4, pixels.data(), w * 4) != 0;
}

// Owns the window and the context, and closes SDL on each way out of runDesktop, early returns
// included. The context goes before its window, and both before SDL_Quit. Whatever needs the
// context must be destroyed before the session.
struct SdlSession {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~SdlSession() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// An ES 2 context through EGL, which Mesa gives under Xvfb too.
bool openWindow(SdlSession& session, const DesktopOptions& options) {
    // The hints come before SDL_Init and the window's creation, since SDL reads the driver hints
    // while it sets those up.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // Fingers are pointers of their own, not a second mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A pad plays on while another window has the keyboard.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logLine(std::string("Cannot start the video system: ") + SDL_GetError());
        return false;
    }
    // Pads are welcome, not needed.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        logLine(std::string("No game pads: ") + SDL_GetError());
    // These attributes only affect windows and contexts created after them, so they must be set
    // before the loop below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Four samples smooth the tractors' edges; a driver or display that
    // cannot multisample still gets a window, without.
    for (int samples : {4, 0}) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        // The tries run as 4 samples with 24 depth bits, 4 with 16, 0 with 24, then 0 with 16, so
        // smooth edges are preferred to a deeper depth buffer. The attributes are fixed when a
        // window is made, which is why a window without a context is destroyed and a new one made
        // for the next try.
        for (int depth : {24, 16}) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
            session.window =
                SDL_CreateWindow("Tillgrove", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 options.width, options.height, flags);
            if (session.window == nullptr) continue;
            session.context = SDL_GL_CreateContext(session.window);
            if (session.context != nullptr) break;
            SDL_DestroyWindow(session.window);
            session.window = nullptr;
        }
        if (session.context != nullptr) {
            int got = 0;
            // Asks what the context really has, since the driver may give a number other than the
            // one requested.
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
            if (got > 0)
                logLine("Edges smoothed with " + std::to_string(got) + " samples a pixel");
            else
                logLine("No multisampling on this display: edges are not smoothed");
            break;
        }
    }
    if (session.context == nullptr) {
        logLine(std::string("Cannot open an OpenGL ES 2 window: ") + SDL_GetError());
        return false;
    }
    return true;
}

// Returns the time since `last` and moves `last` to now, so successive calls measure adjoining
// spans with no gap. The steady clock does not jump when the system's time is changed.
double secondsSince(std::chrono::steady_clock::time_point& last) {
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - last).count();
    last = now;
    return s;
}

}  // namespace

int runDesktop(int argc, char** argv) {
    DesktopOptions options;
    if (!parseDesktopOptions(argc, argv, options)) {
        printDesktopUsage();
        return 2;
    }
    ScriptPlayer script;
    const bool scripted = !options.script.empty();
    if (scripted) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (options.script != "-") {
            file.open(options.script);
            if (!file) {
                logLine("cannot read script " + options.script);
                return 2;
            }
            in = &file;
        }
        std::string error;
        if (!script.load(*in, &error)) {
            logLine(error);
            return 2;
        }
    }

    StoragePaths paths;
    paths.storage =
        options.storage.empty() ? defaultStorage() : withoutTrailingSlash(options.storage);
    paths.oldStorage =
        options.oldStorage.empty() ? defaultOldStorage() : withoutTrailingSlash(options.oldStorage);
    if (!makeDirectories(paths.storage))
        logLine("Cannot make the storage directory " + paths.storage +
                "; the game will not be saved");
    // One game per save: a second copy would write back a stale record over
    // what the first one earns.
    StorageLock storageLock(logLine);
    std::string lockProblem;
    const StorageClaim claim = storageLock.claim(paths.storage, &lockProblem);
    if (claim == StorageClaim::HeldElsewhere) {
        logLine("not starting: another copy of the game is using " + paths.storage + " (" +
                lockProblem + ")");
        // A script has nobody to close a box; it says so in the log instead.
        if (!scripted)
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, ALREADY_RUNNING_TITLE,
                                     ALREADY_RUNNING_TEXT, nullptr);
        else
            logLine(std::string("box ") + ALREADY_RUNNING_TITLE + "|" + ALREADY_RUNNING_TEXT);
        return 3;
    }

    SdlSession session;
    if (!openWindow(session, options)) return 1;
    // Scripts and benchmarks run as fast as they can; play waits for the screen.
    if (scripted || options.benchFrames || SDL_GL_SetSwapInterval(1) != 0)
        SDL_GL_SetSwapInterval(0);

    const std::string assets = options.assets.empty() ? defaultAssets() : options.assets;
    if (!pathExists(assets))
        logLine("No asset pack at " + assets + "; every picture, model and sound is a placeholder");

    auto renderer = std::make_unique<GlRenderer>(assets, logLine);
    if (!renderer->init()) return 1;
    auto sound = std::make_unique<SoundSystem>(assets, logLine);
    sound->open();
    auto platform = std::make_unique<DesktopPlatform>(session.window, *renderer, *sound, paths,
                                                      options.promotions);
    platform->setDensity(options.density);
    platform->setStorageLock(&storageLock);
    // Said in the window as soon as there is one: this copy may not be alone.
    if (claim == StorageClaim::Unlockable) {
        platform->log("running without the storage lock: " + lockProblem);
        platform->messageBox(NO_LOCK_TITLE, NO_LOCK_TEXT);
    }

    // The online boards, only where a server is set.
    std::unique_ptr<HttpWorker> http;
    std::unique_ptr<OnlineClient> online;
    {
        std::string why;
        std::optional<ServerAddress> server =
            chooseServer(options.server, readServerSetting(*platform, paths.storage), &why);
        if (!why.empty()) logLine(why + "; the leaderboards stay on this device");
        if (server) {
            http = std::make_unique<HttpWorker>(*server);
            DesktopPlatform& files = *platform;
            OnlineStorage storage{paths.storage, files};
            online = std::make_unique<OnlineClient>(
                *server, *http, storage, [&files] { return files.wallClockSeconds(); },
                [&files](const std::string& line) { files.log(line); });
            online->start();
            platform->setOnline(online.get());
            platform->nativeSide().setChallengeSite(challengeSite(options.site, *server));
            logLine("Online leaderboards on " + server->text());
        }
    }

    // Replies, the clock and the viewport at the top of a script are in
    // place before the game boots, as on the headless runner.
    if (scripted) script.runSetUp(*platform);
    DesktopPlatform& host = *platform;
    std::unique_ptr<Game> game = startGame(host, options.seed, options.promotions,
                                           [&host](Game& booted) { host.setGame(&booted); });
    // The online career's record becomes the save through the game itself.
    if (online) {
        Game& playing = *game;
        online->setAdopter([&playing](const Value& record, const std::string& notice) {
            return playing.adoptCareer(record, notice);
        });
    }

    // A challenge link it was started with: raced once the game is up.
    if (!options.challenge.empty()) platform->nativeSide().openChallenge(options.challenge);

    FrameStep step;
    int frame = 0;
    int benchLeft = options.benchFrames.value_or(0);
    double benchSeconds = 0;
    bool failed = false;
    auto last = std::chrono::steady_clock::now();
    bool running = true;
    bool scriptOver = !scripted;

    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                running = false;
            else
                platform->handleEvent(event);
        }
        if (!running) break;
        const double real = secondsSince(last);

        // How many updates, of what delta, this frame runs.
        int updates = 0;
        double dt = UPDATE_STEP_SECONDS;
        if (!scriptOver) {
            std::optional<double> d = script.nextFrame(*platform);
            if (d) {
                updates = 1;
                dt = *d;
            } else if (!script.runError().empty()) {
                logLine(script.runError());
                failed = true;
                break;
            } else {
                scriptOver = true;
                if (!options.keepOpen && benchLeft == 0) break;
            }
        }
        const bool benchFrame = scriptOver && benchLeft > 0;
        if (scriptOver) updates = benchFrame ? 1 : step.advance(real);
        if (platform->quitRequested()) break;

        const auto frameStart = std::chrono::steady_clock::now();
        if (online) game->setAwardsFromServer(online->careerLinked());
        for (int i = 0; i < updates && running; ++i) {
            platform->beforeUpdate();
            game->update(dt);
            platform->afterUpdate(dt);
            for (const std::string& message : platform->takeGameMessages()) game->callback(message);
            if (platform->quitRequested()) running = false;
            // A reset is answered before the next update.
            if (platform->takeResetRequest()) game->reset();
        }
        if (!running) break;

        platform->beginFrame();
        game->render();
        platform->drawHostLayer(real);
        renderer->endFrame();
        ++frame;
        for (const Screenshot& shot : options.screenshots) {
            if (shot.frame != frame) continue;
            if (!writeScreenshot(*renderer, shot.file)) {
                logLine("Could not write the screenshot " + shot.file);
                failed = true;
            }
        }
        SDL_GL_SwapWindow(session.window);
        if (scriptOver && !benchFrame) {
            // Where the screen does not wait for its refresh, do not spin.
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart)
                    .count();
            if (spent < MIN_LIVE_FRAME_SECONDS)
                SDL_Delay(static_cast<Uint32>((MIN_LIVE_FRAME_SECONDS - spent) * 1000));
        }

        if (benchFrame) {
            benchSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart)
                    .count();
            if (--benchLeft == 0) {
                const double mean = benchSeconds / *options.benchFrames;
                std::printf("bench frames %d mean frame time %.3f ms fps %.1f\n",
                            *options.benchFrames, mean * 1000, mean > 0 ? 1 / mean : 0.0);
                std::fflush(stdout);
                break;
            }
        }
    }

    // Closing the window loses nothing: the record is written first.
    game->saveGame();
    for (const Screenshot& shot : options.screenshots)
        if (shot.frame > frame) {
            logLine("The screenshot " + shot.file + " was not taken: the run ended at frame " +
                    std::to_string(frame));
            failed = true;
        }
    game.reset();
    platform->setOnline(nullptr);
    online.reset();
    http.reset();
    platform.reset();
    sound.reset();
    renderer.reset();
    return failed ? 1 : 0;
}

}  // namespace tg
