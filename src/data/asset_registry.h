#pragma once

// The asset registry (`textures`): every texture, font, sound and model is
// declared to the platform by name before use. For textures it keeps the
// declared pixel size, because the 2D layout is computed from declared sizes,
// not from whatever image happens to be loaded.
//
// The declaration tables are immutable data (bootAssetDeclarations,
// raceAssetDeclarations); one AssetRegistry per Game holds the sizes
// declared so far.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tg {

enum class AssetKind { Texture, Font, Sound, Model, Animation };

// One declaration, as the game makes it.
struct AssetDeclaration {
    AssetKind kind = AssetKind::Texture;
    std::string name;          // asset path; for a font, its tag
    std::optional<Size> size;  // textures: declared size in pixels, when declared with one
    bool onDemand = false;     // textures
    bool mipmap = false;       // textures
    bool modelFlag = false;    // models: set at boot, not for the pull
    // Fonts only.
    std::string fontFile;
    double fontPixelSize = 0;
    double innerStroke = 0;
    double outerStroke = 0;
    double r = 0, g = 0, b = 0, a = 0;  // 0..255
};

// Boot declarations in order: tables A (2D textures), B (fonts), C (menu
// sounds), D (sled and tractors). Some textures are declared twice.
const std::vector<AssetDeclaration>& bootAssetDeclarations();
// The pull's declarations, in order.
const std::vector<AssetDeclaration>& raceAssetDeclarations();
// Assets the game uses by name without declaring them (the music, the font
// file, the gear slider knob, the nitrous textures, the flag frames, ...):
// they must exist in the asset pack all the same. Sizes unknown.
const std::vector<AssetDeclaration>& undeclaredAssets();
// Everything above, one entry per distinct (kind, name): what the asset pack
// must provide. Font entries name a tag; the font file itself is the Font
// entry of undeclaredAssets() whose name is the file.
std::vector<AssetDeclaration> allAssets();

class AssetRegistry {
public:
    explicit AssetRegistry(Platform& platform) : platform_(platform) {}

    // `textures:addTexture`: records the size when both are given (0 counts),
    // declares the texture, and asks for mipmaps when `mipmap`.
    void addTexture(const std::string& tex, std::optional<double> width,
                    std::optional<double> height, bool onDemand = false, bool mipmap = false);
    // `textures:getTextureDimensions`: the declared size, else the size the
    // platform reports for the loaded texture. An empty name or a missing
    // size logs a warning and gives none.
    std::optional<Size> getTextureDimensions(const std::string& tex);
    // The declared size alone (no platform question).
    std::optional<Size> declaredSize(const std::string& tex) const;

    // The boot declarations (filter default, tables A to D).
    void declareBootAssets();
    // The pull's assets. Only the first call declares anything, so showing
    // the pull screen again never declares twice.
    void addRaceResources();
    bool raceResourcesAdded() const { return raceResourcesAdded_; }

private:
    void declare(const AssetDeclaration& d);

    Platform& platform_;
    std::map<std::string, Size> sizes_;
    bool raceResourcesAdded_ = false;
};

}  // namespace tg
