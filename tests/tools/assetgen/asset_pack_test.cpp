// The generated pack holds every asset the game names, at its declared size.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/file_store.h"
#include "data/asset_registry.h"

// The decoders come last: their short internal macros clash with gtest's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_vorbis.h>

namespace tg {
namespace {

const std::filesystem::path kPack = TG_ASSETS_DIR;

TEST(AssetPack, EveryTextureExistsAtItsDeclaredSize) {
    int checked = 0;
    for (const AssetDeclaration& a : allAssets()) {
        if (a.kind != AssetKind::Texture) continue;
        std::filesystem::path p = kPack / a.name;
        int w = 0, h = 0, channels = 0;
        ASSERT_TRUE(stbi_info(p.string().c_str(), &w, &h, &channels))
            << a.name << " is missing or not an image";
        if (a.size && a.size->width > 0 && a.size->height > 0) {
            EXPECT_EQ(w, static_cast<int>(a.size->width)) << a.name;
            EXPECT_EQ(h, static_cast<int>(a.size->height)) << a.name;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100) << "the registry lists the game's textures";
}

TEST(AssetPack, ModelsHaveTheirNamedPieces) {
    for (const AssetDeclaration& a : allAssets()) {
        if (a.kind != AssetKind::Model) continue;
        std::string text = tg::readWholeFile((kPack / a.name).string()).value_or("");
        ASSERT_FALSE(text.empty()) << a.name;
        if (a.name.rfind("Tractors/", 0) == 0) {
            for (const char* piece : {"\no body\n", "\no frontwheels\n", "\no rearwheels\n"})
                EXPECT_NE(text.find(piece), std::string::npos) << a.name << " lacks" << piece;
        }
    }
    std::string sled = tg::readWholeFile((kPack / "Sled/Sled.obj").string()).value_or("");
    for (const char* piece : {"\no Sled:SledBody\n", "\no Wheel001\n", "\no Wheel002\n"})
        EXPECT_NE(sled.find(piece), std::string::npos) << piece;
    EXPECT_NE(tg::readWholeFile((kPack / "race/Track/Track.bai").string())
                  .value_or("")
                  .find("\no Bulb\n"),
              std::string::npos);
}

TEST(AssetPack, SoundsDecodeAsOggVorbis) {
    for (const AssetDeclaration& a : allAssets()) {
        if (a.kind != AssetKind::Sound) continue;
        int error = 0;
        stb_vorbis* v =
            stb_vorbis_open_filename((kPack / a.name).string().c_str(), &error, nullptr);
        ASSERT_NE(v, nullptr) << a.name << " does not decode";
        EXPECT_GT(stb_vorbis_stream_length_in_seconds(v), 0.02f) << a.name;
        stb_vorbis_close(v);
    }
}

TEST(AssetPack, FontFilesAreTrueType) {
    for (const char* font : {"ui/MotorwerkOblique.ttf", "fonts/ui.ttf"}) {
        std::string data = tg::readWholeFile((kPack / font).string()).value_or("");
        ASSERT_GE(data.size(), 4u) << font;
        EXPECT_EQ(data.substr(0, 4), std::string("\0\1\0\0", 4)) << font;
    }
}

// Dialogs and the options overlay are drawn over busy screens: whatever lies
// under a panel must not show through next to the panel's own text.
TEST(AssetPack, DialogPanelsAreOpaqueInside) {
    for (const char* name : {"ui/settings_menu_bg_tex.png", "ui/panel1_tex.png"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load((kPack / name).string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        int seeThrough = 0;
        // The inner area, clear of the rounded corners and the frame.
        for (int y = h / 8; y < h - h / 8; ++y)
            for (int x = w / 8; x < w - w / 8; ++x)
                if (pixels[(y * w + x) * 4 + 3] != 255) ++seeThrough;
        // And out to the very edge along the middle row and column: the rim
        // hides what lies under it too.
        for (int x = 0; x < w; ++x)
            if (pixels[((h / 2) * w + x) * 4 + 3] != 255) ++seeThrough;
        for (int y = 0; y < h; ++y)
            if (pixels[(y * w + w / 2) * 4 + 3] != 255) ++seeThrough;
        stbi_image_free(pixels);
        EXPECT_EQ(seeThrough, 0);
    }
}

// The big menu captions keep a clear margin inside the button's rim, the
// narrow Garage button included.
TEST(AssetPack, MainMenuCaptionsStayClearOfTheRim) {
    for (const char* name : {"ui/MainMenu/GarageIdle.png", "ui/MainMenu/LeaderBoardIdle.png",
                             "ui/MainMenu/ServiceIdle.png", "ui/MainMenu/OptionsIdle.png"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load((kPack / name).string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        int captionPixels = 0, nearTheRim = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* px = pixels + (y * w + x) * 4;
                // The caption's cream fill.
                if (px[0] < 250 || px[1] < 240 || px[2] < 215 || px[3] < 250) continue;
                ++captionPixels;
                if (x < w / 10 || x >= w - w / 10) ++nearTheRim;
            }
        stbi_image_free(pixels);
        EXPECT_GT(captionPixels, 0) << "the caption is painted";
        EXPECT_EQ(nearTheRim, 0);
    }
}

// The shop draws the low band's bar from column 11 of the 256-wide chart and
// the high band's to column 237: the frame stays outside them with a gap.
TEST(AssetPack, PowerChartFrameLeavesRoomForTheBars) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels =
        stbi_load((kPack / "ui/shop/HpChart.png").string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 256);
    int frameInside = 0;
    for (int y : {h * 3 / 10, h * 7 / 10})
        for (int x = 7; x < w - 15; ++x) {
            const unsigned char* px = pixels + (y * w + x) * 4;
            // The frame is bright brown and gold; the chart's inside is dark.
            if (std::max({px[0], px[1], px[2]}) > 110) ++frameInside;
        }
    stbi_image_free(pixels);
    EXPECT_EQ(frameInside, 0);
}

// A part picture is drawn whole: nothing of the part is cut off at the
// picture's edges (soft shadows aside, which are faint).
TEST(AssetPack, PartPicturesAreNotCutOffAtTheirEdges) {
    int checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(kPack / "Menu System/Parts")) {
        SCOPED_TRACE(e.path().filename().string());
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(e.path().string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        int solidOnEdge = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x != 0 && y != 0 && x != w - 1 && y != h - 1) continue;
                if (pixels[(y * w + x) * 4 + 3] > 128) ++solidOnEdge;
            }
        stbi_image_free(pixels);
        EXPECT_EQ(solidOnEdge, 0);
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

TEST(AssetPack, StaysSmallEnoughToShip) {
    std::uintmax_t total = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kPack))
        if (e.is_regular_file()) total += e.file_size();
    EXPECT_LT(total, 20u * 1024 * 1024);
}

}  // namespace
}  // namespace tg
