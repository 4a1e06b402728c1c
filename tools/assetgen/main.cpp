// tillgrove-assetgen OUTDIR: writes the whole original asset pack, every
// asset the game declares or uses by name, from code. The same bytes on every
// run, so the build can regenerate it freely.
// tillgrove-assetgen --app-icons OUTDIR: the browser app's home-screen icons.
// tillgrove-assetgen --desktop-icons OUTDIR: the installed game's icons, in
// the icon theme's folders (hicolor/SIZExSIZE/apps/).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "audio.h"
#include "canvas.h"
#include "data/asset_registry.h"
#include "data/catalogue.h"
#include "models.h"
#include "painters.h"
#include "sounds.h"
#include "style.h"
#include "ui/strings.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// The length test has to come first: with a tail longer than s the unsigned subtraction would wrap
// round and compare would throw. Case matters, so .JPG does not count as .jpg.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Strips folders and extension: ui/shop/Arrow.png gives Arrow. With no slash find_last_of returns
// npos, and npos + 1 wraps to 0, so the whole string is kept; with no dot the second substr keeps
// everything too.
std::string stemOf(const std::string& path) {
    std::string file = path.substr(path.find_last_of('/') + 1);
    return file.substr(0, file.find_last_of('.'));
}

// Sizes for the pictures the game declares without one (they are sized from
// the loaded file), and for 3D textures.
struct Dim {
    int w, h;
};
// Tries the exact name, then the flag frame prefix, and otherwise gives 512 by 512. main keeps the
// result only where the declaration carries no positive width and height.
Dim defaultSize(const std::string& name) {
    static const std::map<std::string, Dim> sizes = {
        {"ui/lowlight.png", {256, 256}},
        {"race/smoke.png", {64, 64}},
        {"race/DirtParticle1.png", {32, 32}},
        {"race/DirtParticle2.png", {32, 32}},
        {"ui/MenuBackground.jpg", {1280, 768}},
        {"Menu System/Parts/Downpipe.png", {400, 350}},
        {"race/Track/Clouds.jpg", {1024, 512}},
        {"ui/shop/gear_adjust_slider.png", {64, 64}},
        {"ui/controls/NitrousButton.png", {256, 256}},
        {"ui/controls/NitrousButtonPressed.png", {256, 256}},
        {"ui/controls/Nitrous.png", {128, 160}},
    };
    auto it = sizes.find(name);
    if (it != sizes.end()) return it->second;
    if (tg::starts(name, "race/FlagFrame")) return {256, 192};
    return {512, 512};
}

const char* captionFor(const std::string& name) {
    static const std::map<std::string, const char*> captions = {
        {"ui/MainMenu/Race", "RACE"},
        {"ui/MainMenu/Garage", "GARAGE"},
        {"ui/MainMenu/Service", "SERVICE"},
        {"ui/MainMenu/Options", "OPTIONS"},
        {"ui/MainMenu/Shop", "SHOP"},
        {"ui/MainMenu/LeaderBoard", "LEADERBOARD"},
        {"ui/RaceSelection/ClubRaces", "HOT FARM"},
        {"ui/RaceSelection/RookieRaces", "SUPER FARM"},
        {"ui/RaceSelection/ProRaces", "SUPER STOCK"},
        {"ui/RaceSelection/QuickRaces", "QUICK PULL"},
        {"ui/shop/RaceButton", "RACE"},
    };
    // Matching by prefix gives the states of a button one caption, whatever follows in the name.
    // No key in the table starts with another, so the map's sorted order cannot change the answer;
    // a key added later must keep that true. Null tells paintTexture to go on with its other
    // rules.
    for (const auto& [prefix, caption] : captions)
        if (tg::starts(name, prefix)) return caption;
    return nullptr;
}

