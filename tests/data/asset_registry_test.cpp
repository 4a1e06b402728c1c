/*
 * Checks AssetRegistry against a headless platform that records what is declared to it. A registry
 * is built on a platform and passes its declarations on, so the tests look at both ends: the sizes
 * the registry answers with, and the textures, fonts, sounds, models and log lines the platform
 * ends up holding. Tests that need a platform build their own along with a new registry, so the
 * exact counts include nothing from another test. The last test needs neither and compares the
 * declaration lists with the catalogue.
 */
#include "data/asset_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "data/catalogue.h"
#include "headless/headless_platform.h"

namespace tg {
namespace {

// A platform that cannot tell the size of some textures.
class SizelessPlatform : public HeadlessPlatform {
public:
    SizelessPlatform() : HeadlessPlatform("") {}
    // Counts every question, including those answered with none, so a test can tell whether the
    // registry used its own size or asked the platform.
    std::optional<Size> loadedTextureSize(const std::string& name) override {
        ++sizeQuestions;
        if (name == "unknown.png") return std::nullopt;
        return HeadlessPlatform::loadedTextureSize(name);
    }
    int sizeQuestions = 0;
};

// An absent size matches nothing, not even {0, 0}, which keeps "declared as zero" apart from "not
// declared".
bool sameSize(std::optional<Size> a, Size b) {
    return a && a->width == b.width && a->height == b.height;
}

TEST(AssetRegistry, DeclaredSizesWinAndZeroIsASize) {
    SizelessPlatform platform;
    AssetRegistry textures(platform);
    textures.addTexture("Sled/SledUVs.jpg", 0, 0, true);
    textures.addTexture("ui/Coins.png", 49, 59);
    textures.addTexture("ui/lowlight.png", std::nullopt, std::nullopt);
    textures.addTexture("halfsized.png", 10, std::nullopt);
    // Differs from the declared 49 by 59 on purpose: if the registry asked the platform first, the
    // lookup below would give 1 by 1.
    platform.setTextureSize("ui/Coins.png", Size{1, 1});
    platform.setTextureSize("ui/lowlight.png", Size{33, 44});

    EXPECT_TRUE(sameSize(textures.getTextureDimensions("Sled/SledUVs.jpg"), {0, 0}));
    EXPECT_TRUE(sameSize(textures.getTextureDimensions("ui/Coins.png"), {49, 59}));
    // Must come before the lowlight lookup, which is the one that does ask the platform.
    EXPECT_EQ(platform.sizeQuestions, 0);
    // Without a declared size the platform's loaded size answers.
    EXPECT_TRUE(sameSize(textures.getTextureDimensions("ui/lowlight.png"), {33, 44}));
    // A width without a height does not count as a declared size.
    EXPECT_FALSE(textures.declaredSize("halfsized.png").has_value());
    // Still one, from lowlight: declaredSize does not fall back on the platform.
    EXPECT_EQ(platform.sizeQuestions, 1);
    // The flag is addTexture's last argument; left out, as for the coins, it arrives as false.
    EXPECT_TRUE(platform.declaredTextures().at("Sled/SledUVs.jpg"));
    EXPECT_FALSE(platform.declaredTextures().at("ui/Coins.png"));
    EXPECT_TRUE(platform.logLines().empty());
}

TEST(AssetRegistry, MissingNameOrSizeWarns) {
    SizelessPlatform platform;
    AssetRegistry textures(platform);
    EXPECT_FALSE(textures.getTextureDimensions("").has_value());
    EXPECT_FALSE(textures.getTextureDimensions("unknown.png").has_value());
    // Compares the whole log, so one warning per failed lookup, in call order, and nothing else.
    EXPECT_EQ(platform.logLines(),
              (std::vector<std::string>{"Warning - getTextureDimensions(nil) called!",
                                        "Warning - Texture [unknown.png] has nil dimensions"}));
}

TEST(AssetRegistry, DoubleDeclarationKeepsOneEntryAndDeclaresTwice) {
    // Count the platform's declarations by watching a subclass.
    struct Counting : HeadlessPlatform {
        Counting() : HeadlessPlatform("") {}
        void declareTexture(const std::string& name, bool onDemand) override {
            // Counted here because the registry's own answer cannot show how often a name was
            // passed on. The base class is still called, so its records stay complete for the
            // checks below.
            ++declared[name];
            HeadlessPlatform::declareTexture(name, onDemand);
        }
        std::map<std::string, int> declared;
    } platform;
    AssetRegistry textures(platform);
    textures.declareBootAssets();
    EXPECT_TRUE(platform.bilinearDefault());
    EXPECT_EQ(platform.declared["ui/RaceSelection/ClubRacesIdle.png"], 2);
    EXPECT_EQ(platform.declared["ui/RaceSelection/ProRacesIdle.png"], 1);
    EXPECT_TRUE(sameSize(textures.declaredSize("ui/RaceSelection/ClubRacesIdle.png"), {648, 119}));

    // Table A: 107 declarations of 105 names; 2D textures end with the
    // service screen's exit.
    int tableA = 0;
    for (const AssetDeclaration& d : bootAssetDeclarations()) {
        // Stops at the first entry of another kind, so tableA is the length of the leading run of
        // textures, and the index loop below relies on that. 107 entries with 105 names means two
        // entries repeat an earlier name.
        if (d.kind != AssetKind::Texture) break;
        ++tableA;
    }
    EXPECT_EQ(tableA, 107);
    std::set<std::string> names;
    for (int i = 0; i < tableA; ++i) names.insert(bootAssetDeclarations()[i].name);
    EXPECT_EQ(names.size(), 105u);

    EXPECT_EQ(platform.declaredFonts().size(), 5u);
    // Compared without tolerance, so the colour component has to arrive unrounded and unscaled.
    EXPECT_EQ(platform.declaredFonts().at("menu2").r, 243.2);
    EXPECT_EQ(platform.declaredFonts().at("jumbo").a, 240);
    EXPECT_EQ(platform.declaredSounds().size(), 5u);
    // The sled and its weight, 13 tractors and the showroom's pedestal.
    EXPECT_EQ(platform.declaredModels().size(), 16u);
    for (const auto& [model, flag] : platform.declaredModels()) EXPECT_TRUE(flag) << model;
    EXPECT_TRUE(platform.mipmappedTextures().empty());
}

TEST(AssetRegistry, RaceResourcesAreDeclaredOnce) {
    HeadlessPlatform platform("");
    AssetRegistry textures(platform);
    // Called without declareBootAssets, so the counts and flags below describe the race resources
    // alone.
    textures.addRaceResources();
    EXPECT_TRUE(textures.raceResourcesAdded());
    EXPECT_TRUE(sameSize(textures.declaredSize("ui/controls/ExitButton.png"), {100, 90}));
    EXPECT_TRUE(sameSize(textures.declaredSize("Dirt Roller/RollerUV.jpg"), {0, 0}));
    // Declared, as the mipmap set below shows, but without a size, unlike the roller texture,
    // whose size is declared as zero.
    EXPECT_FALSE(textures.declaredSize("race/Track/Clouds.jpg").has_value());
    EXPECT_EQ(platform.mipmappedTextures(),
              (std::set<std::string>{"race/Track/Clouds.jpg", "race/Track/Sponsors.jpg",
                                     "Dirt Roller/RollerUV.jpg"}));
    EXPECT_EQ(platform.declaredAnimations(), std::set<std::string>{"race/AnimatedFlag.btx"});
    // The opposite of the boot models, which all carry a true flag.
    for (const auto& [model, flag] : platform.declaredModels()) EXPECT_FALSE(flag) << model;
    for (const auto& [texture, onDemand] : platform.declaredTextures())
        EXPECT_FALSE(onDemand) << texture;

    // Taken before the second call as the baseline it must not change.
    const auto textureCount = platform.declaredTextures().size();
    const auto soundCount = platform.declaredSounds().size();
    EXPECT_EQ(soundCount, 12u);
    textures.addRaceResources();  // the second showing of the pull screen
    EXPECT_EQ(platform.declaredTextures().size(), textureCount);
    EXPECT_EQ(platform.declaredSounds().size(), soundCount);
}

TEST(AssetRegistry, EveryCatalogueAssetIsDeclaredAndListed) {
    // Holds names of every kind together, so a tractor's model and its texture are looked up in
    // the same set.
    std::set<std::string> declared;
    for (const AssetDeclaration& d : bootAssetDeclarations()) declared.insert(d.name);
    for (const auto& t : catalogue().tractors()) {
        EXPECT_TRUE(declared.count(t->model)) << t->model;
        EXPECT_TRUE(declared.count(t->texture)) << t->texture;
    }
    std::set<std::string> listed;
    for (const AssetDeclaration& d : allAssets()) {
        // The key is the kind's number followed by the name, so one name may be listed under two
        // kinds, but a repeat within a kind makes insert return false and fails the test.
        EXPECT_TRUE(listed.insert(std::to_string(static_cast<int>(d.kind)) + d.name).second)
            << d.name;
    }
    EXPECT_TRUE(listed.count(std::to_string(static_cast<int>(AssetKind::Texture)) +
                             "race/FlagFrame10.png"));
    EXPECT_TRUE(listed.count(std::to_string(static_cast<int>(AssetKind::Font)) +
                             "ui/MotorwerkOblique.ttf"));
}

}  // namespace
}  // namespace tg
