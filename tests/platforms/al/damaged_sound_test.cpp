// Damaged copies of the generated pack's sounds: each is refused (and stays
// silent) or decodes whole; none makes stb_vorbis touch memory it does not
// own or shift a negative number (the sanitizer build runs this too).

#include <gtest/gtest.h>

#include "al/sound_decode.h"
#include "support/file_damage.h"

namespace tg {
namespace {

namespace fs = std::filesystem;
using damage::Bytes;

const fs::path PACK = TG_PACK_DIR;

std::vector<fs::path> sounds() {
    return damage::packFiles(PACK, {".ogg"});
}

TEST(DamagedSound, EveryIntactSoundDecodes) {
    const auto files = sounds();
    if (files.empty()) GTEST_SKIP() << "no generated asset pack in " << PACK;
    for (const fs::path& p : files) {
        const Bytes b = damage::readFile(p);
        std::string why;
        const auto sound = decodeSound(b.data(), b.size(), &why);
        ASSERT_TRUE(sound) << p << ": " << why;
        EXPECT_GT(sound->samples.size(), 100u) << p;
        const auto stream = SoundStream::open(b.data(), b.size(), &why);
        ASSERT_TRUE(stream) << p << ": " << why;
        short pcm[512];
        EXPECT_GT(stream->read(pcm, 256), 0) << p;
        EXPECT_TRUE(stream->rewind()) << p;
    }
}

// Ogg pages carry checksums, so every kind of damage is refused as it stands.
// With the checksums made right again, stb_vorbis meets the damage itself.
TEST(DamagedSound, DamagedSoundsAreRefusedOrDecodeWhole) {
    const auto files = sounds();
    if (files.empty()) GTEST_SKIP() << "no generated asset pack in " << PACK;
    int refused = 0, decoded = 0;
    for (std::size_t f = 0; f < files.size(); f += 2) {
        const Bytes file = damage::readFile(files[f]);
        for (std::size_t k = 0; k < std::size(damage::KINDS); ++k) {
            SCOPED_TRACE(files[f].string() + ", " + damage::KINDS[k].name);
            const Bytes hurt = damage::apply(file, k, static_cast<std::uint32_t>(f * 31 + k));
            std::string why;
            EXPECT_FALSE(decodeSound(hurt.data(), hurt.size(), &why));
            EXPECT_FALSE(SoundStream::open(hurt.data(), hurt.size(), &why));
            Bytes fixed = hurt;
            damage::fixOggChecksums(fixed);
            const auto sound = decodeSound(fixed.data(), fixed.size(), &why);
            if (damage::KINDS[k].cuts) {
                EXPECT_FALSE(sound);
            }
            if (sound) {
                EXPECT_EQ(sound->samples.size() % static_cast<std::size_t>(sound->channels), 0u);
                ++decoded;
            } else {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0);
    std::printf("damaged sounds with checksums made right: %d refused, %d decoded\n", refused,
                decoded);
}

// stb_vorbis sizes its comment list by the count in the file: a count larger
// than the packet could hold once made it read past its memory.
TEST(DamagedSound, ACommentCountBeyondItsPacketIsRefused) {
    const auto files = sounds();
    if (files.empty()) GTEST_SKIP() << "no generated asset pack in " << PACK;
    Bytes file = damage::readFile(files.front());
    // The comment header opens the second page's body: type, "vorbis",
    // vendor length and vendor, then the comment count.
    const std::size_t page = 27 + 1 + 30, body = page + 27 + file[page + 26];
    ASSERT_EQ(file[body], 3);
    const std::size_t vendor = file[body + 7] | file[body + 8] << 8 | file[body + 9] << 16 |
                               static_cast<std::size_t>(file[body + 10]) << 24;
    const std::size_t count = body + 7 + 4 + vendor;
    for (const std::uint32_t bad : {0x20000000u, 0xFFFFFFFFu, 100000u}) {
        Bytes hurt = file;
        for (int i = 0; i < 4; ++i) hurt[count + i] = static_cast<unsigned char>(bad >> (8 * i));
        damage::fixOggChecksums(hurt);
        std::string why;
        EXPECT_FALSE(decodeSound(hurt.data(), hurt.size(), &why)) << bad;
        EXPECT_NE(why.find("comment"), std::string::npos) << why;
    }
}

// The sounds of twelve packs damaged at random (tests/platforms/gl has the
// rest of each pack): all refused, as the checksums no longer match.
TEST(DamagedSound, TwelveRandomlyDamagedPacks) {
    if (sounds().empty()) GTEST_SKIP() << "no generated asset pack in " << PACK;
    int damaged = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed)
        for (const damage::DamagedFile& f : damage::randomPack(PACK, seed)) {
            if (f.path.extension() != ".ogg") continue;
            std::string why;
            EXPECT_FALSE(decodeSound(f.bytes.data(), f.bytes.size(), &why))
                << f.path << ", " << damage::KINDS[f.kind].name << ", pack " << seed;
            ++damaged;
        }
    EXPECT_GT(damaged, 12);
}

TEST(DamagedSound, NotOggIsRefusedWithAReason) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"capture pattern alone", {'O', 'g', 'g', 'S'}},
        {"a header page with no body", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 1, 30}},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(checkOgg(c.bytes.data(), c.bytes.size(), &why, false)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

}  // namespace
}  // namespace tg