// The pictures of the tractors, paired with their models by the catalogue.
TractorLook lookFor(const tg::TractorItem& t, int index) {
    static const Rgba paints[] = {rgb(238, 196, 20), rgb(40, 130, 60), rgb(190, 30, 30),
                                  rgb(30, 30, 36),   rgb(200, 40, 90), rgb(220, 110, 20),
                                  rgb(150, 120, 70), rgb(60, 90, 180), rgb(120, 30, 150),
                                  rgb(90, 90, 96),   rgb(170, 60, 20), rgb(230, 230, 236),
                                  rgb(20, 110, 140)};
    static const Rgba trims[] = {rgb(30, 30, 30),    rgb(250, 210, 40),  rgb(250, 250, 250),
                                 rgb(210, 40, 30),   rgb(250, 250, 250), rgb(30, 30, 30),
                                 rgb(240, 220, 160), rgb(250, 210, 40),  rgb(250, 200, 50),
                                 rgb(230, 60, 30),   rgb(250, 230, 200), rgb(40, 110, 220),
                                 rgb(250, 250, 250)};
    TractorLook look;
    look.name = t.name;
    // The 13 is the length of both tables and must change with them. Rim, hood, cab and weights
    // repeat at other intervals, so tractors that share a paint can still differ. Index 14 gets
    // the second paint and trim, a yellow rim, a hood of 0.8 + 0.1 * 4 = 1.2, a cab of 0.9 + 0.05
    // * 2 = 1.0 and no front weights.
    look.paint = paints[index % 13];
    look.trim = trims[index % 13];
    look.rim = index % 2 ? rgb(230, 230, 236) : rgb(250, 210, 40);
    look.hoodLength = 0.8 + 0.1 * (index % 5);
    look.cabHeight = 0.9 + 0.05 * (index % 4);
    look.stacks = t.exhaustPorts.value_or(2) > 1 ? 2 : 1;
    look.frontWeights = index % 3 != 2;
    look.frontWheel = V3{t.frontWheelOffset.x, t.frontWheelOffset.y, t.frontWheelOffset.z};
    look.rearWheel = V3{t.rearWheelOffset.x, t.rearWheelOffset.y, t.rearWheelOffset.z};
    tg::Vec3 ex = t.exhaustOffset.value_or(tg::Vec3{3.5, 4, 11});
    look.exhaust = V3{ex.x, ex.y, ex.z};
    return look;
}

// The catalogue's tractor whose model or texture is `asset`, with its place
// in the catalogue (which picks its colours); none for other assets.
std::optional<TractorLook> tractorLookFor(const std::string& asset) {
    const auto& tractors = tg::catalogue().tractors();
    // A tractor's model and its texture end at the same index, which makes the mesh and its
    // picture agree in colours and proportions. The index is a position, so a tractor inserted in
    // the middle of the catalogue changes the look of those after it. If two share an asset, the
    // first one wins.
    for (std::size_t i = 0; i < tractors.size(); ++i)
        if (tractors[i]->model == asset || tractors[i]->texture == asset)
            return lookFor(*tractors[i], static_cast<int>(i));
    return std::nullopt;
}

// Writes files under one root and keeps the tally. Each writer gets its path from prepare, writes,
// and hands the outcome to report, so a failed asset is named on stderr and counted while the run
// goes on; main turns the count into the exit status.
class Pack {
public:
    explicit Pack(fs::path root) : root_(std::move(root)) {}

    bool image(const std::string& name, const Canvas& c) {
        fs::path p = prepare(name);
        // The extension picks the encoder: .jpg is saved as JPEG at quality 88, and every other
        // name as PNG.
        bool ok = endsWith(name, ".jpg") ? c.saveJpeg(p.string(), 88) : c.savePng(p.string());
        return report(name, ok);
    }
    bool model(const std::string& name, const ObjBuilder& o) {
        return report(name, o.write(prepare(name).string()));
    }
    bool sound(const std::string& name, const Samples& s) {
        return report(name, writeOgg(prepare(name).string(), s, 0.2));
    }
    bool copy(const std::string& name, const std::string& from) {
        fs::path p = prepare(name);
        std::error_code ec;
        // The error_code overload turns a missing source into a counted failure instead of an
        // exception. Overwriting must be allowed, since without it a second run into the same
        // folder would fail on the file already there.
        fs::copy_file(from, p, fs::copy_options::overwrite_existing, ec);
        return report(name, !ec);
    }
    bool text(const std::string& name, const std::string& content) {
        std::ofstream f(prepare(name), std::ios::binary);
        f << content;
        return report(name, static_cast<bool>(f));
    }
    int failures() const { return failures_; }
    int written() const { return written_; }

private:
    fs::path prepare(const std::string& name) {
        // The name must be relative: joining an absolute path would drop the root. Its folders are
        // made here because neither ofstream nor copy_file creates them; folders that exist
        // already are no error.
        fs::path p = root_ / name;
        fs::create_directories(p.parent_path());
        return p;
    }
    bool report(const std::string& name, bool ok) {
        if (!ok) {
            std::fprintf(stderr, "tillgrove-assetgen: could not write %s\n", name.c_str());
            ++failures_;
        } else {
            ++written_;
        }
        return ok;
    }
    fs::path root_;
    int failures_ = 0;
    int written_ = 0;
};

