// Damaged copies of the generated pack's pictures, fonts and models: each is
// refused (and drawn as the labelled placeholder) or decodes to a picture of
// its stated size; none makes a decoder touch memory it does not own (the
// sanitizer build runs this too).

#include <gtest/gtest.h>

#include <cstring>

#include "gl/font_atlas.h"
#include "gl/font_check.h"
#include "gl/image_check.h"
#include "gl/obj_model.h"
#include "support/file_damage.h"

namespace tg {
namespace {

namespace fs = std::filesystem;
using damage::Bytes;

const fs::path PACK = TG_PACK_DIR;

// Every nth file, so each kind of picture in the pack is met but the
// sanitizer build stays quick.
std::vector<fs::path> sample(std::vector<fs::path> files, std::size_t count) {
    if (files.size() <= count) return files;
    std::vector<fs::path> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(files[i * files.size() / count]);
    return out;
}

std::optional<DecodedImage> decode(const Bytes& b, bool checksums = true) {
    std::string why;
    return decodeImage(b.data(), b.size(), &why, checksums);
}

class DamagedPack : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(PACK / "fonts/ui.ttf"))
            GTEST_SKIP() << "no generated asset pack in " << PACK;
    }
};

TEST_F(DamagedPack, EveryIntactFileLoads) {
    const auto images = damage::packFiles(PACK, {".png", ".jpg"});
    ASSERT_GT(images.size(), 100u);
    for (const fs::path& p : images) {
        const Bytes b = damage::readFile(p);
        std::string why;
        const auto image = decodeImage(b.data(), b.size(), &why);
        ASSERT_TRUE(image) << p << ": " << why;
        EXPECT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width) * image->height * 4);
    }
    for (const fs::path& p : damage::packFiles(PACK, {".ttf"})) {
        const Bytes b = damage::readFile(p);
        std::string why;
        EXPECT_TRUE(checkTrueType(b.data(), b.size(), 32, 255, &why)) << p << ": " << why;
        EXPECT_TRUE(FontAtlas::bake(b, 24)) << p;
    }
    for (const fs::path& p : damage::packFiles(PACK, {".obj", ".bai"})) {
        const Bytes b = damage::readFile(p);
        std::string why;
        EXPECT_TRUE(parseObj(std::string(b.begin(), b.end()), &why)) << p << ": " << why;
    }
}

// PNG chunks carry checksums, so every kind of damage is refused; with the
// checksums made right again the decoder itself meets the damage and must
// refuse it or give a whole picture of the header's size.
TEST_F(DamagedPack, DamagedPicturesAreRefusedOrWhole) {
    const auto pngs = sample(damage::packFiles(PACK, {".png"}), 8);
    const auto jpgs = sample(damage::packFiles(PACK, {".jpg"}), 6);
    int refused = 0, decoded = 0;
    for (const auto* set : {&pngs, &jpgs})
        for (const fs::path& p : *set) {
            const bool png = p.extension() == ".png";
            const Bytes file = damage::readFile(p);
            for (std::size_t k = 0; k < std::size(damage::KINDS); ++k) {
                const damage::Kind& kind = damage::KINDS[k];
                const Bytes hurt = damage::apply(file, k, static_cast<std::uint32_t>(k * 7919 + 1));
                SCOPED_TRACE(p.string() + ", " + kind.name);
                auto image = decode(hurt);
                if (png || kind.cuts) {
                    EXPECT_FALSE(image);
                }
                if (png) {
                    Bytes fixed = hurt;
                    damage::fixPngChecksums(fixed);
                    image = decode(fixed);
                }
                if (image) {
                    EXPECT_EQ(image->rgba.size(),
                              static_cast<std::size_t>(image->width) * image->height * 4);
                    ++decoded;
                } else {
                    ++refused;
                }
            }
        }
    EXPECT_GT(refused, 0);
    std::printf("damaged pictures: %d refused, %d decoded whole\n", refused, decoded);
}

