// The real desktop program in a real window under Xvfb: a scripted tour from
// the main menu through the shop and a pull to the result board, with
// screenshots along the way.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_directory.h"
#include "stb_image.h"
#include "support/file_damage.h"

namespace {

struct Shot {
    const char* what;
    int frame;
};
// Frames of the tour script that show each place.
const Shot SHOTS[] = {
    {"menu", 15},
    {"shop", 140},
    {"pull", 700},
    {"result", 1570},
};
constexpr int WIDTH = 1280, HEIGHT = 768;  // pixels

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Picture load(const std::string& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (data != nullptr) {
        p.rgb.assign(data, data + static_cast<std::size_t>(p.width * p.height * 3));
        stbi_image_free(data);
    }
    return p;
}

// How many distinct colours (to 4 bits a channel) a picture has: a blank or
// single-colour frame has one or two.
int colourCount(const Picture& p) {
    std::vector<bool> seen(4096);
    int count = 0;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        const int key = (p.rgb[i] >> 4) << 8 | (p.rgb[i + 1] >> 4) << 4 | (p.rgb[i + 2] >> 4);
        if (!seen[static_cast<std::size_t>(key)]) {
            seen[static_cast<std::size_t>(key)] = true;
            ++count;
        }
    }
    return count;
}

// Share of pixels that differ noticeably between two pictures of one size.
double differingShare(const Picture& a, const Picture& b) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(a.rgb[i + c] - b.rgb[i + c]);
        if (d > 48) ++differ;
    }
    return static_cast<double>(differ) / static_cast<double>(a.rgb.size() / 3);
}

bool haveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(DesktopWindow, TourShowsEveryPlaceAndSavesOnClose) {
    // A window test that cannot open its window fails: a skip would pass for a run.
    ASSERT_TRUE(haveXvfb()) << "xvfb-run is not installed (scripts/install-deps.sh shots)";
    const tg::ScratchDirectory scratch;
    const std::string dir = scratch.path();
    ASSERT_FALSE(dir.empty());
    std::string command = "ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 1280x800x24' '" +
                          std::string(TG_PROGRAM) + "' --assets '" + TG_ASSETS_DIR +
                          "' --storage '" + dir + "/storage' --old-storage '" + dir +
                          "/old' --script '" + TG_TOUR_SCRIPT + "'";
    for (const Shot& s : SHOTS)
        command +=
            " --screenshot '" + dir + "/" + s.what + ".png' --at-frame " + std::to_string(s.frame);
    command += " > '" + dir + "/out.txt' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream outFile(dir + "/out.txt");
    std::stringstream output;
    output << outFile.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << output.str();
    ASSERT_EQ(WEXITSTATUS(status), 0) << output.str();
    // Mesa under Xvfb multisamples, so the window is made with it.
    EXPECT_NE(output.str().find("Edges smoothed with 4 samples a pixel"), std::string::npos)
        << output.str();

    std::vector<Picture> pictures;
    for (const Shot& s : SHOTS) {
        Picture p = load(dir + "/" + s.what + ".png");
        EXPECT_EQ(p.width, WIDTH) << s.what;
        EXPECT_EQ(p.height, HEIGHT) << s.what;
        EXPECT_GT(colourCount(p), 64) << s.what << " looks blank";
        pictures.push_back(std::move(p));
    }
    // The clutch slider's caption reads on the clutch knob resting over it:
    // white lettering in the knob's box (1130..1210, 655..681) of the pull.
    {
        const Picture& pull = pictures[2];
        int white = 0;
        for (int y = 655; y < 681 && pull.height == HEIGHT; ++y)
            for (int x = 1130; x < 1210; ++x) {
                const unsigned char* px =
                    &pull.rgb[static_cast<std::size_t>((y * pull.width + x) * 3)];
                if (px[0] > 240 && px[1] > 240 && px[2] > 240) ++white;
            }
        EXPECT_GT(white, 40) << "the clutch caption is hidden";
    }
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            if (pictures[i].rgb.size() != pictures[j].rgb.size()) continue;
            EXPECT_GT(differingShare(pictures[i], pictures[j]), 0.05)
                << SHOTS[i].what << " and " << SHOTS[j].what << " are the same picture";
        }

    // Closing the window wrote the record: the tractor bought in the shop
    // and the points the pull earned are in it.
    std::ifstream save(dir + "/storage/savegame.data");
    ASSERT_TRUE(save.good()) << output.str();
    std::stringstream text;
    text << save.rdbuf();
    EXPECT_NE(text.str().find("Big Yeller"), std::string::npos) << text.str();
    // The pull's distance went to the host's own leaderboard file.
    std::ifstream boards(dir + "/storage/leaderboards.data");
    std::stringstream boardText;
    boardText << boards.rdbuf();
    EXPECT_NE(boardText.str().find("best 0 "), std::string::npos) << boardText.str();
}