// Chooses a painter from the asset's name alone; the first rule that matches returns. Captions and
// part pictures go by prefix, many others by exact name. A name that no rule knows ends at the
// card at the bottom, so a misspelt rule shows up as a labelled card and not as an error.
Canvas paintTexture(const Fonts& f, const std::string& name, int w, int h) {
    // Read only by the caption buttons and the navigation row, whose idle and pressed pictures
    // share a prefix. The other pressed pictures are matched by their full names.
    bool pressed = name.find("Pressed") != std::string::npos;
    if (const char* caption = captionFor(name))
        return captionButton(f, w, h, caption, pressed ? Look::Pressed : Look::Idle);
    if (tg::starts(name, "Menu System/Parts/")) return partPicture(f, w, h, stemOf(name));
    if (name == "ui/RaceSelection/RaceSelectionSelected.png")
        return blankButton(w, h, Look::Selected);
    if (name == "ui/RaceSelection/RaceSelectionIdle.png" || name == "Menu System/Button.png")
        return blankButton(w, h, Look::Idle);
    if (name == "ui/RaceSelection/RaceSelectionPressed.png" ||
        name == "Menu System/ButtonPressed.png")
        return blankButton(w, h, Look::Pressed);
    if (name == "ui/ButtonGold.png") return blankButton(w, h, Look::Gold);
    // The navigation row's buttons: the game writes their names on them, in
    // text that stays legible on a phone.
    for (const char* nav :
         {"ui/ServiceButton", "ui/ShopButton", "ui/GarageButton", "ui/BackButton"})
        if (tg::starts(name, nav)) return blankButton(w, h, pressed ? Look::Pressed : Look::Idle);
    if (name == "ui/RaceSelection/Trophy.png") return trophy(w, h);
    if (name == "ui/Coins.png") return coin(w, h);
    if (name == "ui/BrenwickLOGO.png") return logo(f, w, h);
    if (name == "ui/MenuBackground.jpg") return menuBackground(w, h);
    if (name == "ui/Facebook.png")
        return promoBanner(f, w, h, "LIKE TILLGROVE", "+100 POINTS ON OUR PAGE", rgb(50, 80, 160));
    if (name == "ui/Zanderpop.png")
        return promoBanner(f, w, h, "PLAY ZANDERPOP", "FROM THE MAKERS OF TILLGROVE",
                           rgb(150, 40, 130));
    if (name == "ui/InfoFrame.png") return infoFrame(w, h);
    if (name == "ui/TopBorder.jpg") return topBorder(w, h);
    if (name == "ui/Garage.png") return garageIcon(w, h);
    if (name == "ui/panel1_tex.png") return panel(w, h, true);
    if (name == "ui/settings_menu_bg_tex.png") return panel(w, h, false);
    if (name == "ui/blank.png") return panel(w, h, false);
    if (name == "ui/lowlight.png") return softGlow(w, h);
    if (name == "ui/shop/Arrow.png") return arrow(w, h, Look::Idle);
    if (name == "ui/shop/ArrowPressed.png") return arrow(w, h, Look::Pressed);
    if (name == "ui/shop/ArrowDisabled.png") return arrow(w, h, Look::Disabled);
    if (name == "ui/shop/slider_bar.png") return sliderBarHorizontal(w, h);
    if (name == "ui/shop/gear_adjust_slider.png") return gearKnob(w, h);
    if (name == "ui/shop/HpChart.png") return hpChart(f, w, h);
    if (name == "ui/shop/hpIncrease.jpg") return solidSwatch(w, h, style::green);
    if (name == "ui/shop/hpDecrease.jpg") return solidSwatch(w, h, style::red);
    if (name == "ui/controls/RPM_WorkStock.png")
        return rpmGauge(f, w, h, rgb(236, 230, 214), "WORK STOCK");
    // HOT FARM, SUPER FARM and SUPER STOCK are also captions of the race selection buttons in
    // captionFor, so a class renamed there has to be renamed on its gauge too.
    if (name == "ui/controls/RPM_26Turbo.png")
        return rpmGauge(f, w, h, rgb(250, 214, 80), "HOT FARM");
    if (name == "ui/controls/RPM_30Turbo.png")
        return rpmGauge(f, w, h, rgb(140, 200, 120), "SUPER FARM");
    if (name == "ui/controls/RPM_Pro.png") return rpmGauge(f, w, h, rgb(40, 40, 50), "SUPER STOCK");
    if (name == "ui/controls/BoostGauge.png") return boostGauge(f, w, h);
    if (name == "ui/controls/EGTgauge.png") return egtGauge(f, w, h);
    if (name == "ui/controls/Needle2.png") return needle(w, h);
    if (name == "ui/controls/SlipIcon.png") return slipIcon(f, w, h);
    if (name == "ui/controls/StagingLight.png") return stagingLight(w, h);
    if (name == "ui/controls/GreenLight.png") return treeLamp(w, h, rgb(60, 240, 80));
    if (name == "ui/controls/RedLight.png") return treeLamp(w, h, rgb(250, 40, 30));
    if (name == "ui/controls/ExitButton.png") return exitButton(f, w, h);
    if (name == "ui/controls/ShiftKnob.png") return shiftKnobPlate(w, h);
    if (name == "ui/controls/SliderBar.png") return sliderBarVertical(f, w, h, false);
    if (name == "ui/controls/SliderBar2.png") return sliderBarVertical(f, w, h, true);
    if (name == "ui/controls/SliderKnob.png") return sliderKnob(w, h, false);
    if (name == "ui/controls/SliderKnob2.png") return sliderKnob(w, h, true);
    if (name == "ui/controls/NitrousButton.png") return nitrousButton(f, w, h, false);
    if (name == "ui/controls/NitrousButtonPressed.png") return nitrousButton(f, w, h, true);
    if (name == "ui/controls/Nitrous.png") return nitrousIcon(f, w, h);
    if (name == "race/smoke.png") return smokePuff(w, h);
    if (name == "race/DirtParticle1.png") return dirtClod(w, h, 1);
    if (name == "race/DirtParticle2.png") return dirtClod(w, h, 2);
    // The prefix race/FlagFrame has 14 characters, so substr(14) starts at the number and stoi
    // stops at the dot: race/FlagFrame7.png gives 7. A name with no digit there would make stoi
    // throw. The 10 equals the count of frames that main lists in the animation.
    if (tg::starts(name, "race/FlagFrame")) return flagFrame(w, h, std::stoi(name.substr(14)), 10);
    if (name == "race/TreeBody.png") return treeBody(w, h);
    if (name == "race/TreeLampOff.png") return treeLampPicture(w, h, rgb(0, 0, 0), false);
    if (name == "race/TreeStage.png") return treeLampPicture(w, h, rgb(255, 244, 210), true);
    if (name == "race/TreeAmber.png") return treeLampPicture(w, h, rgb(255, 170, 20), true);
    if (name == "race/ThrottleCue.png") return throttleCue(w, h);
    if (name == "race/Notice.png") return noticePlate(w, h);
    if (name == "race/Banner.png") return bannerPlate(w, h);
    if (name == "race/Scoreboard2.png") return resultBoard(f, w, h, false);
    if (name == "race/Scoreboard.png") return resultBoard(f, w, h, true);
    if (name == "race/Chart/Rpm.png") return solidSwatch(w, h, rgb(255, 140, 40));
    if (name == "race/Chart/Speed.png") return solidSwatch(w, h, rgb(70, 210, 255));
    if (name == "race/Chart/Throttle.png") return solidSwatch(w, h, rgb(110, 230, 90));
    if (name == "race/Chart/Clutch.png") return solidSwatch(w, h, rgb(190, 130, 255));
    if (name == "race/Chart/Best.png") return solidSwatch(w, h, rgb(255, 255, 255));
    if (name == "race/Chart/Grid.png") return solidSwatch(w, h, rgb(120, 110, 120));
    if (name == "race/Chart/Slip.png") return solidSwatch(w, h, rgb(255, 60, 50));
    if (name == "race/Chart/Goal.png") return solidSwatch(w, h, style::gold);
    if (name == "service/93Octane.png") return fuelCan(f, w, h, "REGULAR", rgb(200, 40, 30));
    if (name == "service/HotDiesel.png") return fuelCan(f, w, h, "PREMIUM", rgb(230, 180, 20));
    if (name == "service/ConventionalOil.png")
        return oilBottle(f, w, h, "REGULAR", rgb(40, 90, 170), false);
    if (name == "service/SyntheticOil.png")
        return oilBottle(f, w, h, "SYNTHETIC", rgb(20, 20, 26), false);
    if (name == "service/ConventionalGearOil.png")
        return oilBottle(f, w, h, "REGULAR", rgb(30, 120, 60), true);
    if (name == "service/SyntheticGearOil.png")
        return oilBottle(f, w, h, "SYNTHETIC", rgb(150, 30, 30), true);
    if (name == "service/light_green.png") return statusLight(w, h, rgb(60, 230, 80));
    if (name == "service/light_red.png") return statusLight(w, h, rgb(240, 40, 30));
    if (name == "service/light_yellow.png") return statusLight(w, h, rgb(250, 200, 30));
    if (name == "service/meter.png") return meterFrame(w, h);
    if (name == "service/QuitGame.png") return quitGameButton(f, w, h, false);
    if (name == "service/QuitGamePressed.png") return quitGameButton(f, w, h, true);
    if (name == "service/meter_level.png") return solidSwatch(w, h, rgb(250, 190, 30));
    // The sled, roller, track, barn and pedestal painters are given only the width, so a declared
    // height has no influence on them.
    if (name == "Sled/SledUVs.jpg") return sledTexture(f, w);
    if (name == "Dirt Roller/RollerUV.jpg") return rollerTexture(w);
    if (name == "race/Track/TrackTexture.jpg") return trackTexture(w);
    if (name == "race/Track/Sponsors.jpg") return sponsorsTexture(f, w, h);
    if (name == "race/Track/outUVBarn2.jpg") return barnTexture(f, w);
    if (name == "race/Track/Clouds.jpg") return cloudsTexture(w, h);
    if (name == "Menu System/Pedestal.png") return pedestalTexture(w);
    // Anything else still gets a clear labelled card.
    Canvas c = panel(w, h, false);
    // The text height follows the shorter side and the width limit leaves a margin: on a 512 by
    // 512 card the height is 61.44 pixels, the centre (256, 256) and the widest text 460.8 pixels.
    c.textCentred(f.caption, std::min(w, h) * 0.12, w / 2.0, h / 2.0, stemOf(name), style::cream,
                  w * 0.9);
    return c;
}

