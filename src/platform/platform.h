#pragma once

// The one door between the game and its host. Everything the game asks of a
// window, a GPU, a sound card, a file system or the app's native side goes
// through this interface; src/ never includes a platform header.
//
// Units: 2D positions and sizes are viewport pixels (origin top left, y down);
// 3D positions are world units (feet), 3D rotations degrees, 2D rotations
// radians. Colours are 0..1 unless a comment says otherwise.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tg {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Color {
    double r = 1;
    double g = 1;
    double b = 1;
    double a = 1;
};

struct Size {
    double width = 0;
    double height = 0;
};

// The sixteen values that describe a platform screen control.
struct ScreenControlValues {
    std::string name;
    std::string label;
    std::string texture;  // empty: no texture (an invisible control)
    double texLeft = 0, texTop = 0, texRight = 1, texBottom = 1;
    double drawLeft = 0, drawTop = 0, drawRight = 0, drawBottom = 0;      // pixels
    double touchLeft = 0, touchTop = 0, touchRight = 0, touchBottom = 0;  // pixels
    bool interactive = false;
};

// Pointer events on interactive screen controls come back through this. A
// pointer that went down on a control keeps reporting to it until released.
class ScreenControlListener {
public:
    virtual ~ScreenControlListener() = default;
    virtual void screenControlPointerDown(const std::string& name, double x, double y) = 0;
    virtual void screenControlPointerMove(const std::string& name, double x, double y) = 0;
    virtual void screenControlPointerUp(const std::string& name, double x, double y) = 0;
};

struct PointerState {
    bool down = false;
    double x = 0;  // pixels
    double y = 0;
};

// A particle emitter's set-up. Unset optionals mean "the renderer's default".
struct EmitterSettings {
    std::string texture;
    double rate = 0;                          // particles per second
    double lifetimeMin = 1, lifetimeMax = 1;  // seconds
    double coneSpread = 0;
    double scale = 1;
    double alphaChangeMin = 0, alphaChangeMax = 0;  // per second
    std::optional<double> gravity;
    std::optional<double> speedMin, speedMax;
    Vec3 direction{0, 0, 1};
    Vec3 position;
};

using RenderItem = int;   // a drawn 3D piece of the current frame; -1 none
using EmitterId = int;    // -1 none
using SoundHandle = int;  // -1 none
using PointLightId = int;

// What reading a file of the storage directory came to.
struct StoredFile {
    enum class State {
        Read,     // `contents` holds the whole file
        Missing,  // nothing at the path
        TooBig,   // a regular file larger than asked for; not a byte was read
        Failed,   // something stands there that could not be read (`why`)
    };
    State state = State::Missing;
    std::string contents;
    std::string why;  // for TooBig and Failed: for the log and the player
};

// The pull's controls as a keyboard or a game pad holds them; pointers reach
// the sliders through the screen controls instead.
struct HeldControls {
    double throttlePedal = 0;  // 0 released to 1 fully pressed: a pad's right trigger
    double clutchPedal = 0;    // its left trigger
    bool throttleKey = false;  // a key held: the game ramps the throttle up meanwhile
    bool clutchKey = false;
    bool nitrous = false;
};

inline constexpr int SPECIAL_KEY_NONE = 0;
inline constexpr int SPECIAL_KEY_BACK = 1;
inline constexpr int KEY_SLOT_COUNT = 11;

class Platform {
public:
    virtual ~Platform() = default;

    // --- frame host -------------------------------------------------------
    virtual void requestReset() = 0;
    virtual void requestQuit() = 0;
    virtual int viewportWidth() const = 0;   // pixels
    virtual int viewportHeight() const = 0;  // pixels
    // Viewport pixels per point (a CSS pixel, a desktop's logical pixel): 2
    // on a phone drawing at twice its point size. Touch areas are sized in
    // points, since a finger's size does not change with the screen's pixels.
    virtual double pixelsPerPoint() const { return 1.0; }
    virtual void setFrameRateDisplay(bool shown) = 0;

