#pragma once

// A platform with no window, no GPU and no sound card: every facility is kept
// in memory (storage goes to a real directory) and everything the game asks
// is recorded, so tests, tools and the scripted runner can drive the real
// game and look at what it did.
//
// Events are recorded as text lines in the scripted runner's output format:
// "host TEXT", "box TITLE|TEXT", "sound NAME", "music start", "music stop",
// "save", "log TEXT", "reset", "quit" (and "mode N", noted by whoever
// watches the controller).

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/emitter_table.h"
#include "common/file_storage.h"
#include "common/input_state.h"
#include "common/screen_control_set.h"
#include "platform/platform.h"

namespace tg {

class HeadlessPlatform : public Platform,
                         public FrameHost,
                         public Draw,
                         public ScreenControls,
                         public InputState,
                         public Audio,
                         public FileStorage,
                         public NativeHost {
public:
    struct DrawnQuad {
        std::string texture;
        double cx = 0, cy = 0, width = 0, height = 0;  // pixels
        double rotationRadians = 0;
        double opacity = 1;
        double uvLeft = 0, uvTop = 0, uvRight = 1, uvBottom = 1;
        bool background = false;
    };
    struct DrawnText {
        std::string fontTag;
        std::string text;
        double x = 0, y = 0;  // pixels
        bool centred = false;
        double linePixels = 0;  // the font's line as drawn (common/text_size.h)
    };
    struct DrawnModel {
        RenderItem item = -1;
        std::string model;
        std::string subModel;  // empty for a whole model
        std::string texture;
        Vec3 position;
        double scale = 1;
        Vec3 rotationDegrees;
        bool whole = false;
        std::optional<std::array<double, 4>> confinedTo;  // left, top, width, height in pixels
        std::optional<bool> fog, pointLights, directionalLight, nodeCulling;
        double opacity = 1;
    };
    struct Camera {
        Vec3 position;
        double angleDown = 0;
        double angleAround = 0;
        bool set = false;
    };
    struct Projection {
        double nearPlane = 0, farPlane = 0, fovDegrees = 0;
        bool set = false;
    };
    struct PointLight {
        std::string model, nodeName;
        Color ambient, diffuse, specular;
        double constant = 1, linear = 0, quadratic = 0;
        bool removed = false;
    };
    using Emitter = EmitterTable::Emitter;
    struct Sound {
        std::string name;
        bool loop = false;
        double volume = 1;
        double rate = 1;
        bool playing = true;  // headless sounds never end by themselves
    };
    struct Music {
        std::string name;
        bool loop = false;
        double volume = 1, rate = 1;
        bool playing = false;
    };
    struct Font {
        std::string file;
        double pixelSize = 0, innerStroke = 0, outerStroke = 0;
        double r = 0, g = 0, b = 0, a = 0;  // 0..255
    };

    // Storage goes to `storageDirectory` (made when missing). `assetsDirectory`,
    // when given, is where texture files are looked up for their real sizes.
    explicit HeadlessPlatform(std::string storageDirectory, std::string oldStorageDirectory = "",
                              std::string assetsDirectory = "");
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    // --- driving ------------------------------------------------------------
    void setViewport(int width, int height);
    // Viewport pixels per point (a phone drawing at twice its point size: 2).
    void setPixelsPerPoint(double density) { pixelsPerPoint_ = density; }
    // A fixed wall clock in seconds; without one the real clock is read.
    void setClock(double seconds) { clock_ = seconds; }
    void advanceClock(double seconds);  // only moves a fixed clock
    // Clears what the previous frame drew; call before render.
    void beginFrame();
    // Ends the typed character and special key of the frame; call after it.
    void endFrame();
    void setAccelerometer(Vec3 reading) { accelerometer_ = reading; }
    // Keyboard and pad are InputState's gameInput(), as scripts and tests
    // press them; typed characters, the special key and the key slots are
    // its setters.
    double rumble() const { return rumble_; }
    // Pointer number `pointer` goes down, moves, is released at (x, y) pixels;
    // the screen controls hear of it at once.
    void pointerDown(int pointer, double x, double y);
    void pointerMove(int pointer, double x, double y);
    void pointerUp(int pointer, double x, double y);
    // Pointer state alone, without telling the screen controls.
    void setPointer(int pointer, PointerState state) { pointerAt(pointer) = state; }
    // The reply to a host command: matched on the whole command first, then
    // on its first word.
    void setHostReply(const std::string& command, const std::string& reply);
    // Makes every later file write fail with this reason (none: writes work).
    void setWriteFailure(std::optional<std::string> reason) { writeFailure_ = std::move(reason); }
    // Every read of a stored file fails with errno `code` (EIO: a failing
    // disk); 0 reads again.
    void setReadFailure(int code) { readFailure_ = code; }
    // The storage directory's lock, looked at again before every save; none
    // (most tests) saves without asking.
    void setStorageLock(StorageLock* lock) { FileStorage::setStorageLock(lock, this); }
    // How many nodes of that name a model has (point lights made from them).
    void setNodeCount(const std::string& model, const std::string& nodeName, int count);
    // A loaded texture size that wins over the file and the default.
    void setTextureSize(const std::string& name, Size size) { textureSizes_[name] = size; }
    // Records an event line of the caller's own (the runner's "mode N").
    void note(const std::string& line);
    // Sees every event line as it is recorded (the runner prints them).
    void setEventSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

    // --- inspection -----------------------------------------------------------
    const std::vector<std::string>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    const std::vector<std::string>& hostCommands() const { return hostCommands_; }
    const std::vector<std::string>& logLines() const { return logLines_; }
    const std::vector<std::pair<std::string, std::string>>& messageBoxes() const { return boxes_; }
    const ScreenControlSet& screenControls() const { return controls_; }
    const ScreenControlValues* screenControl(const std::string& name) const {
        return controls_.find(name);
    }
    const std::vector<DrawnQuad>& quads() const { return quads_; }  // background ones too
    const std::vector<DrawnText>& texts() const { return texts_; }
    const std::vector<DrawnModel>& models() const { return models_; }
    const DrawnQuad* findQuad(const std::string& texture) const;
    const DrawnText* findText(const std::string& text) const;
    const Camera& camera() const { return camera_; }
    const Projection& projection() const { return projection_; }
    bool globalLightEnabled() const { return globalLightEnabled_; }
    const std::map<PointLightId, PointLight>& pointLights() const { return pointLights_; }
    int shadowType() const { return shadowType_; }
    // Removed ones too, marked.
    const std::map<EmitterId, Emitter>& emitters() const { return emitters_.emitters(); }
    const std::map<SoundHandle, Sound>& sounds() const { return sounds_; }
    std::vector<Sound> playingSounds() const;
    const Music& music() const { return music_; }
    bool soundEffectsEnabled() const { return soundEffectsEnabled_; }
    bool frameRateDisplay() const { return frameRateDisplay_; }
    bool bannerVisible() const { return bannerVisible_; }
    bool resetRequested() const { return resetRequested_; }
    bool quitRequested() const { return quitRequested_; }
    void clearRequests() { resetRequested_ = quitRequested_ = false; }
    ScreenControlListener* screenControlListener() const { return controls_.listener(); }
    const std::map<std::string, bool>& declaredTextures() const { return textures_; }  // onDemand
    const std::set<std::string>& mipmappedTextures() const { return mipmaps_; }
    const std::map<std::string, Font>& declaredFonts() const { return fonts_; }
    const std::set<std::string>& declaredSounds() const { return declaredSounds_; }
    const std::map<std::string, bool>& declaredModels() const { return declaredModels_; }
    const std::set<std::string>& declaredAnimations() const { return animations_; }
    int loadCount() const { return loadCount_; }  // calls of loadDeclaredResources
    bool bilinearDefault() const { return bilinear_; }

    // The size loadedTextureSize gives a texture that has no file.
    static constexpr Size DEFAULT_TEXTURE_SIZE{256, 256};
    // Text is measured as this many pixels wide per character and per pixel
    // of font size, a fixed stand-in for real glyph metrics; fonts grow with
    // the UI scale, as the real renderer's do.
    static constexpr double CHARACTER_WIDTH = 0.5;
    static constexpr double DEFAULT_FONT_PIXELS = 24;

    // --- FrameHost ------------------------------------------------------------
    void requestReset() override;
    void requestQuit() override;
    int viewportWidth() const override { return width_; }
    int viewportHeight() const override { return height_; }
    double pixelsPerPoint() const override { return pixelsPerPoint_; }
    void setFrameRateDisplay(bool shown) override { frameRateDisplay_ = shown; }
    void messageBox(const std::string& title, const std::string& text) override;
    void log(const std::string& line) override;
    double wallClockSeconds() const override;

    // --- Draw -----------------------------------------------------------------
    void drawQuad(const std::string& texture, double cx, double cy, double width, double height,
                  double rotationRadians, double opacity = 1.0, double uvLeft = 0, double uvTop = 0,
                  double uvRight = 1, double uvBottom = 1) override;
    void drawBackgroundQuad(const std::string& texture, double cx, double cy, double width,
                            double height) override;
    void drawText(const std::string& fontTag, const std::string& text, double x, double y,
                  bool centred) override;
    Size measureText(const std::string& fontTag, const std::string& text,
                     double scale = 1.0) override;

    RenderItem drawModel(const std::string& model, const std::string& subModel,
                         const std::string& texture, Vec3 position, double scale,
                         Vec3 rotationDegrees) override;
    RenderItem drawWholeModel(const std::string& model, const std::string& texture, Vec3 position,
                              double scale, Vec3 rotationDegrees) override;
    void confineToViewport(RenderItem item, double left, double top, double width,
                           double height) override;
    void setItemFog(RenderItem item, bool enabled) override;
    void setItemPointLights(RenderItem item, bool enabled) override;
    void setItemDirectionalLight(RenderItem item, bool enabled) override;
    void setItemNodeCulling(RenderItem item, bool enabled) override;
    void setItemOpacity(RenderItem item, double opacity) override;
    void setCamera(Vec3 position, double angleDown, double angleAround) override;
    void setProjection(double nearPlane, double farPlane, double fovDegrees) override;
    void setGlobalLightEnabled(bool enabled) override { globalLightEnabled_ = enabled; }
    void setGlobalLight(Vec3, Color, Color, Color) override {}
    std::vector<PointLightId> createPointLightsAtNodes(const std::string& model,
                                                       const std::string& nodeName) override;
    void setPointLight(PointLightId light, Color ambient, Color diffuse, Color specular,
                       double constant, double linear, double quadratic) override;
    void removePointLight(PointLightId light) override;
    void setShadowType(int type) override { shadowType_ = type; }

    void setDefaultTextureFilterBilinear() override { bilinear_ = true; }
    void declareTexture(const std::string& name, bool onDemand) override;
    void buildMipmaps(const std::string& name) override { mipmaps_.insert(name); }
    void declareFont(const std::string& tag, const std::string& file, double pixelSize,
                     double innerStroke, double outerStroke, double r, double g, double b,
                     double a) override;
    void declareModel(const std::string& name, bool bootFlag) override;
    void declareAnimation(const std::string& name) override { animations_.insert(name); }
    void loadDeclaredResources() override { ++loadCount_; }
    std::optional<Size> loadedTextureSize(const std::string& name) override;

    // --- ScreenControls (kept in screenControls()) ----------------------------
    void setScreenControlListener(ScreenControlListener* listener) override {
        controls_.setListener(listener);
    }
    void addScreenControl(const ScreenControlValues& values) override { controls_.add(values); }
    void updateScreenControl(const ScreenControlValues& values) override {
        controls_.update(values);
    }
    void removeScreenControl(const std::string& name) override { controls_.remove(name); }
    void removeAllScreenControls() override { controls_.removeAll(); }

    // --- Input (the rest is InputState's) --------------------------------------
    void setRumble(double strength) override { rumble_ = strength; }
    Vec3 accelerometer() const override { return accelerometer_; }

    // --- Audio ------------------------------------------------------------------
    SoundHandle playSound(const std::string& name, bool loop = false, double volume = 1.0,
                          double rate = 1.0) override;
    void setSoundRate(SoundHandle sound, double rate) override;
    void stopSound(SoundHandle sound) override;
    void stopSoundsNamed(const std::string& name) override;
    void playMusic(const std::string& name, bool loop, double volume, double rate) override;
    void stopMusic() override;
    void setSoundEffectsEnabled(bool enabled) override { soundEffectsEnabled_ = enabled; }
    void declareSound(const std::string& name) override { declaredSounds_.insert(name); }
    void loadDeclaredSounds() override {}

    // --- Storage (the rest is FileStorage's) ------------------------------------
    StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const override;

    // --- NativeHost -------------------------------------------------------------
    std::string sendHostCommand(const std::string& command) override;
    void setBannerAdVisible(bool visible) override { bannerVisible_ = visible; }

protected:
    bool writeStorageFile(const std::string& path, const std::string& contents, unsigned mode,
                          std::string* error) override;

private:
    void record(const std::string& line);
    double textLine(const std::string& fontTag) const;
    DrawnModel* findModel(RenderItem item);

    std::string assets_;
    int width_ = 1280, height_ = 768;
    double pixelsPerPoint_ = 1;
    std::optional<double> clock_;

    std::vector<std::string> events_, hostCommands_, logLines_;
    std::vector<std::pair<std::string, std::string>> boxes_;
    std::function<void(const std::string&)> sink_;
    std::map<std::string, std::string> hostReplies_;
    std::optional<std::string> writeFailure_;
    int readFailure_ = 0;

    ScreenControlSet controls_;
    double rumble_ = 0;
    Vec3 accelerometer_;

    std::vector<DrawnQuad> quads_;
    std::vector<DrawnText> texts_;
    std::vector<DrawnModel> models_;
    RenderItem nextItem_ = 0;
    Camera camera_;
    Projection projection_;
    bool globalLightEnabled_ = false;
    std::map<PointLightId, PointLight> pointLights_;
    std::map<std::pair<std::string, std::string>, int> nodeCounts_;
    PointLightId nextLight_ = 0;
    int shadowType_ = -1;

    EmitterTable emitters_{/*keepRemoved=*/true};
    std::map<SoundHandle, Sound> sounds_;
    SoundHandle nextSound_ = 0;
    Music music_;
    bool soundEffectsEnabled_ = true;

    bool bilinear_ = false;
    std::map<std::string, bool> textures_;
    std::set<std::string> mipmaps_;
    std::map<std::string, Font> fonts_;
    std::set<std::string> declaredSounds_;
    std::map<std::string, bool> declaredModels_;
    std::set<std::string> animations_;
    std::map<std::string, Size> textureSizes_;
    int loadCount_ = 0;

    bool frameRateDisplay_ = false;
    bool bannerVisible_ = false;
    bool resetRequested_ = false;
    bool quitRequested_ = false;
};

// Where a model without node counts gets its point lights from: this many
// nodes of any name.
inline constexpr int HEADLESS_DEFAULT_NODE_COUNT = 2;

}  // namespace tg
