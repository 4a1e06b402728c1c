/*
 * Checks the file helpers and the headless platform against real files on disk. Small builders
 * make just enough of a PNG or JPEG to carry a size; the tests write those bytes out and read them
 * back through readImageSize or the platform's loadedTextureSize. The platform tests act as the
 * game would, drawing, playing sounds and writing saves, then compare what the platform recorded.
 * Every test makes its own scratch directories, so none depends on another's files or on the order
 * they run in.
 */
#include "headless/headless_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/file_store.h"
#include "common/scratch_directory.h"

namespace tg {
namespace {

// Binary mode keeps bytes such as the CR LF in the PNG signature as they are on every system. The
// stream closes on return, so the file is complete before a test reads it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The first bytes of a PNG file of the given size.
std::string pngHeader(int w, int h) {
    // The length is given because the literal holds zero bytes, where a plain C string would end.
    // The 16 bytes are the 8 of the signature, a 4-byte chunk length (13) and the chunk name.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width, then height, each as four bytes with the highest first: 189 becomes 00 00 00 BD.
    for (int v : {w, h}) {
        s += static_cast<char>((v >> 24) & 0xFF);
        s += static_cast<char>((v >> 16) & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
        s += static_cast<char>(v & 0xFF);
    }
    // These five bytes bring the chunk's data to its stated 13 (4 + 4 + 5). No checksum or pixels
    // follow, so the size has to be readable from the header alone.
    return s + std::string("\x08\x06\0\0\0", 5);
}

// A JPEG start with an APP0 segment before the frame header, as real files have.
std::string jpegHeader(int w, int h) {
    // The segment length 0x0010 counts its own two bytes, so the next marker is at 4 + 16 = 20,
    // just where this string ends.
    std::string s("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
    s += std::string("\xFF\xC0\x00\x11\x08", 5);
    // A JPEG frame header has the height before the width, the reverse of PNG, in two bytes each:
    // 270 becomes 01 0E.
    s += static_cast<char>(h >> 8);
    s += static_cast<char>(h & 0xFF);
    s += static_cast<char>(w >> 8);
    s += static_cast<char>(w & 0xFF);
    return s + std::string("\x03\x01\x22\x00", 4);
}

TEST(FileStore, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
    ScratchDirectory dir;
    std::string path = dir.file("savegame.data");
    std::string error;
    // The first text is the longer one on purpose: writing over it in place would leave "second
    // longer text".
    ASSERT_TRUE(writeWholeFileAtomically(path, "first, longer text", &error)) << error;
    ASSERT_TRUE(writeWholeFileAtomically(path, "second", &error)) << error;
    EXPECT_EQ(readWholeFile(path), "second");
    EXPECT_FALSE(pathExists(path + ".tmp"));
}

TEST(FileStore, FailedWriteSaysWhyAndKeepsTheOldFile) {
    ScratchDirectory dir;
    // The target is a directory holding a file: the rename cannot replace it.
    std::string blocked = dir.file("blocked");
    std::filesystem::create_directory(blocked);
    writeBytes(blocked + "/inside", "keep");
    std::string error;
    EXPECT_FALSE(writeWholeFileAtomically(blocked, "new", &error));
    // The message has to name the path that could not be written.
    EXPECT_NE(error.find(blocked), std::string::npos) << error;
    EXPECT_EQ(readWholeFile(blocked + "/inside"), "keep");
    EXPECT_FALSE(pathExists(blocked + ".tmp"));

    // Cleared so that the text checked below can only come from this second failure, where the
    // parent directory does not exist.
    error.clear();
    EXPECT_FALSE(writeWholeFileAtomically(dir.file("missing/savegame.data"), "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST(FileStore, ReadsMissingFileAsNothing) {
    ScratchDirectory dir;
    EXPECT_FALSE(readWholeFile(dir.file("nothing")));
    EXPECT_FALSE(readWholeFile(dir.path()));  // a directory is not a file
}

TEST(FileStore, ImageSizesComeFromPngAndJpegHeaders) {
    ScratchDirectory dir;
    writeBytes(dir.file("a.png"), pngHeader(189, 62));
    writeBytes(dir.file("b.jpg"), jpegHeader(270, 75));
    // At 30 bytes this is longer than the 29-byte PNG header above, so it must be turned down for
    // its content, not its length.
    writeBytes(dir.file("c.png"), "not an image at all, just text");
    writeBytes(dir.file("d.jpg"), std::string("\xFF\xD8\xFF", 3));  // truncated
    auto png = readImageSize(dir.file("a.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 189);
    EXPECT_EQ(png->height, 62);
    auto jpg = readImageSize(dir.file("b.jpg"));
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->width, 270);
    EXPECT_EQ(jpg->height, 75);
    EXPECT_FALSE(readImageSize(dir.file("c.png")));
    EXPECT_FALSE(readImageSize(dir.file("d.jpg")));
    EXPECT_FALSE(readImageSize(dir.file("none.png")));
}

TEST(HeadlessPlatform, LoadedTextureSizeReadsTheAssetFileElseTheDefault) {
    ScratchDirectory storage, assets;
    // Opening a file for writing does not create its directory, so this comes first.
    std::filesystem::create_directories(assets.path() + "/ui");
    writeBytes(assets.file("ui/ShopButton.png"), pngHeader(189, 62));
    HeadlessPlatform withAssets(storage.path(), "", assets.path());
    HeadlessPlatform without(storage.path());

    auto real = withAssets.loadedTextureSize("ui/ShopButton.png");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->width, 189);
    EXPECT_EQ(real->height, 62);
    // A missing file and a platform given no asset directory both yield the default size, not an
    // empty result.
    for (auto* platform : {&withAssets, &without}) {
        auto fallback = platform->loadedTextureSize("ui/NotThere.png");
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->width, HeadlessPlatform::DEFAULT_TEXTURE_SIZE.width);
        EXPECT_EQ(fallback->height, HeadlessPlatform::DEFAULT_TEXTURE_SIZE.height);
    }
    auto noFile = without.loadedTextureSize("ui/ShopButton.png");
    EXPECT_EQ(noFile->width, HeadlessPlatform::DEFAULT_TEXTURE_SIZE.width);
}

TEST(HeadlessPlatform, RecordsEventsInTheRunnerFormat) {
    ScratchDirectory storage;
    HeadlessPlatform platform(storage.path());
    std::vector<std::string> seen;
    platform.setEventSink([&](const std::string& line) { seen.push_back(line); });

    // A reply is found by the command's name alone: the one set for "openURL" also answers it with
    // an address after it. A command without a reply returns an empty string and is still
    // recorded.
    platform.setHostReply("isAndroid", "1");
    platform.setHostReply("openURL", "opened");
    EXPECT_EQ(platform.sendHostCommand("isAndroid"), "1");
    EXPECT_EQ(platform.sendHostCommand("openURL https://example.org"), "opened");
    EXPECT_EQ(platform.sendHostCommand("initBW"), "");
    platform.messageBox("Notice", "You must purchase and select a vehicle from the shop first!");
    platform.playSound("sound/click.ogg");
    platform.setSoundEffectsEnabled(false);
    platform.playSound("sound/silent.ogg");  // effects off: nothing starts
    platform.playMusic("sound/MenuMusic.ogg", true, 1, 1);
    platform.stopMusic();
    EXPECT_TRUE(platform.writeFileAtomically(storage.file("savegame.data"), "x"));
    EXPECT_TRUE(platform.writeFileAtomically(storage.file("other.txt"), "y"));  // not a save
    platform.log("loading from: somewhere");
    platform.requestReset();
    platform.requestQuit();

    // The whole list is compared, so the muted sound and the write to other.txt must leave no line
    // at all.
    const std::vector<std::string> expected = {
        "host isAndroid",
        "host openURL https://example.org",
        "host initBW",
        "box Notice|You must purchase and select a vehicle from the shop first!",
        "sound sound/click.ogg",
        "music start",
        "music stop",
        "save",
        "log loading from: somewhere",
        "reset",
        "quit",
    };
    EXPECT_EQ(platform.events(), expected);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(platform.resetRequested());
    EXPECT_TRUE(platform.quitRequested());
}

TEST(HeadlessPlatform, RefusedWriteReturnsTheReasonAndLeavesTheFile) {
    ScratchDirectory storage;
    HeadlessPlatform platform(storage.path());
    std::string path = storage.file("savegame.data");
    ASSERT_TRUE(platform.writeFileAtomically(path, "old"));
    // Drops the "save" of the first write, so the check for no events below covers the refused one
    // alone.
    platform.clearEvents();
    platform.setWriteFailure("disk full");
    std::string error;
    EXPECT_FALSE(platform.writeFileAtomically(path, "new", &error));
    EXPECT_EQ(error, "disk full");
    EXPECT_EQ(readWholeFile(path), "old");
    EXPECT_TRUE(platform.events().empty());  // no "save" for a failed write
}

TEST(HeadlessPlatform, FrameStateAndSoundsCanBeInspected) {
    ScratchDirectory storage;
    HeadlessPlatform platform(storage.path());
    platform.drawQuad("ui/Coins.png", 1065, 85, 49, 59, 0);
    platform.drawText("menu2", "600", 1100, 100, false);
    RenderItem item = platform.drawModel("tractor", "body", "red.png", Vec3{1, 2, 3}, 1, Vec3{});
    platform.confineToViewport(item, 10, 20, 300, 200);
    platform.setItemFog(item, false);
    ASSERT_NE(platform.findQuad("ui/Coins.png"), nullptr);
    EXPECT_EQ(platform.findText("600")->fontTag, "menu2");
    ASSERT_EQ(platform.models().size(), 1u);
    // Index 2 is the third viewport number passed above, 300.
    EXPECT_EQ(platform.models()[0].confinedTo->at(2), 300);
    EXPECT_EQ(platform.models()[0].fog, false);
    platform.beginFrame();
    EXPECT_TRUE(platform.quads().empty());
    EXPECT_TRUE(platform.texts().empty());
    EXPECT_TRUE(platform.models().empty());

    SoundHandle engine = platform.playSound("sound/engine.ogg", true, 1, 1);
    platform.playSound("sound/click.ogg");
    platform.setSoundRate(engine, 1.75);
    // Stopping by name ends the click but leaves the looping engine with its changed rate.
    platform.stopSoundsNamed("sound/click.ogg");
    auto playing = platform.playingSounds();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].name, "sound/engine.ogg");
    EXPECT_EQ(playing[0].rate, 1.75);
    EXPECT_TRUE(playing[0].loop);

    platform.setTypedCharacter(96);
    platform.setSpecialKey(SPECIAL_KEY_BACK);
    EXPECT_EQ(platform.lastTypedCharacter(), 96);
    platform.endFrame();  // they last one frame
    EXPECT_EQ(platform.lastTypedCharacter(), 0);
    EXPECT_EQ(platform.lastSpecialKey(), SPECIAL_KEY_NONE);
}

TEST(HeadlessPlatform, FixedClockAdvancesOnlyWhenAsked) {
    ScratchDirectory storage;
    HeadlessPlatform platform(storage.path());
    platform.setClock(1000);
    platform.advanceClock(0.5);
    // Exact comparison works here because 1000.5 has an exact binary form.
    EXPECT_EQ(platform.wallClockSeconds(), 1000.5);
}

}  // namespace
}  // namespace tg