    // --- 2D ---------------------------------------------------------------
    // A textured quad centred on (cx, cy); uv is left, top, right, bottom.
    virtual void drawQuad(const std::string& texture, double cx, double cy, double width,
                          double height, double rotationRadians, double opacity = 1.0,
                          double uvLeft = 0, double uvTop = 0, double uvRight = 1,
                          double uvBottom = 1) = 0;
    // A quad drawn behind everything else of the frame.
    virtual void drawBackgroundQuad(const std::string& texture, double cx, double cy, double width,
                                    double height) = 0;
    // Text in a font tag ("ui" is the platform's default font). y is the
    // text's baseline-centre line: the vertical middle of a line of text.
    virtual void drawText(const std::string& fontTag, const std::string& text, double x, double y,
                          bool centred) = 0;
    // Size in pixels of text drawn in fontTag, times scale.
    virtual Size measureText(const std::string& fontTag, const std::string& text,
                             double scale = 1.0) = 0;

    // --- 3D ---------------------------------------------------------------
    // Draws one named piece (sub-model) of a model for this frame.
    virtual RenderItem drawModel(const std::string& model, const std::string& subModel,
                                 const std::string& texture, Vec3 position, double scale,
                                 Vec3 rotationDegrees) = 0;
    // Draws a whole model (every piece) for this frame.
    virtual RenderItem drawWholeModel(const std::string& model, const std::string& texture,
                                      Vec3 position, double scale, Vec3 rotationDegrees) = 0;
    virtual void confineToViewport(RenderItem item, double left, double top, double width,
                                   double height) = 0;  // pixels
    virtual void setItemFog(RenderItem item, bool enabled) = 0;
    virtual void setItemPointLights(RenderItem item, bool enabled) = 0;
    virtual void setItemDirectionalLight(RenderItem item, bool enabled) = 0;
    virtual void setItemNodeCulling(RenderItem item, bool enabled) = 0;
    // Drawn see-through, `opacity` 0 to 1, over what stands behind it (a
    // ghost's tractor). Hosts that cannot draw it so draw it solid.
    virtual void setItemOpacity(RenderItem /*item*/, double /*opacity*/) {}
    // angleDown tilts from straight down towards the horizon; angleAround
    // turns about the vertical. (60, 0) looks down the track from behind.
    virtual void setCamera(Vec3 position, double angleDown, double angleAround) = 0;
    virtual void setProjection(double nearPlane, double farPlane, double fovDegrees) = 0;
    virtual void setGlobalLightEnabled(bool enabled) = 0;
    virtual void setGlobalLight(Vec3 direction, Color ambient, Color diffuse, Color specular) = 0;
    // Point lights at every node of the model whose name is nodeName.
    virtual std::vector<PointLightId> createPointLightsAtNodes(const std::string& model,
                                                               const std::string& nodeName) = 0;
    virtual void setPointLight(PointLightId light, Color ambient, Color diffuse, Color specular,
                               double constant, double linear, double quadratic) = 0;
    virtual void removePointLight(PointLightId light) = 0;
    virtual void setShadowType(int type) = 0;

    // --- particles ----------------------------------------------------------
    virtual EmitterId addEmitter(const EmitterSettings& settings) = 0;
    virtual void startEmitter(EmitterId emitter) = 0;
    virtual void setEmitterRate(EmitterId emitter, double particlesPerSecond) = 0;
    virtual void setEmitterPosition(EmitterId emitter, Vec3 position) = 0;
    virtual void setEmitterDirection(EmitterId emitter, Vec3 direction) = 0;
    virtual void removeEmitter(EmitterId emitter) = 0;

    // --- screen controls ----------------------------------------------------
    virtual void setScreenControlListener(ScreenControlListener* listener) = 0;
    virtual void addScreenControl(const ScreenControlValues& values) = 0;
    virtual void updateScreenControl(const ScreenControlValues& values) = 0;
    virtual void removeScreenControl(const std::string& name) = 0;
    virtual void removeAllScreenControls() = 0;

