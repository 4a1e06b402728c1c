#include "gl/font_atlas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace tg {
namespace {

std::vector<unsigned char> uiFont() {
    // A file that cannot be opened yields no bytes, so the result is empty rather than an error;
    // SetUp relies on that to skip.
    std::ifstream in(TG_UI_FONT, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

class FontAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ttf_ = uiFont();
        // Skipping here leaves SetUp at once and keeps the test body from running, so the null
        // font_ is never used.
        if (ttf_.empty()) GTEST_SKIP() << "no " << TG_UI_FONT << " (fonts-dejavu-core)";
        font_ = FontAtlas::bake(ttf_, 24);
        ASSERT_TRUE(font_);
    }
    std::vector<unsigned char> ttf_;
    std::unique_ptr<FontAtlas> font_;
};

// What is drawn ends where the measurement says, for every kind of text.
TEST_F(FontAtlasTest, MeasuredWidthMatchesTheDrawnGlyphs) {
    for (const std::string text :
         {"600", "Horse Power: 300", "Hot Farm", "W", "i.i.i", "Caf\xc3\xa9"}) {
        const double width = font_->measure(text);
        // The start values lie outside any sensible coordinate: the first quad replaces both, and
        // if no quad came the two comparisons below would fail.
        double left = 1e9, right = -1e9;
        const double x0 = 100;
        font_->layout(text, x0, 50, [&](const GlyphQuad& q) {
            left = std::min<double>(left, q.x0);
            right = std::max<double>(right, q.x1);
        });
        ASSERT_GT(width, 0) << text;
        // Glyphs sit on whole pixels and may overhang their advance by a
        // pixel or two at each end, never more.
        EXPECT_NEAR(left, x0, 3) << text;
        EXPECT_NEAR(right, x0 + width, 3) << text;
    }
}

TEST_F(FontAtlasTest, WidthGrowsWithTextAndSize) {
    EXPECT_EQ(font_->measure(""), 0);
    EXPECT_LT(font_->measure("Pull"), font_->measure("Pull Clock"));
    // Two copies are twice as wide: the advance carries no rounding.
    EXPECT_DOUBLE_EQ(font_->measure("ShopShop"), 2 * font_->measure("Shop"));
    auto big = FontAtlas::bake(ttf_, 48);
    ASSERT_TRUE(big);
    EXPECT_NEAR(big->measure("Super Stock") / font_->measure("Super Stock"), 2.0, 0.05);
    EXPECT_NEAR(big->lineHeight() / font_->lineHeight(), 2.0, 0.05);
    EXPECT_NEAR(font_->lineHeight(), 24, 1);
}

TEST_F(FontAtlasTest, CharactersOutsideTheAtlasDrawAsAQuestionMark) {
    // A CJK character and a broken UTF-8 sequence.
    EXPECT_DOUBLE_EQ(font_->measure("\xe6\x97\xa5"), font_->measure("?"));
    // A lone 0xC3 announces a second byte that never comes; it counts as one character.
    EXPECT_DOUBLE_EQ(font_->measure("\xc3"), font_->measure("?"));
}

TEST(FontAtlas, NotAFontGivesNothing) {
    const std::vector<unsigned char> junk(300, 7);
    EXPECT_FALSE(FontAtlas::bake(junk, 24));
    EXPECT_FALSE(FontAtlas::bake({}, 24));
}

TEST(Utf8, CodePoints) {
    struct Case {
        const char* text;
        std::vector<unsigned> codes;
    };
    const Case cases[] = {
        {"A`", {65, 96}},
        {"\xc3\xa9", {0xE9}},
        {"\xe2\x82\xac!", {0x20AC, '!'}},
        {"\xf0\x9f\x9a\x9c", {0x1F69C}},
        {"\xff"
         "a",
         {'?', 'a'}},
        {"\xe2\x82", {'?'}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::vector<unsigned> got;
        // nextCodepoint moves pos forward itself, which is why the loop has no step of its own.
        for (std::size_t pos = 0; pos < text.size();) got.push_back(nextCodepoint(text, pos));
        EXPECT_EQ(got, c.codes) << c.text;
    }
}

// The renderer's own font comes from the pack; the system's stands in only
// where the pack's is missing or does not bake.
TEST_F(FontAtlasTest, TheUiFontIsThePacksWhereverItCanBeUsed) {
    const std::vector<unsigned char> cut(ttf_.begin(), ttf_.begin() + 4096);
    struct Case {
        const char* name;
        std::optional<std::vector<unsigned char>> pack, system;
        const char* file;  // "" when none can be used
        const char* problem;
    };
    const Case cases[] = {
        {"pack's good", ttf_, ttf_, "pack.ttf", ""},
        {"pack's missing", std::nullopt, ttf_, "system.ttf", "missing"},
        {"pack's cut short", cut, ttf_, "system.ttf", "damaged"},
        {"pack's cut, no system font", cut, std::nullopt, "", "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UiFont font = chooseUiFont("pack.ttf", "system.ttf", [&](const std::string& file) {
            return file == "pack.ttf" ? c.pack : c.system;
        });
        EXPECT_EQ(font.file, c.file);
        EXPECT_EQ(font.problem, c.problem);
        EXPECT_EQ(font.bytes.empty(), std::string(c.file).empty());
        if (!font.bytes.empty()) {
            EXPECT_TRUE(FontAtlas::bake(font.bytes, 24));
        }
    }
}

}  // namespace
}  // namespace tg