TEST_F(DamagedPack, DamagedFontsAndModelsAreRefusedOrUsable) {
    for (const fs::path& p : damage::packFiles(PACK, {".ttf"})) {
        const Bytes file = damage::readFile(p);
        for (std::size_t k = 0; k < std::size(damage::KINDS); ++k) {
            const Bytes hurt = damage::apply(file, k, static_cast<std::uint32_t>(k + 11));
            SCOPED_TRACE(p.string() + ", " + damage::KINDS[k].name);
            auto font = FontAtlas::bake(hurt, 20);
            if (damage::KINDS[k].cuts) {
                EXPECT_FALSE(font);
            }
            if (font) {
                EXPECT_GT(font->measure("Hot Farm"), 0);
            }
        }
    }
    for (const fs::path& p : sample(damage::packFiles(PACK, {".obj", ".bai"}), 6)) {
        const Bytes file = damage::readFile(p);
        for (std::size_t k = 0; k < std::size(damage::KINDS); ++k) {
            const Bytes hurt = damage::apply(file, k, static_cast<std::uint32_t>(k + 5));
            SCOPED_TRACE(p.string() + ", " + damage::KINDS[k].name);
            std::string why;
            auto model = parseObj(std::string(hurt.begin(), hurt.end()), &why);
            if (k == 0) {
                EXPECT_FALSE(model);
            }
            if (model) {
                EXPECT_FALSE(model->vertices.empty());
            }
        }
    }
}

// Twelve packs damaged at random, as the ones that once hit memory errors
// in 6 of 12: every damaged picture, font and model is refused or usable.
TEST_F(DamagedPack, TwelveRandomlyDamagedPacks) {
    int damaged = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed)
        for (const damage::DamagedFile& f : damage::randomPack(PACK, seed)) {
            SCOPED_TRACE(f.path.string() + ", " + damage::KINDS[f.kind].name + ", pack " +
                         std::to_string(seed));
            const std::string ext = f.path.extension().string();
            if (ext == ".png" || ext == ".jpg") {
                const auto image = decode(f.bytes);
                if (ext == ".png" || damage::KINDS[f.kind].cuts) {
                    EXPECT_FALSE(image);
                }
            } else if (ext == ".ttf") {
                const auto font = FontAtlas::bake(f.bytes, 20);
                if (damage::KINDS[f.kind].cuts) {
                    EXPECT_FALSE(font);
                }
            } else if (ext == ".obj" || ext == ".bai") {
                std::string why;
                parseObj(std::string(f.bytes.begin(), f.bytes.end()), &why);
            } else {
                continue;  // sounds: tests/platforms/al
            }
            ++damaged;
        }
    EXPECT_GT(damaged, 12 * 20);
}

// The two files that once overran the heap: a TrueType font cut short
// anywhere (beyond its last table's padding), and a JPEG whose Huffman table promises more codes
// than fit.
TEST_F(DamagedPack, ACutFontIsRefusedWherever) {
    const Bytes file = damage::readFile(PACK / "fonts/ui.ttf");
    for (const std::size_t keep :
         {std::size_t{11}, std::size_t{100}, std::size_t{4096}, file.size() / 3, file.size() - 8})
        EXPECT_FALSE(FontAtlas::bake(Bytes(file.begin(), file.begin() + keep), 24)) << keep;
}

TEST_F(DamagedPack, AJpegWithImpossibleHuffmanLengthsIsRefused) {
    const Bytes file = damage::readFile(damage::packFiles(PACK, {".jpg"}).front());
    ASSERT_TRUE(decode(file));
    std::size_t table = 0;
    for (std::size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC4) {
            table = i + 5;  // the first table's sixteen code-length counts
            break;
        }
    ASSERT_NE(table, 0u);
    struct Case {
        const char* name;
        unsigned bits, count;
    };
    for (const Case c : {Case{"three 1-bit codes", 1, 3}, Case{"300 16-bit codes", 16, 255},
                         Case{"five 2-bit codes", 2, 5}}) {
        Bytes hurt = file;
        hurt[table + c.bits - 1] = static_cast<unsigned char>(c.count);
        std::string why;
        EXPECT_FALSE(decodeImage(hurt.data(), hurt.size(), &why)) << c.name;
        EXPECT_NE(why.find("Huffman"), std::string::npos) << c.name << ": " << why;
    }
}