// A copy of the pack with damaged files: the game plays its way to a pull and
// saves, drawing placeholders and staying silent where it must. One copy has
// the files that once overran memory (a cut font, a JPEG whose Huffman table
// cannot be, a damaged Ogg page); the other a quarter of all files damaged
// at random, in a way fixed by its seed.
const char* DAMAGED_TOUR = R"(frames 20
tap @Shop
frames 30
tap @Tractors
frames 30
tap @Hot Farm
frames 60
tap @action
frames 60
tap @Back
frames 30
tap @Race
frames 60
tap @Quick Pull
frames 1
down @throttleTop
frames 120
)";

std::string runDamaged(const std::string& dir, const std::string& pack, int& status) {
    {
        std::ofstream script(dir + "/tour.script");
        script << DAMAGED_TOUR;
    }
    const std::string command = "ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 1280x800x24' '" +
                                std::string(TG_PROGRAM) + "' --assets '" + pack + "' --storage '" +
                                dir + "/storage' --old-storage '" + dir + "/old' --script '" + dir +
                                "/tour.script' > '" + dir + "/out.txt' 2>&1";
    status = std::system(command.c_str());
    std::ifstream outFile(dir + "/out.txt");
    std::stringstream output;
    output << outFile.rdbuf();
    return output.str();
}

void rewrite(const std::filesystem::path& file, const tg::damage::Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TEST(DesktopWindow, DamagedPacksDrawPlaceholdersAndPlayOn) {
    namespace fs = std::filesystem;
    namespace damage = tg::damage;
    // A window test that cannot open its window fails: a skip would pass for a run.
    ASSERT_TRUE(haveXvfb()) << "xvfb-run is not installed (scripts/install-deps.sh shots)";
    for (const std::uint32_t seed : {0u, 1u}) {
        SCOPED_TRACE("pack " + std::to_string(seed));
        const tg::ScratchDirectory scratch;
        const std::string dir = scratch.path();
        ASSERT_FALSE(dir.empty());
        const fs::path pack = dir + "/pack";
        fs::copy(TG_ASSETS_DIR, pack, fs::copy_options::recursive);
        std::vector<std::string> expected;
        if (seed == 0) {
            const auto cut = [&](const char* name, double share) {
                damage::Bytes b = damage::readFile(pack / name);
                b.resize(static_cast<std::size_t>(static_cast<double>(b.size()) * share));
                rewrite(pack / name, b);
            };
            cut("ui/MotorwerkOblique.ttf", 0.4);
            // The renderer's own font is the pack's too, checked as the others are.
            cut("fonts/ui.ttf", 0.3);
            cut("Tractors/BigYeller.jpg", 0.5);
            damage::Bytes jpg = damage::readFile(pack / "ui/MenuBackground.jpg");
            for (std::size_t i = 2; i + 5 < jpg.size(); ++i)
                if (jpg[i] == 0xFF && jpg[i + 1] == 0xC4) {
                    jpg[i + 5] = 3;  // three 1-bit codes
                    break;
                }
            rewrite(pack / "ui/MenuBackground.jpg", jpg);
            damage::Bytes ogg = damage::readFile(pack / "sound/MenuMusic.ogg");
            for (std::size_t i = ogg.size() / 3; i < ogg.size() / 3 + 64; ++i) ogg[i] ^= 0x5A;
            rewrite(pack / "sound/MenuMusic.ogg", ogg);
            expected = {"The pack's UI font " + pack.string() +
                            "/fonts/ui.ttf is damaged; text is drawn in /usr/share/fonts/",
                        "Font " + pack.string() + "/ui/MotorwerkOblique.ttf is damaged",
                        "Texture " + pack.string() + "/Tractors/BigYeller.jpg is damaged",
                        "Texture " + pack.string() + "/ui/MenuBackground.jpg is damaged",
                        "Music " + pack.string() + "/sound/MenuMusic.ogg is damaged"};
        } else {
            for (const damage::DamagedFile& f : damage::randomPack(pack, seed))
                rewrite(f.path, f.bytes);
        }
        int status = 0;
        const std::string output = runDamaged(dir, pack.string(), status);
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        for (const std::string& line : expected)
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        if (seed != 0) {
            EXPECT_NE(output.find(" is damaged"), std::string::npos) << output;
        }
        // The tractor bought in the shop is kept: the game played on.
        std::ifstream save(dir + "/storage/savegame.data");
        std::stringstream text;
        text << save.rdbuf();
        EXPECT_NE(text.str().find("Big Yeller"), std::string::npos) << output;
    }
}

}  // namespace
