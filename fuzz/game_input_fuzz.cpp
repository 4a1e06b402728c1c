// Random taps, drags, keys, characters and host messages over every screen of
// the real game on the recording platform: nothing may crash, hang or trip a
// sanitizer, and the points balance stays a finite number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/number_text.h"
#include "headless/headless_platform.h"
#include "headless/host_loop.h"
#include "shell/game.h"

namespace {

// Turns the fuzzer's bytes into a play session on a headless game. Bytes hands them out one at a
// time, the entry point reads one to choose an action and further ones for its details, and the
// action reaches the game through the platform's input state or a direct call. Actions that need
// time to pass run host frames, which share one frame counter. After each action the points
// balance is checked, and a value that is not finite aborts the run.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    // Past the end this gives 0 without advancing, so an action cut short by the end of the input
    // still completes with zeros.
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Two bytes make a 16-bit fraction below 1, so the result stays under a positive range: two
    // bytes of 128 give 32896 / 65536, about 0.502 of it.
    double coordinate(double range) { return (next() * 256 + next()) / 65536.0 * range; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

const std::string& storage() {
    static const std::string dir = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "tillgrove-fuzz";
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

// Tested only between actions, so a wait of 120 frames begun at frame 2499 ends at 2619.
constexpr int kMaxFrames = 2500;  // a whole pull and the menus around it

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    // A save left by an earlier input would make the result depend on run order. The error code
    // keeps a missing file from throwing.
    std::filesystem::remove(std::filesystem::path(storage()) / "savegame.data", ec);
    tg::HeadlessPlatform platform(storage());
    platform.setClock(1700000000);
    // The fixed seed and clock let the same bytes replay the same session.
    std::unique_ptr<tg::Game> game = tg::startGame(platform, 7);

    int frames = 0;
    auto frame = [&](double dt) {
        tg::runHostFrame(platform, *game, dt);
        ++frames;
    };

    Bytes in(data, size);
    while (!in.empty() && frames < kMaxFrames && !platform.quitRequested()) {
        // Read afresh for each action because a resize changes the range of later coordinates.
        const double w = platform.viewportWidth(), h = platform.viewportHeight();
        switch (in.next() % 11) {
            case 0:
            case 1: {  // a tap
                double x = in.coordinate(w), y = in.coordinate(h);
                platform.pointerDown(0, x, y);
                frame(1.0 / 60);
                platform.pointerUp(0, x, y);
                frame(1.0 / 60);
                break;
            }
            case 2: {  // a drag with a second finger held
                int pointer = in.next() % 2;
                double x = in.coordinate(w), y = in.coordinate(h);
                platform.pointerDown(pointer, x, y);
                int steps = in.next() % 8;
                for (int i = 0; i < steps; ++i) {
                    platform.pointerMove(pointer, in.coordinate(w), in.coordinate(h));
                    frame(1.0 / 60);
                }
                // One value in four leaves the finger down, so later actions run with it still
                // held.
                if (in.next() % 4) platform.pointerUp(pointer, in.coordinate(w), in.coordinate(h));
                break;
            }
            case 3:
            case 4: {  // time passes
                int n = 1 + in.next() % 120;
                double dt = (in.next() % 4 == 0) ? 1.0 / 30 : 1.0 / 60;
                for (int i = 0; i < n; ++i) frame(dt);
                break;
            }
            case 5:
                platform.setSpecialKey(tg::SPECIAL_KEY_BACK);
                frame(1.0 / 60);
                break;
            case 6:
                platform.setTypedCharacter(in.next());
                frame(1.0 / 60);
                break;
            case 7: {  // a host message, awards with odd amounts included
                // 1e999 is beyond a double, while 1e308 fits but two of them added together
                // overflow.
                static const char* amounts[] = {"250", "-5",  "1e999", "nan",
                                                "",    "0.5", "x",     "1e308"};
                std::string message = in.next() % 3
                                          ? std::string("awardPoints ") + amounts[in.next() % 8]
                                          : std::string(1, static_cast<char>(in.next()));
                game->callback(message);
                break;
            }
            case 8: {
                static const char* replies[] = {"1", "0", ""};
                platform.setHostReply("isAndroid", replies[in.next() % 3]);
                break;
            }
            case 9:
                platform.setAccelerometer(
                    tg::Vec3{(in.next() - 128) / 64.0, (in.next() - 128) / 64.0, 1});
                break;
            case 10: {  // the device turns, the window is resized, or minimised
                static const int shapes[][2] = {{1280, 768}, {1688, 780}, {780, 1688}, {2732, 2048},
                                                {1024, 768}, {0, 0},      {1, 600},    {3000, 40}};
                const auto& shape = shapes[in.next() % 8];
                platform.setViewport(shape[0], shape[1]);
                platform.setPixelsPerPoint(1 + in.next() % 3);
                // Half the time the game is not told here, so later frames start from a changed
                // viewport without this call.
                if (in.next() % 2) game->checkViewport();
                break;
            }
        }
        if (!std::isfinite(game->record().money())) std::abort();
    }
    return 0;
}
