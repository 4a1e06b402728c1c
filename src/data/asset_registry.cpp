/*
 * Lists the textures, models, sounds, fonts and animation the game uses, and hands them to the
 * platform's drawing and audio sides. Small helpers build one AssetDeclaration each, and the build
 * functions string them into three lists that are made on first request and then kept.
 * AssetRegistry sends the boot list and, once only, the race list through declare(), which picks
 * the platform call by kind. On the way it records the sizes given for textures, and
 * getTextureDimensions answers from those before it asks the platform. The third list is not
 * declared here; it only joins the others in allAssets().
 */
#include "data/asset_registry.h"

#include <set>
#include <utility>

namespace tg {

namespace {

// Shared by sized() and unsized(). With no size, addTexture records nothing, and a later size
// lookup falls through to the loaded image.
AssetDeclaration texture(std::string name, std::optional<Size> size, bool onDemand = false,
                         bool mipmap = false) {
    AssetDeclaration d;
    d.kind = AssetKind::Texture;
    d.name = std::move(name);
    d.size = size;
    d.onDemand = onDemand;
    d.mipmap = mipmap;
    return d;
}

// The width and height given here are what getTextureDimensions answers for this name, whatever
// the image file itself measures, so changing them changes what every caller of that lookup gets.
AssetDeclaration sized(std::string name, double w, double h, bool onDemand = false,
                       bool mipmap = false) {
    return texture(std::move(name), Size{w, h}, onDemand, mipmap);
}

// For a texture whose size has to come from the platform; while the platform has none to give,
// getTextureDimensions logs a warning and returns nothing.
AssetDeclaration unsized(std::string name, bool onDemand = false, bool mipmap = false) {
    return texture(std::move(name), std::nullopt, onDemand, mipmap);
}

// The flag is passed on to declareModel as it is. The boot list gives true for its models, the
// race list false.
AssetDeclaration model(std::string name, bool flag) {
    AssetDeclaration d;
    d.kind = AssetKind::Model;
    d.name = std::move(name);
    d.modelFlag = flag;
    return d;
}

AssetDeclaration sound(std::string name) {
    AssetDeclaration d;
    d.kind = AssetKind::Sound;
    d.name = std::move(name);
    return d;
}

// `name` holds the tag, not the file: declareFont gets the tag as the font's name and the file
// beside it. The tags share one file and one pair of stroke values, and differ in size and colour.
AssetDeclaration font(std::string tag, double pixels, double r, double g, double b, double a) {
    AssetDeclaration d;
    d.kind = AssetKind::Font;
    d.name = std::move(tag);
    d.fontFile = "ui/MotorwerkOblique.ttf";
    d.fontPixelSize = pixels;
    d.innerStroke = 0;
    d.outerStroke = 1;
    d.r = r;
    d.g = g;
    d.b = b;
    d.a = a;
    return d;
}

std::vector<AssetDeclaration> buildBoot() {
    std::vector<AssetDeclaration> v;
    // Table A: menu textures.
    v.push_back(sized("ui/blank.png", 128, 128));
    for (const char* n :
         {"ui/lowlight.png", "race/smoke.png", "race/DirtParticle1.png", "race/DirtParticle2.png"})
        v.push_back(unsized(n));
    for (const char* n :
         {"ui/shop/Arrow.png", "ui/shop/ArrowPressed.png", "ui/shop/ArrowDisabled.png"})
        v.push_back(sized(n, 128, 128));
    v.push_back(sized("ui/shop/slider_bar.png", 128, 16));
    v.push_back(sized("ui/shop/HpChart.png", 256, 256));
    v.push_back(sized("ui/shop/RaceButton.png", 256, 128));
    v.push_back(sized("ui/shop/hpIncrease.jpg", 8, 8));
    v.push_back(sized("ui/shop/hpDecrease.jpg", 8, 8));
    v.push_back(sized("ui/TopBorder.jpg", 270, 75));
    v.push_back(sized("ui/Coins.png", 49, 59));
    v.push_back(sized("ui/Garage.png", 256, 256));
    v.push_back(sized("ui/panel1_tex.png", 256, 256));
    v.push_back(sized("ui/Facebook.png", 512, 128, true));
    v.push_back(sized("ui/Zanderpop.png", 512, 199, true));
    v.push_back(sized("ui/BrenwickLOGO.png", 735, 275));
    v.push_back(unsized("ui/MenuBackground.jpg"));
    // The club buttons are declared twice; the second declaration is harmless.
    for (const char* stem : {"ClubRaces", "ClubRaces", "ProRaces", "RookieRaces", "QuickRaces"}) {
        // Each stem makes two names: "ProRaces" gives ui/RaceSelection/ProRacesIdle.png and
        // ui/RaceSelection/ProRacesPressed.png. For the repeated stem, declaring again stores the
        // same size over itself, and allAssets() keeps one entry per name.
        const std::string base = std::string("ui/RaceSelection/") + stem;
        v.push_back(sized(base + "Idle.png", 648, 119));
        v.push_back(sized(base + "Pressed.png", 648, 119));
    }
    for (const char* n :
         {"ui/RaceSelection/RaceSelectionIdle.png", "ui/RaceSelection/RaceSelectionPressed.png",
          "ui/RaceSelection/RaceSelectionSelected.png"})
        v.push_back(sized(n, 352, 173));
    v.push_back(sized("ui/RaceSelection/Trophy.png", 128, 128));
    v.push_back(sized("ui/InfoFrame.png", 690, 55));
    for (const char* stem : {"Service", "Shop", "Garage", "Back"}) {
        // Here the idle picture has no suffix: "Shop" gives ui/ShopButton.png and
        // ui/ShopButtonPressed.png.
        const std::string base = std::string("ui/") + stem + "Button";
        v.push_back(sized(base + ".png", 189, 62));
        v.push_back(sized(base + "Pressed.png", 189, 62));
    }
    v.push_back(sized("ui/ButtonGold.png", 270, 75));
    v.push_back(sized("ui/settings_menu_bg_tex.png", 256, 256));
    v.push_back(sized("ui/MainMenu/GarageIdle.png", 244, 343));
    v.push_back(sized("ui/MainMenu/GaragePressed.png", 244, 343));
    v.push_back(sized("ui/MainMenu/LeaderBoardIdle.png", 534, 160));
    v.push_back(sized("ui/MainMenu/LeaderBoardPressed.png", 534, 160));
    for (const char* n : {"ui/MainMenu/OptionsIdle.png", "ui/MainMenu/OptionsPressed.png",
                          "ui/MainMenu/ServiceIdle.png", "ui/MainMenu/ServicePressed.png"})
        v.push_back(sized(n, 280, 160));
    for (const char* n : {"ui/MainMenu/RaceIdle.png", "ui/MainMenu/RacePressed.png",
                          "ui/MainMenu/ShopIdle.png", "ui/MainMenu/ShopPressed.png"})
        v.push_back(sized(n, 534, 244));
    v.push_back(sized("Menu System/Button.png", 321, 126));
    v.push_back(sized("Menu System/ButtonPressed.png", 321, 126));
    // Bare file names, each with its own size; the loop below puts the folder in front, so the
    // name to look up is, for example, "Menu System/Parts/Axle.png", which answers 624 by 350.
    const std::pair<const char*, Size> parts[] = {
        {"100over.png", {300, 252}},      {"150over.png", {357, 300}},
        {"200over.png", {446, 350}},      {"Axle.png", {624, 350}},
        {"BatMoSingle.png", {451, 360}},  {"BatMoTriple.png", {682, 363}},
        {"BatMoTwin.png", {548, 363}},    {"BilletShaft.png", {675, 321}},
        {"CamShaft.png", {675, 354}},     {"Converter.png", {445, 350}},
        {"Piston.png", {320, 250}},       {"RearEnd.png", {675, 284}},
        {"Rods.png", {300, 218}},         {"SingleCast.png", {344, 350}},
        {"SinglePump.png", {233, 350}},   {"SolidSuspension.png", {190, 313}},
        {"Stainless.png", {479, 350}},    {"TractionBar.png", {675, 279}},
        {"TripleCast.png", {665, 346}},   {"TriplePiping.png", {675, 318}},
        {"TwinCast.png", {664, 346}},     {"TwinPiping.png", {675, 318}},
        {"TwinPumps.png", {465, 350}},    {"Water2Air.png", {357, 363}},
        {"SingleBillet.png", {344, 350}}, {"TwinBillet.png", {664, 346}},
        {"TripleBillet.png", {665, 346}}, {"Head.png", {485, 174}},
        {"Transmission.png", {400, 289}}, {"Intercooler.png", {326, 212}},
        {"WeightBox.png", {512, 256}},    {"WaterInjection.png", {400, 312}},
        {"EGR_Delete.png", {424, 187}},
    };
    // The table already holds a Size, so this calls texture() directly; the final true makes every
    // part picture on demand.
    for (const auto& [file, size] : parts)
        v.push_back(texture(std::string("Menu System/Parts/") + file, size, true));
    // Stands apart from the table, whose entries all have a size and are on demand: this one has
    // neither.
    v.push_back(unsized("Menu System/Parts/Downpipe.png"));
    v.push_back(sized("service/93Octane.png", 182, 245, true));
    v.push_back(sized("service/HotDiesel.png", 182, 245, true));
    v.push_back(sized("service/ConventionalOil.png", 262, 260, true));
    v.push_back(sized("service/SyntheticOil.png", 272, 278, true));
    v.push_back(sized("service/ConventionalGearOil.png", 217, 265, true));
    v.push_back(sized("service/SyntheticGearOil.png", 175, 266, true));
    for (const char* n :
         {"service/light_green.png", "service/light_red.png", "service/light_yellow.png"})
        v.push_back(sized(n, 64, 64, true));
    v.push_back(sized("service/meter.png", 256, 64, true));
    v.push_back(sized("service/meter_level.png", 4, 4, true));
    // The service screen's exit: a power button, for it ends the program.
    v.push_back(sized("service/QuitGame.png", 192, 192, true));
    v.push_back(sized("service/QuitGamePressed.png", 192, 192, true));

    // Table B: fonts.
    // Light enough to read on the dark panels and the menu background alike.
    v.push_back(font("info", 27, 240, 240, 240, 255));
    v.push_back(font("info2", 30, 243, 171, 10, 255));
    v.push_back(font("result", 60, 145, 145, 145, 255));
    v.push_back(font("jumbo", 80, 145, 240, 240, 240));
    // The parameters are doubles, so the products arrive unrounded: 243.2, 171.52 and 76.8.
    v.push_back(font("menu2", 50, 0.95 * 256, 0.67 * 256, 0.3 * 256, 255));

    // Table C: menu sounds.
    for (const char* n : {"sound/click.ogg", "sound/install_1.ogg", "sound/install_2.ogg",
                          "sound/install_3.ogg", "sound/cash_register.ogg"})
        v.push_back(sound(n));

    // Table D: the sled and the tractors; their textures only wrap models.
    v.push_back(sized("Sled/SledUVs.jpg", 0, 0, true));
    v.push_back(model("Sled/Sled.obj", true));
    v.push_back(model("Sled/Weight.obj", true));
    // Texture and model are both written out because neither name can be derived from the other:
    // Jane_Deere.jpg goes with JaneDeere.bai, and BullseyePower_SuperFarm.jpg with
    // BullsEyePower.bai.
    const std::pair<const char*, const char*> tractors[] = {
        {"Tractors/BigYeller.jpg", "Tractors/BigYeller.bai"},
        {"Tractors/Jane_Deere.jpg", "Tractors/JaneDeere.bai"},
        {"Tractors/RedEye.jpg", "Tractors/RedEye.bai"},
        {"Tractors/BadOOMEN.jpg", "Tractors/BadOomen.bai"},
        {"Tractors/CherriePie.jpg", "Tractors/CherriePie.bai"},
        {"Tractors/BullseyePower_SuperFarm.jpg", "Tractors/BullsEyePower.bai"},
        {"Tractors/SandHillBinder.jpg", "Tractors/SandHillBinder.bai"},
        {"Tractors/FancyPants.jpg", "Tractors/FancyPants.bai"},
        {"Tractors/Running_Guilty.jpg", "Tractors/RunningGuilty.bai"},
        {"Tractors/SDTurbinator.jpg", "Tractors/SDTurbinator.bai"},
        {"Tractors/BuckWild.jpg", "Tractors/BuckWild.bai"},
        {"Tractors/WhiteLightning.jpg", "Tractors/WhiteLightning.bai"},
        {"Tractors/NewGenerationPLus.jpg", "Tractors/NewGenerationPlus.bai"},
    };
    // Two passes over the same table rather than one. Declaration follows the order of the list,
    // so every tractor texture is declared before the first tractor model.
    for (const auto& [tex, mdl] : tractors) v.push_back(sized(tex, 0, 0, true));
    for (const auto& [tex, mdl] : tractors) v.push_back(model(mdl, true));
    // The showroom's turntable under the tractor on show.
    v.push_back(sized("Menu System/Pedestal.png", 256, 256));
    v.push_back(model("Menu System/Pedestal.obj", true));
    return v;
}

// Nothing in this list is on demand. Its clouds, sponsors and roller textures are the only ones in
// the three lists that ask for mipmaps.
std::vector<AssetDeclaration> buildRace() {
    std::vector<AssetDeclaration> v;
    // The track.
    v.push_back(unsized("race/Track/Clouds.jpg", false, true));
    v.push_back(model("race/Track/Skybox.bai", false));
    v.push_back(unsized("race/Track/TrackTexture.jpg"));
    v.push_back(unsized("race/Track/Sponsors.jpg", false, true));
    v.push_back(sized("Dirt Roller/RollerUV.jpg", 0, 0, false, true));
    v.push_back(model("race/Track/Track.bai", false));
    v.push_back(model("race/Track/Sponsors.obj", false));
    v.push_back(model("Dirt Roller/Roller.obj", false));
    v.push_back(unsized("race/Track/outUVBarn2.jpg"));
    v.push_back(model("race/Track/TractorTrack01.obj", false));
    // Scoreboards.
    // PNG: the boards' rounded corners are transparent over the track.
    v.push_back(sized("race/Scoreboard.png", 512, 448));
    v.push_back(sized("race/Scoreboard2.png", 512, 448));
    // Gauges.
    for (const char* n : {"ui/controls/RPM_WorkStock.png", "ui/controls/RPM_26Turbo.png",
                          "ui/controls/RPM_30Turbo.png", "ui/controls/RPM_Pro.png"})
        v.push_back(sized(n, 512, 512));
    for (const char* n : {"ui/controls/BoostGauge.png", "ui/controls/EGTgauge.png",
                          "ui/controls/SlipIcon.png", "ui/controls/Needle2.png"})
        v.push_back(sized(n, 256, 256));
    // Tree lights.
    v.push_back(sized("ui/controls/StagingLight.png", 512, 256));
    v.push_back(sized("ui/controls/GreenLight.png", 256, 256));
    v.push_back(sized("ui/controls/RedLight.png", 256, 256));
    // Controls.
    v.push_back(sized("ui/controls/ExitButton.png", 100, 90));
    v.push_back(sized("ui/controls/ShiftKnob.png", 128, 128));
    v.push_back(sized("ui/controls/SliderBar.png", 64, 512));
    v.push_back(sized("ui/controls/SliderBar2.png", 64, 512));
    v.push_back(sized("ui/controls/SliderKnob.png", 128, 128));
    v.push_back(sized("ui/controls/SliderKnob2.png", 128, 128));
    // The start flag goes to the platform directly, not through the registry.
    AssetDeclaration flag;
    // No helper builds this kind. Kind and name are enough, as declare() reads nothing else for an
    // animation.
    flag.kind = AssetKind::Animation;
    flag.name = "race/AnimatedFlag.btx";
    v.push_back(flag);
    for (const char* n :
         {"sound/car1_1500rpm.ogg", "sound/car1_3000rpm.ogg", "sound/car1_6000rpm_2.ogg",
          "sound/EngineBackFire.ogg", "sound/TreeLight.ogg", "sound/shift_sound.ogg",
          "sound/Turbo.ogg", "sound/TurboDown.ogg", "sound/TireStop.ogg"})
        v.push_back(sound(n));

    // The light tree, the pull's cues and banner, the result board and its chart.
    for (const char* n : {"race/TreeLampOff.png", "race/TreeStage.png", "race/TreeAmber.png"})
        v.push_back(sized(n, 128, 128));
    v.push_back(sized("race/TreeBody.png", 128, 400));
    v.push_back(sized("race/ThrottleCue.png", 440, 300));
    v.push_back(sized("race/Notice.png", 512, 128));
    v.push_back(sized("race/Banner.png", 1024, 276));
    for (const char* n : {"race/Chart/Rpm.png", "race/Chart/Speed.png", "race/Chart/Throttle.png",
                          "race/Chart/Clutch.png", "race/Chart/Best.png", "race/Chart/Grid.png",
                          "race/Chart/Slip.png", "race/Chart/Goal.png"})
        v.push_back(sized(n, 8, 8));
    // These tags must stay different from the boot fonts' tags: allAssets() would drop a repeated
    // tag as a duplicate, even if its size or colour were different.
    v.push_back(font("board", 40, 250, 244, 228, 255));
    v.push_back(font("boardSmall", 24, 236, 236, 236, 255));
    v.push_back(font("boardPrompt", 56, 255, 247, 226, 255));
    v.push_back(font("boardWin", 76, 110, 235, 100, 255));
    v.push_back(font("boardLose", 76, 250, 96, 72, 255));
    v.push_back(font("banner", 64, 255, 206, 60, 255));
    v.push_back(font("bannerText", 40, 255, 255, 255, 255));
    v.push_back(font("cue", 22, 255, 236, 200, 255));
    v.push_back(font("notice", 24, 255, 236, 200, 255));
    v.push_back(font("chartSmall", 19, 236, 236, 236, 255));
    for (const char* n : {"sound/TireSpin.ogg", "sound/StopHorn.ogg", "sound/FullPull.ogg"})
        v.push_back(sound(n));
    return v;
}

// Neither declareBootAssets nor addRaceResources goes through this list, so no size is recorded
// from it and no platform call is made for it. It is there so that allAssets() names these files
// too.
std::vector<AssetDeclaration> buildUndeclared() {
    std::vector<AssetDeclaration> v;
    AssetDeclaration fontFile;
    fontFile.kind = AssetKind::Font;
    // The name is the path here, not a tag, so this entry stays separate in allAssets() from the
    // font tags drawn from the same file.
    fontFile.name = "ui/MotorwerkOblique.ttf";
    fontFile.fontFile = "ui/MotorwerkOblique.ttf";
    v.push_back(fontFile);
    v.push_back(sound("sound/MenuMusic.ogg"));  // streamed by name
    v.push_back(sound("sound/Nitrous.ogg"));
    for (const char* n : {"ui/shop/gear_adjust_slider.png", "ui/controls/NitrousButton.png",
                          "ui/controls/NitrousButtonPressed.png", "ui/controls/Nitrous.png"})
        v.push_back(unsized(n));
    // Counts from 1 to 10 inclusive without padding: race/FlagFrame1.png up to
    // race/FlagFrame10.png.
    for (int frame = 1; frame <= 10; ++frame)
        v.push_back(unsized("race/FlagFrame" + std::to_string(frame) + ".png"));
    return v;
}

}  // namespace

// Built on the first call, and by one thread only if several arrive together. Later calls return
// the same list, so callers may hold on to the reference while the program runs.
const std::vector<AssetDeclaration>& bootAssetDeclarations() {
    static const std::vector<AssetDeclaration> list = buildBoot();
    return list;
}

const std::vector<AssetDeclaration>& raceAssetDeclarations() {
    static const std::vector<AssetDeclaration> list = buildRace();
    return list;
}

const std::vector<AssetDeclaration>& undeclaredAssets() {
    static const std::vector<AssetDeclaration> list = buildUndeclared();
    return list;
}

// Returns a new vector on each call, with the boot entries first, then the race entries, then the
// undeclared ones.
std::vector<AssetDeclaration> allAssets() {
    std::vector<AssetDeclaration> out;
    // Keyed by kind and name together, so a texture and a model of the same name would both stay.
    // On a repeat the earlier entry wins, with its size and flags: the four ClubRaces entries of
    // the boot list come out as two.
    std::set<std::pair<int, std::string>> seen;
    for (const auto* list :
         {&bootAssetDeclarations(), &raceAssetDeclarations(), &undeclaredAssets()})
        for (const AssetDeclaration& d : *list)
            if (seen.insert({static_cast<int>(d.kind), d.name}).second) out.push_back(d);
    return out;
}

// --- the registry -------------------------------------------------------------

void AssetRegistry::addTexture(const std::string& tex, std::optional<double> width,
                               std::optional<double> height, bool onDemand, bool mipmap) {
    // Needs both numbers; with one missing, no size is recorded. An earlier size for the same name
    // is overwritten by a new pair, but is left standing when the texture is added again without
    // one.
    if (width && height) sizes_[tex] = Size{*width, *height};
    platform_.draw().declareTexture(tex, onDemand);
    // Follows declareTexture, so that the platform has been told of the name before it is asked
    // for mipmaps.
    if (mipmap) platform_.draw().buildMipmaps(tex);
}

// Nothing returned means that no size was recorded, which covers both a name never added and a
// texture added without a size.
std::optional<Size> AssetRegistry::declaredSize(const std::string& tex) const {
    auto it = sizes_.find(tex);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

std::optional<Size> AssetRegistry::getTextureDimensions(const std::string& tex) {
    if (tex.empty()) {
        platform_.host().log("Warning - getTextureDimensions(nil) called!");
        return std::nullopt;
    }
    // The declared size goes first, so ui/InfoFrame.png answers 690 by 55 whether or not its image
    // is loaded.
    if (auto declared = declaredSize(tex)) return declared;
    // The answer is not stored in sizes_, so a texture without a declared size is asked of the
    // platform on every call, and each miss logs its warning again. Callers must be ready for an
    // empty result.
    std::optional<Size> loaded = platform_.draw().loadedTextureSize(tex);
    if (!loaded) platform_.host().log("Warning - Texture [" + tex + "] has nil dimensions");
    return loaded;
}

// Each kind reads only its own fields of the declaration. There is no default case, so a kind
// added to AssetKind needs a case here, or its entries would be passed over without a word.
void AssetRegistry::declare(const AssetDeclaration& d) {
    switch (d.kind) {
        case AssetKind::Texture:
            // addTexture takes width and height as separate optionals, so the one optional Size is
            // taken apart here; both are given or neither is.
            if (d.size)
                addTexture(d.name, d.size->width, d.size->height, d.onDemand, d.mipmap);
            else
                addTexture(d.name, std::nullopt, std::nullopt, d.onDemand, d.mipmap);
            break;
        case AssetKind::Font:
            platform_.draw().declareFont(d.name, d.fontFile, d.fontPixelSize, d.innerStroke,
                                         d.outerStroke, d.r, d.g, d.b, d.a);
            break;
        case AssetKind::Sound:
            platform_.audio().declareSound(d.name);
            break;
        case AssetKind::Model:
            platform_.draw().declareModel(d.name, d.modelFlag);
            break;
        case AssetKind::Animation:
            platform_.draw().declareAnimation(d.name);
            break;
    }
}

void AssetRegistry::declareBootAssets() {
    // Comes before the loop so that the default filter is set by the time the first texture is
    // declared.
    platform_.draw().setDefaultTextureFilterBilinear();
    for (const AssetDeclaration& d : bootAssetDeclarations()) declare(d);
}

// May be called before every race: only the first call declares anything, and it is also what
// brings the race list's sizes into sizes_.
void AssetRegistry::addRaceResources() {
    if (raceResourcesAdded_) return;
    // Set before the loop, so a call made while the list is still being declared returns at once
    // instead of starting it over.
    raceResourcesAdded_ = true;
    for (const AssetDeclaration& d : raceAssetDeclarations()) declare(d);
}

}  // namespace tg
