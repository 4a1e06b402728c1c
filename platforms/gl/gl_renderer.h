#pragma once

// The OpenGL ES 2 renderer shared by the desktop and browser hosts (it uses
// nothing beyond WebGL 1). A frame is collected while the game renders and
// drawn at endFrame() in a fixed order: background quads, the 3D items (each
// in its confined viewport when it has one), particles, then the 2D quads and
// text in the order they were asked for.
//
// Textures, fonts and models load once, on first use or at loadDeclaredResources(), and
// stay cached. A missing or damaged file is logged once and drawn as a plain
// labelled placeholder; nothing here ends the program.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/reference_scale.h"
#include "gl/font_atlas.h"
#include "gl/gl_math.h"
#include "gl/obj_model.h"
#include "gl/particles.h"
#include "platform/draw.h"

namespace tg {

// The platform's own "ui" font is the pack's; the system's copy stands in
// where the pack's cannot be used (the browser's pack gives that path its own).
inline constexpr const char* UI_FONT_PACK_FILE = "fonts/ui.ttf";
inline constexpr const char* UI_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr double UI_FONT_PIXELS = 24;  // at a 1280x768 viewport

class GlRenderer : public Draw {
public:
    using LogFn = std::function<void(const std::string&)>;
    GlRenderer(std::string assetsDirectory, LogFn log);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL ES 2 context. False (logged) when the shaders fail.
    bool init();

    // `pixelsPerPoint` keeps text legible on dense screens (common/text_size.h).
    void beginFrame(int widthPixels, int heightPixels, double pixelsPerPoint = 1);
    void endFrame();
    // The finished frame's pixels, RGBA, top row first.
    std::vector<std::uint8_t> readPixels() const;

    // --- 2D -------------------------------------------------------------------
    void drawQuad(const std::string& texture, double cx, double cy, double width, double height,
                  double rotationRadians, double opacity = 1.0, double uvLeft = 0, double uvTop = 0,
                  double uvRight = 1, double uvBottom = 1) override;
    void drawBackgroundQuad(const std::string& texture, double cx, double cy, double width,
                            double height) override;
    // A flat rectangle (overlays, message boxes), colour 0..1.
    void drawRect(double left, double top, double width, double height, Color colour);
    void drawText(const std::string& fontTag, const std::string& text, double x, double y,
                  bool centred) override;
    // Text in a font with its colour replaced (overlays).
    void drawTextColoured(const std::string& fontTag, const std::string& text, double x, double y,
                          bool centred, Color colour);
    Size measureText(const std::string& fontTag, const std::string& text,
                     double scale = 1.0) override;

    // --- assets ---------------------------------------------------------------
    void setDefaultTextureFilterBilinear() override { bilinear_ = true; }
    void declareTexture(const std::string& name, bool onDemand) override;
    void buildMipmaps(const std::string& name) override;
    void declareFont(const std::string& tag, const std::string& file, double pixelSize,
                     double innerStroke, double outerStroke, double r, double g, double b,
                     double a) override;
    void declareModel(const std::string& name, bool) override { pendingModels_.insert(name); }
    // Flag animations are drawn frame by frame from their textures.
    void declareAnimation(const std::string&) override {}
    // Loads what was declared and not yet loaded (not the on-demand textures).
    // Loads what was declared and not yet loaded (not the on-demand
    // textures); with loads in steps it is only marked as due.
    void loadDeclaredResources() override {
        if (loadInSteps_)
            loadDue_ = true;
        else
            preload();
    }
    // While `more` (when given) allows another file: true once nothing is
    // left, false when stopped early (the rest loads on the next call, or
    // when first drawn).
    bool preload(const std::function<bool()>& more = {});
    // A host whose frames must stay short (a page) takes the declared loads
    // a little at a time: preload with a `more`, once a frame, while one is due.
    void setLoadInSteps(bool steps) { loadInSteps_ = steps; }
    bool loadDue() const { return loadDue_; }
    std::optional<Size> loadedTextureSize(const std::string& name) override;
    // A host whose files come in over time (the browser's second pack) says
    // which missing files are still on their way: those are skipped by
    // loadDeclaredResources() and drawn as nothing, without being cached as placeholders,
    // until they arrive. Each use of one is counted, so the host can wait.
    void setArrivingFiles(std::function<bool(const std::string& path)> arriving) {
        arriving_ = std::move(arriving);
    }
    long awaitedUses() const { return awaitedUses_; }
    // A host whose frames must stay short (a page) says when a frame has
    // loaded enough: a picture drawn after that shows from a later frame, at
    // least one loading each frame. Sizes asked for still load at once.
    void setFrameLoadBudget(std::function<bool()> more) { frameLoadBudget_ = std::move(more); }
    // Bakes the declared fonts' letters for this screen size while `more`
    // allows another: true once every font is ready.
    bool bakeFonts(const std::function<bool()>& more);

    // --- 3D -------------------------------------------------------------------
    RenderItem drawModel(const std::string& model, const std::string& subModel,
                         const std::string& texture, Vec3 position, double scale,
                         Vec3 rotationDegrees) override {
        return addItem(model, subModel, texture, position, scale, rotationDegrees, false);
    }
    RenderItem drawWholeModel(const std::string& model, const std::string& texture, Vec3 position,
                              double scale, Vec3 rotationDegrees) override {
        return addItem(model, "", texture, position, scale, rotationDegrees, true);
    }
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
    void setGlobalLight(Vec3 direction, Color ambient, Color diffuse, Color specular) override;
    std::vector<PointLightId> createPointLightsAtNodes(const std::string& model,
                                                       const std::string& nodeName) override;
    // The renderer's point lights have no specular part.
    void setPointLight(PointLightId light, Color ambient, Color diffuse, Color specular,
                       double constant, double linear, double quadratic) override;
    void removePointLight(PointLightId light) override { pointLights_.erase(light); }
    void setShadowType(int) override {}  // no shadows are drawn