// Fixed scenery is matched by exact name, then the catalogue is searched for a tractor. The
// extension plays no part: .bai and .obj names both get an ObjBuilder, which Pack::model writes
// the same way.
ObjBuilder buildModel(const std::string& name) {
    if (name == "Sled/Sled.obj") return sledModel();
    if (name == "Sled/Weight.obj") return weightModel();
    if (name == "Dirt Roller/Roller.obj") return rollerModel();
    if (name == "race/Track/Track.bai") return trackModel();
    if (name == "race/Track/Skybox.bai") return skyboxModel();
    if (name == "race/Track/Sponsors.obj") return sponsorsModel();
    if (name == "race/Track/TractorTrack01.obj") return barnModel();
    if (name == "Menu System/Pedestal.obj") return pedestalModel();
    if (std::optional<TractorLook> look = tractorLookFor(name)) return tractorModel(*look);
    // An unknown model becomes a grey tractor and not a failure. The fields left unset keep the
    // defaults of TractorLook.
    TractorLook generic;
    generic.name = stemOf(name);
    generic.paint = rgb(120, 120, 120);
    return tractorModel(generic);
}

}  // namespace

// Runs in one of three modes: the whole pack, or one of the two icon sets, which return before the
// asset loop. The exit status is 2 for wrong arguments, 1 for missing fonts or a failed write, and
// 0 otherwise.
int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::string(argv[1]) == "--app-icons";
    const bool desktopIcons = argc == 3 && std::string(argv[1]) == "--desktop-icons";
    if (argc != 2 && !icons && !desktopIcons) {
        std::fprintf(stderr,
                     "usage: tillgrove-assetgen OUTDIR | --app-icons OUTDIR | --desktop-icons "
                     "OUTDIR\n");
        return 2;
    }
    // The folder is the last argument in each mode: argv[1] for the pack, argv[2] after a flag.
    Pack pack{fs::path(argv[argc - 1])};
    Fonts fonts;
    // Checked before the first write, so missing fonts leave the output folder untouched; Pack's
    // constructor only stores the path.
    if (!fonts.caption.ok() || !fonts.plain.ok()) {
        std::fprintf(stderr,
                     "tillgrove-assetgen: the DejaVu fonts are missing (fonts-dejavu-core, "
                     "fonts-dejavu-extra)\n");
        return 1;
    }
    if (desktopIcons) {
        // The sizes menus and docks ask a theme for.
        for (int size : {48, 64, 128, 256, 512}) {
            const std::string n = std::to_string(size);
            pack.image("hicolor/" + n + "x" + n + "/apps/com.brenwick.Tillgrove.png",
                       appIcon(fonts, size, false));
        }
        return pack.failures() == 0 ? 0 : 1;
    }
    if (icons) {
        pack.image("icon-192.png", appIcon(fonts, 192, false));
        pack.image("icon-512.png", appIcon(fonts, 512, false));
        // The last argument is true only for the maskable icon, the kind a home screen may crop to
        // its own shape.
        pack.image("icon-maskable-512.png", appIcon(fonts, 512, true));
        return pack.failures() == 0 ? 0 : 1;
    }
    for (const tg::AssetDeclaration& a : tg::allAssets()) {
        switch (a.kind) {
            case tg::AssetKind::Texture: {
                Dim d = defaultSize(a.name);
                // The declared size wins only if both sides are positive; otherwise the result of
                // defaultSize stands. The cast drops any fraction, so 99.9 becomes 99.
                if (a.size && a.size->width > 0 && a.size->height > 0)
                    d = Dim{static_cast<int>(a.size->width), static_cast<int>(a.size->height)};
                // The catalogue is asked first because paintTexture has no rule for its tractors.
                // Both the texture here and the mesh from buildModel take their look from the same
                // lookup.
                if (std::optional<TractorLook> look = tractorLookFor(a.name))
                    pack.image(a.name, tractorTexture(fonts, *look, d.w));
                else
                    pack.image(a.name, paintTexture(fonts, a.name, d.w, d.h));
                break;
            }
            case tg::AssetKind::Font:
                // Tags name no file; the font file itself is a copy of DejaVu.
                if (endsWith(a.name, ".ttf")) pack.copy(a.name, style::CAPTION_FONT);
                // A declaration can give a font file in its name, in fontFile or in both, and each
                // gets a copy. If several tags share one fontFile it is copied again for each,
                // which overwriting permits, and written() then counts copies, not distinct files.
                if (!a.fontFile.empty() && endsWith(a.fontFile, ".ttf"))
                    pack.copy(a.fontFile, style::CAPTION_FONT);
                break;
            case tg::AssetKind::Sound:
                pack.sound(a.name, synthesiseSound(a.name));
                break;
            case tg::AssetKind::Model:
                pack.model(a.name, buildModel(a.name));
                break;
            case tg::AssetKind::Animation: {
                // The flag animation: its frames, in order, at 15 per second.
                std::string text = "# frames of the waving start flag, 15 per second\n";
                // Each animation asset gets this same list. The lines are names that paintTexture
                // draws as flag frames, but the pictures themselves are written only where they
                // are declared as textures. A change to the 10 here also belongs in the flagFrame
                // call.
                for (int i = 1; i <= 10; ++i)
                    text += "race/FlagFrame" + std::to_string(i) + ".png\n";
                pack.text(a.name, text);
                break;
            }
        }
    }
    // Written whatever the asset table holds, and from the plain face, while the fonts in the loop
    // are copies of the caption face.
    pack.copy("fonts/ui.ttf", style::PLAIN_FONT);
    std::printf("tillgrove-assetgen: %d files in %s\n", pack.written(), argv[1]);
    return pack.failures() == 0 ? 0 : 1;
}
