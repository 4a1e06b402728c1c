#pragma once

// What draws: quads and text in 2D, models, the camera and the lights in 3D,
// and the textures, fonts and models the game declares for them.

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace tg {

class Draw {
public:
    virtual ~Draw() = default;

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

    // --- what is drawn with -----------------------------------------------
    virtual void setDefaultTextureFilterBilinear() = 0;
    virtual void declareTexture(const std::string& name, bool onDemand) = 0;
    virtual void buildMipmaps(const std::string& name) = 0;
    // Colour channels here are 0..255, as the art tables give them.
    virtual void declareFont(const std::string& tag, const std::string& file, double pixelSize,
                             double innerStroke, double outerStroke, double r, double g, double b,
                             double a) = 0;
    virtual void declareModel(const std::string& name, bool bootFlag) = 0;
    virtual void declareAnimation(const std::string& name) = 0;
    // Loads what was declared (not the on-demand textures).
    virtual void loadDeclaredResources() = 0;
    // The pixel size of a loaded texture; none when it cannot be had.
    virtual std::optional<Size> loadedTextureSize(const std::string& name) = 0;
};

}  // namespace tg