    ParticleSystem& particles() { return particles_; }

    int frameWidth() const { return width_; }
    int frameHeight() const { return height_; }

private:
    struct Texture {
        unsigned id = 0;
        int width = 0, height = 0;  // of the file, pixels
        bool placeholder = false;
        bool opaque = false;  // every pixel's alpha is full: drawn without blending
    };
    struct Model {
        ObjModel cpu;
        unsigned vbo = 0;
        bool placeholder = false;
    };
    struct FontDecl {
        std::string file;
        double pixelSize = UI_FONT_PIXELS;
        double outerStroke = 1;
        Color colour;
    };
    struct Atlas {
        std::unique_ptr<FontAtlas> font;
        unsigned texture = 0;
    };
    struct Item {
        std::string model, subModel, texture;
        bool whole = false;
        Mat4 transform;
        float scale = 1;
        bool fog = true, pointLights = true, directionalLight = true, nodeCulling = false;
        std::optional<std::array<double, 4>> confinedTo;  // left, top, width, height
        float opacity = 1;
    };
    struct PointLight {
        std::string model;
        V3f local;  // model units
        Color diffuse{0.8, 0.8, 0, 1};
        Color ambient{0, 0, 0, 0};
        double constant = 1, linear = 0, quadratic = 0;
    };
    struct Vertex2D {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };
    struct Batch {
        unsigned texture;
        bool blend;
        int first, count;
    };

    RenderItem addItem(const std::string& model, const std::string& subModel,
                       const std::string& texture, Vec3 position, double scale,
                       Vec3 rotationDegrees, bool whole);
    // `mayWait`: a draw, which may show the picture from a later frame;
    // `flat`: a 2D picture, never tiled (see uploadTexture).
    Texture& texture(const std::string& name, bool mayWait = false, bool flat = false);
    unsigned uploadTexture(const unsigned char* rgba, int w, int h, bool mipmap, bool flat = false);
    Texture makePlaceholderTexture(const std::string& label);
    Model& model(const std::string& name);
    Atlas* atlas(const std::string& tag);
    const std::vector<unsigned char>* fontFile(const std::string& file);
    // The "ui" font's bytes (chosen at first use); null when there is none.
    const std::vector<unsigned char>* uiFont();
    void logOnce(const std::string& key, const std::string& line);
    bool loadDone() {
        loadDue_ = false;
        return true;
    }
    bool arrivingFile(const std::string& path) const;
    void addQuad(std::vector<Vertex2D>& vertices, std::vector<Batch>& batches, unsigned tex,
                 bool opaque, const std::array<float, 8>& corners, const std::array<float, 4>& uv,
                 Color colour);
    void textQuads(Atlas& a, const std::string& text, double x, double y, bool centred,
                   Color colour, double outline);
    void drawBatches(const std::vector<Vertex2D>& vertices, const std::vector<Batch>& batches);
    void drawItems();
    void drawParticles(const Mat4& viewProjection, const CameraBasis& basis);
    Item* findItem(RenderItem item);

    std::string assets_;
    LogFn log_;
    std::set<std::string> logged_;
    int width_ = 1280, height_ = 768;
    double pixelsPerPoint_ = 1;
    bool ready_ = false;

    // GL objects
    unsigned program2d_ = 0, program3d_ = 0, buffer2d_ = 0, bufferParticles_ = 0;
    unsigned whiteTexture_ = 0;
    bool npotMipmaps_ = false;

    bool bilinear_ = false;
    std::map<std::string, Texture> textures_;
    std::set<std::string> declaredTextures_, onDemand_, mipmapped_;
    std::map<std::string, Model> models_;
    std::set<std::string> pendingModels_;
    std::map<std::string, FontDecl> fonts_;
    std::map<std::string, std::vector<unsigned char>> fontFiles_;
    std::optional<UiFont> uiFont_;
    std::map<std::pair<std::string, int>, Atlas> atlases_;

    std::vector<Vertex2D> background_, overlay_;
    std::vector<Batch> backgroundBatches_, overlayBatches_;
    std::vector<Item> items_;

    Vec3 cameraPosition_{0, -10, 4};
    double angleDown_ = 75, angleAround_ = 0;
    double near_ = 2, far_ = 500, fov_ = 60;
    bool globalLightEnabled_ = true;
    Vec3 lightDirection_{0, -0.77, 0.5};
    Color ambient_{1, 1, 1, 1}, diffuse_{0.8, 0.8, 0.8, 1};
    std::map<PointLightId, PointLight> pointLights_;
    PointLightId nextLight_ = 0;

    ParticleSystem particles_;

    std::function<bool(const std::string&)> arriving_;
    long awaitedUses_ = 0;
    Texture arrivingTexture_;  // clear, and never cached under a name
    std::function<bool()> frameLoadBudget_;
    int loadsThisFrame_ = 0;
    bool loadInSteps_ = false;
    bool loadDue_ = false;
    Model arrivingModel_;  // no pieces
};

}  // namespace tg