    // --- input --------------------------------------------------------------
    virtual PointerState pointer(int index) const = 0;  // 0: mouse or first finger
    virtual int keySlotCode(int slot) const = 0;        // slots 0..10; 0 when empty
    virtual bool keySlotDown(int slot) const = 0;
    virtual int lastTypedCharacter() const = 0;  // this frame's, 0 when none
    virtual int lastSpecialKey() const = 0;      // this frame's, SPECIAL_KEY_NONE when none
    virtual Vec3 accelerometer() const = 0;
    // Hosts without a keyboard or a pad hold nothing.
    virtual HeldControls heldControls() const { return {}; }
    // The pad shakes at `strength` (0 none to 1) until told otherwise;
    // nothing where there is no pad or it cannot.
    virtual void setRumble(double /*strength*/) {}

    // --- audio --------------------------------------------------------------
    virtual SoundHandle playSound(const std::string& name, bool loop = false, double volume = 1.0,
                                  double rate = 1.0) = 0;
    virtual void setSoundRate(SoundHandle sound, double rate) = 0;
    virtual void stopSound(SoundHandle sound) = 0;
    virtual void stopSoundsNamed(const std::string& name) = 0;
    virtual void playMusic(const std::string& name, bool loop, double volume, double rate) = 0;
    virtual void stopMusic() = 0;
    virtual void setSoundEffectsEnabled(bool enabled) = 0;

    // --- assets -------------------------------------------------------------
    virtual void setDefaultTextureFilterBilinear() = 0;
    virtual void declareTexture(const std::string& name, bool onDemand) = 0;
    virtual void buildMipmaps(const std::string& name) = 0;
    // Colour channels here are 0..255, as the art tables give them.
    virtual void declareFont(const std::string& tag, const std::string& file, double pixelSize,
                             double innerStroke, double outerStroke, double r, double g, double b,
                             double a) = 0;
    virtual void declareSound(const std::string& name) = 0;
    virtual void declareModel(const std::string& name, bool bootFlag) = 0;
    virtual void declareAnimation(const std::string& name) = 0;
    virtual void loadDeclaredResources() = 0;
    // The pixel size of a loaded texture; none when it cannot be had.
    virtual std::optional<Size> loadedTextureSize(const std::string& name) = 0;

    // --- storage ------------------------------------------------------------
    virtual std::string storageDirectory() const = 0;
    virtual std::string oldStorageDirectory() const = 0;
    virtual std::string pathSeparator() const = 0;
    // Whether anything stands at the path (a dangling symlink too).
    virtual bool fileExists(const std::string& path) const = 0;
    // The one way the game reads a file of its own: a regular file of at
    // most maxBytes, opened without waiting on it or following a link, and
    // anything else (a FIFO, a device, a symlink, a directory, a larger
    // file) refused, with why, before a byte is read.
    virtual StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const = 0;
    // Renames a file of the storage directory when nothing stands at `to`,
    // whatever it is, without opening it.
    virtual bool moveFileAside(const std::string& /*from*/, const std::string& /*to*/,
                               std::string* error = nullptr) {
        if (error != nullptr) *error = "files cannot be renamed here";
        return false;
    }
    // Replaces the file as a whole or not at all. On failure returns false
    // and says why in *error (when given); the old file is left untouched.
    virtual bool writeFileAtomically(const std::string& path, const std::string& contents,
                                     std::string* error = nullptr) = 0;
    // The same for a file that holds a secret: readable by this user alone
    // from the moment it is made, never widened.
    virtual bool writePrivateFileAtomically(const std::string& path, const std::string& contents,
                                            std::string* error = nullptr) = 0;
    // Asked before every save: "" while the game may write its storage
    // directory, otherwise why a save would write over another copy's
    // progress (another copy of the game has taken the directory over).
    virtual std::string storageTakenOver() { return ""; }

    // --- system -------------------------------------------------------------
    virtual void messageBox(const std::string& title, const std::string& text) = 0;
    virtual void log(const std::string& line) = 0;
    virtual double wallClockSeconds() const = 0;
    virtual void setBannerAdVisible(bool visible) = 0;

    // --- native side ----------------------------------------------------------
    // Sends a command string to the app's native side and returns its reply
    // ("" unless the command answers). Messages from the native side arrive
    // through Game::callback, delivered by the host between frames.
    virtual std::string sendHostCommand(const std::string& command) = 0;
};

}  // namespace tg