// The smallest font stb_truetype reads: a missing glyph and one glyph for
// "A" with the given outline.
Bytes tinyFont(const Bytes& glyph) {
    auto u16 = [](Bytes& b, unsigned v) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
    };
    auto u32 = [&](Bytes& b, std::uint32_t v) {
        u16(b, v >> 16);
        u16(b, v & 0xFFFF);
    };
    Bytes cmap, glyf = glyph, head(54, 0), hhea(36, 0), hmtx, loca, maxp;
    // Format 4, two segments: "A" to glyph 1, and the closing 0xFFFF.
    u16(cmap, 0), u16(cmap, 1), u16(cmap, 3), u16(cmap, 1), u32(cmap, 12);
    for (unsigned v : {4u, 32u, 0u, 4u, 4u, 1u, 0u, 65u, 0xFFFFu, 0u, 65u, 0xFFFFu,
                       (1u - 65u) & 0xFFFFu, 1u, 0u, 0u})
        u16(cmap, v);
    head[18] = 1000 >> 8, head[19] = 1000 & 255;  // units per em
    head[51] = 1;                                 // long glyph locations
    hhea[4] = 800 >> 8, hhea[5] = 800 & 255;      // ascent
    hhea[6] = 0xFF, hhea[7] = 0x38;               // descent -200
    hhea[35] = 2;                                 // two long metrics
    for (int i = 0; i < 2; ++i) u16(hmtx, 500), u16(hmtx, 0);
    u32(maxp, 0x00005000), u16(maxp, 2);
    u32(loca, 0), u32(loca, 0), u32(loca, static_cast<std::uint32_t>(glyf.size()));
    const std::pair<const char*, Bytes*> tables[] = {
        {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
    Bytes font;
    u32(font, 0x00010000), u16(font, 7), u16(font, 0), u16(font, 0), u16(font, 0);
    std::size_t offset = 12 + 16 * std::size(tables);
    for (const auto& [tag, bytes] : tables) {
        font.insert(font.end(), tag, tag + 4);
        u32(font, 0), u32(font, static_cast<std::uint32_t>(offset));
        u32(font, static_cast<std::uint32_t>(bytes->size()));
        offset += (bytes->size() + 3) / 4 * 4;
    }
    for (const auto& [tag, bytes] : tables) {
        font.insert(font.end(), bytes->begin(), bytes->end());
        font.resize((font.size() + 3) / 4 * 4, 0);
    }
    return font;
}

// A simple glyph: a triangle, then a fourth point alone in a contour of its
// own, on the curve or off it.
Bytes outline(bool lastPointOnCurve) {
    Bytes g = {0, 2, 0, 0, 0, 0, 0x01, 0xF4, 0x02, 0xBC, 0, 2, 0, 3, 0, 0};
    for (int i = 0; i < 3; ++i) g.push_back(1);
    g.push_back(lastPointOnCurve ? 1 : 0);
    for (int v : {0, 500, -250, 0, 0, 0, 700, -300}) {  // x deltas, then y
        g.push_back(static_cast<unsigned char>((v & 0xFFFF) >> 8));
        g.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    return g;
}

// Outlines that once made stb_truetype read past them, or never return.
TEST(FontCheck, OutlinesStbCannotReadSafelyAreRefused) {
    {
        const Bytes intact = tinyFont(outline(true));
        std::string why;
        ASSERT_TRUE(checkTrueType(intact.data(), intact.size(), 32, 255, &why)) << why;
        ASSERT_TRUE(FontAtlas::bake(intact, 24));
    }
    struct Case {
        const char* name;
        Bytes glyph;
        const char* why;
    };
    const Case cases[] = {
        {"a lone point off the curve ends the outline", outline(false), "off the curve"},
        {"a composite made of itself",
         {0xFF, 0xFF, 0, 0, 0, 0, 0, 10, 0, 10, 0, 2, 0, 1, 0, 0},
         "nest"},
        {"a composite placed by matching points",
         {0xFF, 0xFF, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 0},
         "points"},
        {"contour ends out of order", {0, 2, 0, 0, 0, 0, 0, 10, 0, 10, 0, 3, 0, 1, 0, 0}, "order"},
    };
    for (const Case& c : cases) {
        const Bytes font = tinyFont(c.glyph);
        std::string why;
        EXPECT_FALSE(checkTrueType(font.data(), font.size(), 32, 255, &why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_FALSE(FontAtlas::bake(font, 24)) << c.name;
    }
}

TEST(ImageCheck, SizesOutsideTheLimitsAreRefused) {
    // A PNG header claiming 100000 x 1 pixels, checksums left out.
    Bytes png = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                 1,    0x86, 0xA0, 0,   0,    0,    1,    8,    6, 0, 0, 0,  0,   0,   0,   0};
    std::string why;
    EXPECT_FALSE(checkImage(png.data(), png.size(), &why, false));
    EXPECT_NE(why.find("size"), std::string::npos) << why;
    const Bytes text = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_FALSE(checkImage(text.data(), text.size(), &why));
}

}  // namespace
}  // namespace tg
