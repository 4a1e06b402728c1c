#include "gl/gl_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/file_store.h"
#include "common/text_size.h"
#include "gl/image_check.h"
#include "stb_image_resize.h"

namespace tg {

namespace {

// Maps window pixels with y down to clip space with y up: on an 800 by 600 screen (0, 0) goes to
// (-1, 1) and (400, 300) to (0, 0).
const char* VERTEX_2D = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColour;
uniform vec2 uScreen;
varying vec2 vUV;
varying vec4 vColour;
void main() {
    vUV = aUV;
    vColour = aColour;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Pictures, rectangles and text share this program. A rectangle samples the white texture, so its
// vertex colour shows alone; a glyph's texel is white with its coverage in alpha, so the vertex
// colour tints it.
const char* FRAGMENT_2D = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUV;
varying vec4 vColour;
void main() { gl_FragColor = texture2D(uTexture, vUV) * vColour; }
)";

// Lighting per vertex keeps software rendering fast; the track's big quads
// take no point lights anyway.
const char* VERTEX_3D = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
attribute vec2 aUV;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec3 uEye;
uniform float uLit;
uniform vec3 uLightDir;
uniform vec3 uAmbient;
uniform vec3 uDiffuse;
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColour[8];
uniform vec3 uPointAtten[8];
uniform float uFog;
uniform vec2 uFogRange;
uniform float uParticle;
varying vec2 vUV;
varying vec3 vLight;
varying float vFog;
varying float vAlpha;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vec3 light = vec3(1.0);
    vAlpha = 1.0;
    if (uParticle > 0.5) {
        // Billboards carry their alpha in the normal's x.
        vAlpha = aNormal.x;
    }
    vec3 n = uParticle > 0.5 ? vec3(0.0, 0.0, 1.0) : normalize(uNormalMatrix * aNormal);
    if (uLit > 0.5) {
        light = uAmbient * 0.35 + uDiffuse * max(dot(n, uLightDir), 0.0);
    }
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 toLight = uPointPos[i] - world.xyz;
        float d = length(toLight);
        float atten = 1.0 / (uPointAtten[i].x + uPointAtten[i].y * d + uPointAtten[i].z * d * d);
        light += uPointColour[i] * atten * max(dot(n, toLight / max(d, 0.001)), 0.0);
    }
    vLight = min(light, vec3(1.25));
    vUV = aUV;
    float dist = length(world.xyz - uEye);
    vFog = uFog * clamp((dist - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    gl_Position = uViewProjection * world;
}
)";

// Fog is mixed in after lighting and leaves alpha alone. uAlpha is the item's opacity and is 1
// while particles are drawn; vAlpha is the particle's own alpha and is 1 for items.
const char* FRAGMENT_3D = R"(
precision mediump float;
uniform sampler2D uTexture;
uniform vec3 uFogColour;
uniform float uAlpha;
varying vec2 vUV;
varying vec3 vLight;
varying float vFog;
varying float vAlpha;
void main() {
    vec4 t = texture2D(uTexture, vUV);
    vec3 c = mix(t.rgb * vLight, uFogColour, vFog);
    gl_FragColor = vec4(c, t.a * uAlpha * vAlpha);
}
)";

// Fog grows in a straight line between these two distances from the eye: at 1425 units it is (1425
// - 350) / 2150 = 0.5.
inline constexpr float FOG_START = 350;  // world units
inline constexpr float FOG_END = 2500;   // world units
inline constexpr float FOG_COLOUR[3] = {0.72f, 0.78f, 0.86f};
inline constexpr float PARTICLE_SIZE = 1.5f;  // world units at scale 1
// Must match the array sizes and the loop bound in VERTEX_3D, where the 8 is written out.
inline constexpr int MAX_POINT_LIGHTS = 8;
inline constexpr float CLEAR_COLOUR[3] = {0.08f, 0.09f, 0.11f};

// Returns 0 when the source does not compile, with GL's log in `error`. The failed shader is
// already deleted then, so the caller owns only a nonzero result.
unsigned compile(unsigned type, const char* source, std::string& error) {
    unsigned shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[1024] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        error = buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// An attribute's place in `attributes` becomes its location, which is why the drawing code can use
// 0, 1 and 2 without asking GL. Returns 0 on failure, with the log in `error`.
unsigned link(const char* vs, const char* fs, const std::vector<const char*>& attributes,
              std::string& error) {
    unsigned v = compile(GL_VERTEX_SHADER, vs, error);
    unsigned f = v ? compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (!v || !f) return 0;
    unsigned program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    // Bound locations take effect at the next link, so this has to come before glLinkProgram.
    for (std::size_t i = 0; i < attributes.size(); ++i)
        glBindAttribLocation(program, static_cast<GLuint>(i), attributes[i]);
    glLinkProgram(program);
    // A shader attached to a program is only marked for deletion here and goes when the program
    // does, so the program is the one object left to manage.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[1024] = {};
        glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
        error = buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// A power of two has a single bit set, and subtracting one sets just the bits below it: 8 & 7 is
// 0, while 12 & 11 is 8.
bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}
// The smallest power of two not below n: 300 gives 512, 256 stays 256, and zero or less gives 1.
int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first because
// converting a double that does not fit the byte is undefined.
std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

std::string baseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A box of side 2 centred on the origin, standing in for a missing model.
const char* PLACEHOLDER_OBJ = R"(o placeholder
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
f 1/1 4/4 3/3 2/2
f 5/1 6/2 7/3 8/4
f 1/1 2/2 6/3 5/4
f 2/1 3/2 7/3 6/4
f 3/1 4/2 8/3 7/4
f 4/1 1/2 5/3 8/4
)";

// PLACEHOLDER_OBJ already has sides of 2, so drawItems scales the box by half of this value, which
// is 1 as things stand. A change here resizes the box without touching its text.
inline constexpr float PLACEHOLDER_MODEL_SIZE = 2;  // world units per side at scale 1

}  // namespace

// Makes no GL call. The "ui" entry is there from the start because atlas and drawText fall back to
// it for an undeclared tag and use the result without a test. Its bytes come from uiFont(), not
// from the file in the declaration.
GlRenderer::GlRenderer(std::string assetsDirectory, LogFn log)
    : assets_(std::move(assetsDirectory)), log_(std::move(log)) {
    fonts_["ui"] = FontDecl{"", UI_FONT_PIXELS, 1, Color{1, 1, 1, 1}};
}

// The GL names belong to the context that init ran on, so that context must still be current here.
GlRenderer::~GlRenderer() {
    if (!ready_) return;
    for (auto& [name, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [name, m] : models_) glDeleteBuffers(1, &m.vbo);
    for (auto& [key, a] : atlases_) glDeleteTextures(1, &a.texture);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &arrivingTexture_.id);
    glDeleteBuffers(1, &buffer2d_);
    glDeleteBuffers(1, &bufferParticles_);
    glDeleteProgram(program2d_);
    glDeleteProgram(program3d_);
}

// The key, not the line, decides what is a repeat, so a picture asked for in each frame reports
// its loss once. The key is recorded even when there is no log function.
void GlRenderer::logOnce(const std::string& key, const std::string& line) {
    if (logged_.insert(key).second && log_) log_(line);
}

// True only for a file that is not on disk while the arriving_ callback says it is coming. A file
// that exists is used without asking, and without a callback nothing counts as on its way.
bool GlRenderer::arrivingFile(const std::string& path) const {
    return arriving_ && !pathExists(path) && arriving_(path);
}

// Needs a current GL context. When the shaders do not build it logs why and leaves ready_ unset,
// which makes endFrame, preload and bakeFonts return without touching GL.
bool GlRenderer::init() {
    std::string error;
    program2d_ = link(VERTEX_2D, FRAGMENT_2D, {"aPos", "aUV", "aColour"}, error);
    if (program2d_) program3d_ = link(VERTEX_3D, FRAGMENT_3D, {"aPos", "aNormal", "aUV"}, error);
    if (!program2d_ || !program3d_) {
        if (log_) log_("The renderer's shaders did not build: " + error);
        return false;
    }
    glGenBuffers(1, &buffer2d_);
    glGenBuffers(1, &bufferParticles_);
    const unsigned char white[4] = {255, 255, 255, 255};
    whiteTexture_ = uploadTexture(white, 1, 1, false);
    // One clear texel keeps a picture that has not arrived invisible. The placeholder mark stops
    // loadedTextureSize from passing off its size as the picture's.
    const unsigned char clear[4] = {0, 0, 0, 0};
    arrivingTexture_.id = uploadTexture(clear, 1, 1, false);
    arrivingTexture_.placeholder = true;
    // glGetString gives null on an error; the extension is then taken as absent and sizes are
    // rounded to powers of two.
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    npotMipmaps_ = ext != nullptr && std::strstr(ext, "GL_OES_texture_npot") != nullptr;
    ready_ = true;
    return true;
}

// --- textures ------------------------------------------------------------------

unsigned GlRenderer::uploadTexture(const unsigned char* rgba, int w, int h, bool mipmap,
                                   bool flat) {
    std::vector<unsigned char> resized;
    // Without the npot extension (WebGL 1) repeat and mipmaps need powers of
    // two. A flat picture (drawn as a 2D quad, never tiled) keeps its own
    // size and clamps: resizing a full-screen picture costs a page a long stop.
    const bool keepSize = flat && !mipmap;
    // Sides are rounded up and capped at 2048: 300 by 200 becomes 512 by 256. Texture coordinates
    // run from 0 to 1 whatever the size, so callers need not know of the stretch.
    if (!npotMipmaps_ && !keepSize && (!isPowerOfTwo(w) || !isPowerOfTwo(h)) && (w > 1 || h > 1)) {
        int pw = std::min(nextPowerOfTwo(w), 2048), ph = std::min(nextPowerOfTwo(h), 2048);
        resized.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph) * 4);
        stbir_resize_uint8(rgba, w, h, 0, resized.data(), pw, ph, 0, 4);
        rgba = resized.data();
        w = pw;
        h = ph;
    }
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The filter is fixed at upload from bilinear_, which is why atlas switches that flag around
    // its own upload.
    const GLint filter = bilinear_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (mipmap) {
        glGenerateMipmap(GL_TEXTURE_2D);
        // Both choices sample a single mipmap level and do not blend between two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        bilinear_ ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    } else {
        // GL's default minifying filter expects mipmaps. A texture without them would count as
        // incomplete and sample as black unless this is set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
    // A picture that kept its size has to clamp: ES 2 without the npot extension treats a
    // repeating texture of another size as incomplete.
    const GLint wrap = keepSize ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
}

// A grey card with a coloured edge three pixels wide and the file's base name in white. Without a
// usable font the card stays unlabelled. Both sides are powers of two, so uploadTexture does not
// resize it and blur the letters.
GlRenderer::Texture GlRenderer::makePlaceholderTexture(const std::string& label) {
    constexpr int W = 256, H = 128;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(W * H * 4));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool edge = x < 3 || y < 3 || x >= W - 3 || y >= H - 3;
            unsigned char* p = &rgba[static_cast<std::size_t>((y * W + x) * 4)];
            p[0] = edge ? 230 : 96;
            p[1] = edge ? 90 : 100;
            p[2] = edge ? 200 : 112;
            p[3] = 255;
        }
    // The file's name, shrunk until it fits, so a missing picture says what it is.
    if (const auto* ttf = uiFont()) {
        const std::string text = baseName(label);
        // Bakes the font anew at 28, 26 and so on until the name fits in W - 12 pixels. At 8 it is
        // drawn whatever its width, and the bounds test in the loop drops what runs off the card.
        for (double px = 28; px >= 8; px -= 2) {
            auto font = FontAtlas::bake(*ttf, px);
            if (!font) break;
            const double width = font->measure(text);
            if (width > W - 12 && px > 8) continue;
            const double x0 = (W - width) / 2, base = H / 2.0 + font->ascent() / 2 - 2;
            font->layout(text, x0, base, [&](const GlyphQuad& q) {
                // Layout starts glyphs on whole pixels and their sizes are whole, so one atlas
                // texel matches one pixel of the card and plain copying is enough.
                for (int y = static_cast<int>(q.y0); y < static_cast<int>(q.y1); ++y)
                    for (int x = static_cast<int>(q.x0); x < static_cast<int>(q.x1); ++x) {
                        if (x < 0 || y < 0 || x >= W || y >= H) continue;
                        // The atlas side is a power of two, so layout's division by it is exact
                        // and multiplying back gives the very texel column. A result slightly
                        // below it would be cut down to the column before.
                        const int ax = static_cast<int>(q.u0 * font->atlasWidth()) +
                                       (x - static_cast<int>(q.x0));
                        const int ay = static_cast<int>(q.v0 * font->atlasHeight()) +
                                       (y - static_cast<int>(q.y0));
                        const unsigned cov =
                            font->alpha()[static_cast<std::size_t>(ay * font->atlasWidth() + ax)];
                        unsigned char* p = &rgba[static_cast<std::size_t>((y * W + x) * 4)];
                        // Lays white over the card by coverage: 96 under a coverage of 128 becomes
                        // (96 * 127 + 255 * 128) / 255 = 175. Alpha is left at 255, which keeps
                        // the card opaque.
                        for (int c = 0; c < 3; ++c)
                            p[c] =
                                static_cast<unsigned char>((p[c] * (255 - cov) + 255 * cov) / 255);
                    }
            });
            break;
        }
    }
    Texture t;
    t.id = uploadTexture(rgba.data(), W, H, false);
    t.placeholder = true;
    t.opaque = true;
    return t;
}

// Returns the cached texture or loads it now. The shared arrivingTexture_ comes back while the
// file is on its way, or, with `mayWait`, once the frame's budget is spent; it is not stored under
// the name, so a later call tries again. `flat` counts only in the call that loads: whoever asks
// first settles how the picture is sized and wrapped.
GlRenderer::Texture& GlRenderer::texture(const std::string& name, bool mayWait, bool flat) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    Texture t;
    const std::string path = assets_ + "/" + name;
    if (arrivingFile(path)) {
        ++awaitedUses_;
        return arrivingTexture_;
    }
    // The first load of a frame goes ahead whatever the budget says, so a slow machine still gets
    // a picture per frame and the screen fills in. Loads by callers that may not wait count
    // towards this too.
    if (mayWait && frameLoadBudget_ && loadsThisFrame_ > 0 && !frameLoadBudget_())
        return arrivingTexture_;
    ++loadsThisFrame_;
    std::optional<DecodedImage> image;
    if (std::optional<std::string> bytes = readWholeFile(path)) {
        std::string why;
        image =
            decodeImage(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), &why);
        if (!image)
            logOnce("texture " + name,
                    "Texture " + path + " is damaged (" + why + "); drawing a placeholder");
    } else {
        logOnce("texture " + name, "Texture " + path + " is missing; drawing a placeholder");
    }
    if (image) {
        const int w = image->width, h = image->height;
        const unsigned char* pixels = image->rgba.data();
        // Mipmaps asked for before the load are made here; buildMipmaps itself serves a texture
        // that is loaded already.
        t.id = uploadTexture(pixels, w, h, mipmapped_.count(name) > 0, flat);
        // The picture's own size is kept, even when uploadTexture stretched it, because
        // loadedTextureSize reports it for layout.
        t.width = w;
        t.height = h;
        // Software renderers pay dearly for blending full-screen art.
        t.opaque = true;
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        // Stops at the first texel that is not fully opaque. With `opaque` set, drawing can switch
        // blending off.
        for (std::size_t i = 0; i < n && t.opaque; ++i) t.opaque = pixels[i * 4 + 3] == 255;
    } else {
        t = makePlaceholderTexture(name);
    }
    // Placeholders are cached as well, so a missing or damaged file is not read and decoded again
    // on each use.
    return textures_[name] = t;
}

// Only records the name. preload loads it later, unless `onDemand` leaves it to its first use;
// declaring it again with false does not take that back.
void GlRenderer::declareTexture(const std::string& name, bool onDemand) {
    declaredTextures_.insert(name);
    if (onDemand) onDemand_.insert(name);
}

// May be called before or after the load: the name is remembered for a load to come, and a texture
// already there gets its levels now. Placeholders are left without.
void GlRenderer::buildMipmaps(const std::string& name) {
    mipmapped_.insert(name);
    auto it = textures_.find(name);
    if (ready_ && it != textures_.end() && !it->second.placeholder) {
        glBindTexture(GL_TEXTURE_2D, it->second.id);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        bilinear_ ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
}

// Gives none for a placeholder and, before init, for a file whose header cannot be read. After
// init such a file goes through texture(), which logs the reason and caches the placeholder,
// unless the file is still arriving.
std::optional<Size> GlRenderer::loadedTextureSize(const std::string& name) {
    // A picture not loaded yet is measured from its file's header: laying a
    // screen out does not decode every picture on it at once.
    auto loaded = textures_.find(name);
    if (!ready_ || loaded == textures_.end()) {
        if (std::optional<ImageSize> s = readImageSize(assets_ + "/" + name))
            return Size{static_cast<double>(s->width), static_cast<double>(s->height)};
        if (!ready_) return std::nullopt;
    }
    const Texture& t = loaded != textures_.end() ? loaded->second : texture(name);
    if (t.placeholder) return std::nullopt;
    return Size{static_cast<double>(t.width), static_cast<double>(t.height)};
}

// Works in steps: `more` is asked before each load, and false ends the call with false. The next
// call carries on where this one stopped, since loaded names are skipped. Files still arriving are
// passed over without asking `more`.
bool GlRenderer::preload(const std::function<bool()>& more) {
    if (!ready_) return loadDone();
    for (const std::string& name : declaredTextures_) {
        if (onDemand_.count(name) || textures_.count(name) || arrivingFile(assets_ + "/" + name))
            continue;
        if (more && !more()) return false;
        texture(name);
    }
    // Models still on their way stay pending for the next preload.
    for (auto it = pendingModels_.begin(); it != pendingModels_.end();) {
        if (arrivingFile(assets_ + "/" + *it)) {
            ++it;
            continue;
        }
        if (more && !more()) return false;
        model(*it);
        // A model leaves the pending list once it has been tried, even if it became a placeholder,
        // so a damaged file does not hold up loading for ever.
        it = pendingModels_.erase(it);
    }
    return loadDone();
}

// --- fonts ---------------------------------------------------------------------

const std::vector<unsigned char>* GlRenderer::fontFile(const std::string& file) {
    auto it = fontFiles_.find(file);
    if (it != fontFiles_.end()) return it->second.empty() ? nullptr : &it->second;
    // The entry is made before the read, so a file that cannot be read is remembered as empty
    // bytes and later calls answer null without trying again.
    std::vector<unsigned char>& bytes = fontFiles_[file];
    if (std::optional<std::string> text = readWholeFile(file))
        bytes.assign(text->begin(), text->end());
    return bytes.empty() ? nullptr : &bytes;
}

const std::vector<unsigned char>* GlRenderer::uiFont() {
    // Chosen once, at the first use. uiFont_ owns the bytes it returns, so the pointer stays the
    // same between calls, and atlas compares it to tell whether it is already using this font.
    if (!uiFont_) {
        const std::string pack = assets_ + "/" + UI_FONT_PACK_FILE;
        uiFont_ = chooseUiFont(pack, UI_FONT_FILE, [this](const std::string& file) {
            const std::vector<unsigned char>* bytes = fontFile(file);
            return bytes ? std::optional<std::vector<unsigned char>>(*bytes) : std::nullopt;
        });
        if (!uiFont_->problem.empty())
            logOnce("ui font",
                    "The pack's UI font " + pack + " is " + uiFont_->problem +
                        (uiFont_->bytes.empty() ? "; no other can be read"
                                                : "; text is drawn in " + uiFont_->file));
    }
    return uiFont_->bytes.empty() ? nullptr : &uiFont_->bytes;
}

// Replaces an earlier declaration of the tag, but an atlas already baked for the same tag and size
// is kept, so declare before the first use. Colours come in as 0 to 255 and are stored as 0 to 1.
void GlRenderer::declareFont(const std::string& tag, const std::string& file, double pixelSize,
                             double /*innerStroke*/, double outerStroke, double r, double g,
                             double b, double a) {
    fonts_[tag] = FontDecl{assets_ + "/" + file, pixelSize, outerStroke,
                           Color{r / 255.0, g / 255.0, b / 255.0, a / 255.0}};
}

// Gives the atlas for a tag at the present screen size, baking it on first use. An undeclared tag,
// a missing file and a damaged file each fall back to the ui font; null means that no font could
// be baked. beginFrame frees the atlases when the size changes, so the pointer must not be kept
// across frames.
GlRenderer::Atlas* GlRenderer::atlas(const std::string& tag) {
    auto decl = fonts_.find(tag);
    if (decl == fonts_.end()) {
        logOnce("font " + tag, "Font tag " + tag + " was never declared; using the ui font");
        decl = fonts_.find("ui");
    }
    const double scale = referenceScale(width_, height_);
    // A line declared 24 high on a screen at half scale would be 12 pixels, but with one pixel per
    // point the floor is 11 * 2384 / 2048 = 12.8, so 13 is baked.
    const int px = std::max(4, static_cast<int>(std::lround(textLinePixels(
                                   decl->second.pixelSize, scale, pixelsPerPoint_))));
    // Uses the name of the declaration found, not `tag`, so that all undeclared tags share the ui
    // atlas.
    const auto key = std::make_pair(decl->first, px);
    auto it = atlases_.find(key);
    if (it != atlases_.end()) return it->second.font ? &it->second : nullptr;
    // Stored before baking: a failure leaves an entry without a font, and later calls return null
    // from the lookup above and do not bake again.
    Atlas& a = atlases_[key];
    const bool own = decl->first == "ui";
    const std::vector<unsigned char>* ttf = own ? uiFont() : fontFile(decl->second.file);
    if (ttf == nullptr && !own) {
        logOnce("font file " + decl->second.file,
                "Font " + decl->second.file + " is missing; using the ui font");
        ttf = uiFont();
    }
    if (ttf != nullptr) a.font = FontAtlas::bake(*ttf, px);
    // Baking the ui font a second time from the same bytes would fail the same way, so this is
    // tried only when `ttf` was another font.
    if (!a.font && ttf != uiFont() && uiFont() != nullptr) {
        logOnce("font bad " + decl->second.file,
                "Font " + decl->second.file + " is damaged; using the ui font");
        a.font = FontAtlas::bake(*uiFont(), px);
    }
    if (!a.font) {
        logOnce("font none", "No font can be read (" + assets_ + "/" + UI_FONT_PACK_FILE + " nor " +
                                 UI_FONT_FILE + "); text is not drawn");
        return nullptr;
    }
    // Measuring needs only the font, so before init the texture alone is left out.
    if (ready_) {
        // Texels are white even where coverage is 0. Linear filtering then blends alpha only, and
        // letters get no dark fringe.
        std::vector<unsigned char> rgba(a.font->alpha().size() * 4);
        for (std::size_t i = 0; i < a.font->alpha().size(); ++i) {
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = a.font->alpha()[i];
        }
        const bool keep = bilinear_;
        bilinear_ = true;  // glyphs are placed on whole pixels; linear keeps edges soft
        a.texture = uploadTexture(rgba.data(), a.font->atlasWidth(), a.font->atlasHeight(), false);
        bilinear_ = keep;
    }
    return &a;
}

// Bakes ahead what the declared tags need at the present screen size, asking `more` before each
// one. False means it was stopped early; the next call skips what is done. The pixel size has to
// be worked out just as atlas does it, or finished atlases would not be found here.
bool GlRenderer::bakeFonts(const std::function<bool()>& more) {
    if (!ready_) return true;
    const double scale = referenceScale(width_, height_);
    for (const auto& [tag, decl] : fonts_) {
        const int px = std::max(
            4,
            static_cast<int>(std::lround(textLinePixels(decl.pixelSize, scale, pixelsPerPoint_))));
        if (atlases_.count(std::make_pair(tag, px))) continue;
        if (more && !more()) return false;
        atlas(tag);
    }
    return true;
}

// Measures at the baked size and multiplies by `scale` afterwards, so no atlas is baked for the
// scale. The outline is not counted, and without a usable font the size is 0 by 0.
Size GlRenderer::measureText(const std::string& fontTag, const std::string& text, double scale) {
    Atlas* a = atlas(fontTag);
    if (a == nullptr) return Size{0, 0};
    return Size{a->font->measure(text) * scale, a->font->lineHeight() * scale};
}

// Queues the text in the overlay, first eight dark copies around it when there is an outline, then
// the coloured one on top. With ascent 15, descent 5 and y = 100, the baseline is 100 - 10 + 15 =
// 105.
void GlRenderer::textQuads(Atlas& a, const std::string& text, double x, double y, bool centred,
                           Color colour, double outline) {
    const double left = centred ? x - a.font->measure(text) / 2 : x;
    // y is the middle of the line.
    const double baseline = y - a.font->lineHeight() / 2 + a.font->ascent();
    // Passes false for opaque because glyph edges are partly covered and need blending even in a
    // solid colour. All copies share one texture, so they join into one batch.
    auto emit = [&](double dx, double dy, Color c) {
        a.font->layout(text, left + dx, baseline + dy, [&](const GlyphQuad& q) {
            addQuad(overlay_, overlayBatches_, a.texture, false,
                    {q.x0, q.y0, q.x1, q.y0, q.x1, q.y1, q.x0, q.y1}, {q.u0, q.v0, q.u1, q.v1}, c);
        });
    };
    if (outline > 0) {
        // Whole pixels keep the copies evenly spaced around the letters, and the minimum of one
        // keeps the outline on small screens: 2 at scale 0.2 rounds to 0 and becomes 1.
        const double o = std::max(1.0, std::round(outline * referenceScale(width_, height_)));
        const Color dark{0, 0, 0, colour.a * 0.85};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) emit(dx * o, dy * o, dark);
    }
    emit(0, 0, colour);
}

// Colour and outline come from the tag's declaration, or from that of "ui" for an undeclared tag,
// in step with the fallback in atlas.
void GlRenderer::drawText(const std::string& fontTag, const std::string& text, double x, double y,
                          bool centred) {
    Atlas* a = atlas(fontTag);
    if (a == nullptr || text.empty()) return;
    auto decl = fonts_.find(fontTag);
    if (decl == fonts_.end()) decl = fonts_.find("ui");
    textQuads(*a, text, x, y, centred, decl->second.colour, decl->second.outerStroke);
}

// The given colour replaces the declared one, and the text is drawn without the declared outline.
void GlRenderer::drawTextColoured(const std::string& fontTag, const std::string& text, double x,
                                  double y, bool centred, Color colour) {
    Atlas* a = atlas(fontTag);
    if (a == nullptr || text.empty()) return;
    textQuads(*a, text, x, y, centred, colour, 0);
}

// --- 2D ------------------------------------------------------------------------

void GlRenderer::beginFrame(int widthPixels, int heightPixels, double pixelsPerPoint) {
    // Text is baked for the window's height: a resize drops the old atlases
    // rather than keeping one set per size the window passed through.
    if (std::max(1, heightPixels) != height_ || pixelsPerPoint != pixelsPerPoint_) {
        pixelsPerPoint_ = pixelsPerPoint;
        for (auto& [key, a] : atlases_)
            if (a.texture) glDeleteTextures(1, &a.texture);
        // Atlas pointers taken before this call dangle from here on. Their textures are deleted
        // above, because clearing the map frees no GL objects.
        atlases_.clear();
    }
    // At least 1, because the aspect ratio and the 2D vertex shader divide by these.
    width_ = std::max(1, widthPixels);
    height_ = std::max(1, heightPixels);
    loadsThisFrame_ = 0;
    background_.clear();
    backgroundBatches_.clear();
    overlay_.clear();
    overlayBatches_.clear();
    // Item handles are positions in this list, so those from the last frame are void: they would
    // name whatever is added at that position next. Lights and particle emitters are kept between
    // frames.
    items_.clear();
}

// Appends a quad as triangles 0-1-2 and 0-2-3. `c` holds x, y pairs for top left, top right,
// bottom right and bottom left; `uv` is left, top, right, bottom. The quad joins the last batch if
// texture and blending match, and otherwise opens a new one. Earlier batches are not searched,
// since overlapping quads must be drawn in the order they came.
void GlRenderer::addQuad(std::vector<Vertex2D>& vertices, std::vector<Batch>& batches, unsigned tex,
                         bool opaque, const std::array<float, 8>& c, const std::array<float, 4>& uv,
                         Color colour) {
    // Blending can be left out only when neither the texture nor the colour lets anything through.
    const bool blend = !opaque || colour.a < 1;
    if (batches.empty() || batches.back().texture != tex || batches.back().blend != blend)
        batches.push_back(Batch{tex, blend, static_cast<int>(vertices.size()), 0});
    const std::uint8_t r = channel(colour.r), g = channel(colour.g), b = channel(colour.b),
                       a = channel(colour.a);
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order)
        vertices.push_back(Vertex2D{c[static_cast<std::size_t>(i * 2)],
                                    c[static_cast<std::size_t>(i * 2 + 1)], us[i], vs[i], r, g, b,
                                    a});
    batches.back().count += 6;
}

void GlRenderer::drawQuad(const std::string& textureName, double cx, double cy, double width,
                          double height, double rotationRadians, double opacity, double uvLeft,
                          double uvTop, double uvRight, double uvBottom) {
    const Texture* t = ready_ ? &texture(textureName, true, true) : nullptr;
    const unsigned tex = t ? t->id : 0;
    const double c = std::cos(rotationRadians), s = std::sin(rotationRadians);
    const double hx[4] = {-width / 2, width / 2, width / 2, -width / 2};
    const double hy[4] = {-height / 2, -height / 2, height / 2, height / 2};
    std::array<float, 8> corners;
    // Positive angles turn clockwise on the screen (y grows downwards).
    for (int i = 0; i < 4; ++i) {
        // With width 4, height 2, centre (0, 0) and a quarter turn, the top left corner (-2, -1)
        // moves to (1, -2), which is the top right.
        corners[static_cast<std::size_t>(i * 2)] = static_cast<float>(cx + hx[i] * c - hy[i] * s);
        corners[static_cast<std::size_t>(i * 2 + 1)] =
            static_cast<float>(cy + hx[i] * s + hy[i] * c);
    }
    addQuad(overlay_, overlayBatches_, tex, t && t->opaque, corners,
            {static_cast<float>(uvLeft), static_cast<float>(uvTop), static_cast<float>(uvRight),
             static_cast<float>(uvBottom)},
            Color{1, 1, 1, opacity});
}

// Goes into a list of its own that is drawn before the 3D items. Unlike drawQuad it does not let
// the load wait, so a backdrop is read at once even when the frame's budget is spent.
void GlRenderer::drawBackgroundQuad(const std::string& textureName, double cx, double cy,
                                    double width, double height) {
    const Texture* tx = ready_ ? &texture(textureName, false, true) : nullptr;
    const unsigned tex = tx ? tx->id : 0;
    const float l = static_cast<float>(cx - width / 2), r = static_cast<float>(cx + width / 2);
    const float t = static_cast<float>(cy - height / 2), b = static_cast<float>(cy + height / 2);
    addQuad(background_, backgroundBatches_, tex, tx && tx->opaque, {l, t, r, t, r, b, l, b},
            {0, 0, 1, 1}, Color{1, 1, 1, 1});
}

// Uses the white texture and calls it opaque, so blending is needed only when the colour's alpha
// is below 1. Neighbouring rectangles of the same kind share a batch.
void GlRenderer::drawRect(double left, double top, double width, double height, Color colour) {
    const float l = static_cast<float>(left), r = static_cast<float>(left + width);
    const float t = static_cast<float>(top), b = static_cast<float>(top + height);
    addQuad(overlay_, overlayBatches_, whiteTexture_, true, {l, t, r, t, r, b, l, b}, {0, 0, 1, 1},
            colour);
}

// Uploads all vertices once, then issues one draw call per batch. endFrame runs it twice a frame
// on the same buffer; glBufferData gives the buffer new contents, and draws already issued keep
// the old ones.
void GlRenderer::drawBatches(const std::vector<Vertex2D>& vertices,
                             const std::vector<Batch>& batches) {
    if (vertices.empty()) return;
    glUseProgram(program2d_);
    glUniform2f(glGetUniformLocation(program2d_, "uScreen"), static_cast<float>(width_),
                static_cast<float>(height_));
    glUniform1i(glGetUniformLocation(program2d_, "uTexture"), 0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer2d_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex2D)),
                 vertices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, u)));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                          reinterpret_cast<const void*>(offsetof(Vertex2D, r)));
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches) {
        if (b.blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        // Texture 0 stands for none; the white texel then lets the vertex colour show as it is.
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture_);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glDisableVertexAttribArray(2);
    glEnable(GL_BLEND);
}

// --- 3D ------------------------------------------------------------------------

GlRenderer::Model& GlRenderer::model(const std::string& name) {
    auto it = models_.find(name);
    if (it != models_.end()) return it->second;
    Model m;
    const std::string path = assets_ + "/" + name;
    if (arrivingFile(path)) {
        // arrivingModel_ is not stored under the name, so the file is looked for again at the next
        // use. drawItems recognises it by its address and skips the item.
        ++awaitedUses_;
        return arrivingModel_;
    }
    std::string error;
    std::optional<ObjModel> parsed;
    if (std::optional<std::string> text = readWholeFile(path)) {
        parsed = parseObj(*text, &error);
        if (!parsed)
            logOnce("model " + name,
                    "Model " + path + " is damaged (" + error + "); drawing a placeholder");
    } else {
        logOnce("model " + name, "Model " + path + " is missing; drawing a placeholder");
    }
    if (!parsed) {
        // The result is used below without a test, so PLACEHOLDER_OBJ must stay something parseObj
        // accepts.
        parsed = parseObj(PLACEHOLDER_OBJ, nullptr);
        m.placeholder = true;
        // Every piece the game asks for draws the labelled box.
        textures_.emplace("#model " + name, makePlaceholderTexture(name));
    }
    // The parsed model is kept beside its vertex buffer: drawing needs its pieces and nodes, and
    // createPointLightsAtNodes needs the node centres.
    m.cpu = std::move(*parsed);
    if (ready_) {
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m.cpu.vertices.size() * sizeof(ObjVertex)),
                     m.cpu.vertices.data(), GL_STATIC_DRAW);
    }
    return models_[name] = std::move(m);
}

// Only queues the item; the model's file is not touched until drawing. Matrices apply from right
// to left, so the model is scaled, then turned, then moved into place. The handle returned is the
// item's index and holds until the next beginFrame. With `whole` false, only pieces whose node is
// named `subModel` are drawn.
RenderItem GlRenderer::addItem(const std::string& modelName, const std::string& subModel,
                               const std::string& textureName, Vec3 position, double scale,
                               Vec3 rotationDegrees, bool whole) {
    Item item;
    item.model = modelName;
    item.subModel = subModel;
    item.texture = textureName;
    item.whole = whole;
    item.scale = static_cast<float>(scale);
    item.transform = translation({static_cast<float>(position.x), static_cast<float>(position.y),
                                  static_cast<float>(position.z)}) *
                     rotationXYZ(rotationDegrees.x, rotationDegrees.y, rotationDegrees.z) *
                     scaling(static_cast<float>(scale));
    items_.push_back(std::move(item));
    return static_cast<RenderItem>(items_.size()) - 1;
}

// Null for a handle outside this frame's list; the item setters below then do nothing.
GlRenderer::Item* GlRenderer::findItem(RenderItem item) {
    if (item < 0 || item >= static_cast<RenderItem>(items_.size())) return nullptr;
    return &items_[static_cast<std::size_t>(item)];
}

// Takes window pixels measured from the top left. The item gets this rectangle as its viewport and
// scissor, with an aspect ratio to match, so it is fitted into the rectangle and not merely
// cropped.
void GlRenderer::confineToViewport(RenderItem item, double left, double top, double width,
                                   double height) {
    if (Item* i = findItem(item)) i->confinedTo = std::array<double, 4>{left, top, width, height};
}
void GlRenderer::setItemFog(RenderItem item, bool enabled) {
    if (Item* i = findItem(item)) i->fog = enabled;
}
void GlRenderer::setItemPointLights(RenderItem item, bool enabled) {
    if (Item* i = findItem(item)) i->pointLights = enabled;
}
void GlRenderer::setItemDirectionalLight(RenderItem item, bool enabled) {
    if (Item* i = findItem(item)) i->directionalLight = enabled;
}
void GlRenderer::setItemNodeCulling(RenderItem item, bool enabled) {
    if (Item* i = findItem(item)) i->nodeCulling = enabled;
}

// drawItems treats anything below 1 as see-through and draws it twice, so a fully solid item
// should be given exactly 1 or more.
void GlRenderer::setItemOpacity(RenderItem item, double opacity) {
    if (Item* i = findItem(item)) i->opacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
}

void GlRenderer::setCamera(Vec3 position, double angleDown, double angleAround) {
    cameraPosition_ = position;
    angleDown_ = angleDown;
    angleAround_ = angleAround;
}

// Values that would make perspective divide by zero, such as equal planes or a field of view of 0,
// are ignored as a whole, and the last good set stays in use.
void GlRenderer::setProjection(double nearPlane, double farPlane, double fovDegrees) {
    if (nearPlane > 0 && farPlane > nearPlane && fovDegrees > 0 && fovDegrees < 180) {
        near_ = nearPlane;
        far_ = farPlane;
        fov_ = fovDegrees;
    }
}

// The direction points towards the light, because the shader takes its dot product with the
// normal. It need not have unit length: drawItems normalises it, and a zero vector ends up as
// straight up.
void GlRenderer::setGlobalLight(Vec3 direction, Color ambient, Color diffuse, Color /*specular*/) {
    lightDirection_ = direction;
    ambient_ = ambient;
    diffuse_ = diffuse;
}

// Makes one light for each centre found, stored in the model's own coordinates so that drawItems
// can move it along with the model. This loads the model if it is not loaded yet. The lights
// outlive the frame.
std::vector<PointLightId> GlRenderer::createPointLightsAtNodes(const std::string& modelName,
                                                               const std::string& nodeName) {
    std::vector<PointLightId> ids;
    const Model& m = model(modelName);
    for (V3f centre : m.cpu.nodeCentres(nodeName)) {
        PointLight light;
        light.model = modelName;
        light.local = centre;
        pointLights_[nextLight_] = light;
        ids.push_back(nextLight_++);
    }
    return ids;
}

// An unknown id is ignored. The three factors set how light fades with distance d: with 1, 0.1 and
// 0.01 at d = 10 the shader gives 1 / (1 + 1 + 1), a third of the colour.
void GlRenderer::setPointLight(PointLightId id, Color ambient, Color diffuse, Color,
                               double constant, double linear, double quadratic) {
    auto it = pointLights_.find(id);
    if (it == pointLights_.end()) return;
    it->second.ambient = ambient;
    it->second.diffuse = diffuse;
    it->second.constant = constant;
    it->second.linear = linear;
    it->second.quadratic = quadratic;
}

// Expects endFrame to have cleared the depth buffer. It places the lights, sets what all items
// share, draws solid items, then see-through ones, and ends with the particles, which need the
// depth that the items wrote. On return the depth test is off, blending is on and the viewport
// covers the window again.
void GlRenderer::drawItems() {
    const CameraBasis basis = cameraBasis(angleDown_, angleAround_);
    const V3f eye{static_cast<float>(cameraPosition_.x), static_cast<float>(cameraPosition_.y),
                  static_cast<float>(cameraPosition_.z)};
    const Mat4 view = viewMatrix(eye, basis);

    // Lights sit on their model as it is drawn this frame (the first item
    // drawing that model places them).
    struct PlacedLight {
        V3f position, colour, atten;
    };
    std::vector<PlacedLight> lights;
    for (const auto& [id, l] : pointLights_) {
        // Stays the identity when no item draws the light's model this frame; the light then sits
        // at its model coordinates taken as world ones.
        Mat4 where;
        for (const Item& item : items_)
            if (item.model == l.model) {
                where = item.transform;
                break;
            }
        // The constant factor is kept above zero so that a light at distance 0 does not divide by
        // zero in the shader.
        lights.push_back({transformPoint(where, l.local),
                          {static_cast<float>(l.diffuse.r), static_cast<float>(l.diffuse.g),
                           static_cast<float>(l.diffuse.b)},
                          {static_cast<float>(std::max(l.constant, 1e-3)),
                           static_cast<float>(l.linear), static_cast<float>(l.quadratic)}});
    }

    glUseProgram(program3d_);
    auto loc = [&](const char* name) { return glGetUniformLocation(program3d_, name); };
    glUniform1i(loc("uTexture"), 0);
    glUniform3f(loc("uEye"), eye.x, eye.y, eye.z);
    const V3f l =
        normalized({static_cast<float>(lightDirection_.x), static_cast<float>(lightDirection_.y),
                    static_cast<float>(lightDirection_.z)});
    glUniform3f(loc("uLightDir"), l.x, l.y, l.z);
    glUniform3f(loc("uAmbient"), static_cast<float>(ambient_.r), static_cast<float>(ambient_.g),
                static_cast<float>(ambient_.b));
    glUniform3f(loc("uDiffuse"), static_cast<float>(diffuse_.r), static_cast<float>(diffuse_.g),
                static_cast<float>(diffuse_.b));
    glUniform3f(loc("uFogColour"), FOG_COLOUR[0], FOG_COLOUR[1], FOG_COLOUR[2]);
    glUniform2f(loc("uFogRange"), FOG_START, FOG_END);
    glUniform1f(loc("uAlpha"), 1.0f);
    glUniform1f(loc("uParticle"), 0.0f);
    // Looked up once here because these are set again for every item drawn.
    const GLint uModel = loc("uModel"), uNormal = loc("uNormalMatrix"),
                uVP = loc("uViewProjection");
    const GLint uLit = loc("uLit"), uFog = loc("uFog"), uCount = loc("uPointCount");
    const GLint uPos = loc("uPointPos"), uCol = loc("uPointColour"), uAtt = loc("uPointAtten");

    glEnable(GL_DEPTH_TEST);
    // Has to let equal depths pass: the colour pass of a see-through item lies exactly at the
    // depth its first pass wrote, and GL_LESS would reject all of it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // generated and artist meshes do not agree on winding
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glActiveTexture(GL_TEXTURE0);

    // Draws one item under whatever colour mask, depth mask and uAlpha the loops below have set.
    // Viewport, scissor and blending are set for each item, so nothing carries over from the item
    // before.
    auto draw = [&](const Item& item) {
        Model& m = model(item.model);
        if (&m == &arrivingModel_) return;
        int vx = 0, vy = 0, vw = width_, vh = height_;
        if (item.confinedTo) {
            const auto& r = *item.confinedTo;
            vx = static_cast<int>(std::lround(r[0]));
            vw = static_cast<int>(std::lround(r[2]));
            vh = static_cast<int>(std::lround(r[3]));
            // GL counts from the bottom: in a window 600 high, top 50 and height 200 give 600 - 50
            // - 200 = 350.
            vy = height_ - static_cast<int>(std::lround(r[1])) - vh;
            if (vw <= 0 || vh <= 0) return;
            glEnable(GL_SCISSOR_TEST);
            glScissor(vx, vy, vw, vh);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glViewport(vx, vy, vw, vh);
        const double aspect = static_cast<double>(vw) / vh;
        // The field of view is vertical and the aspect is that of the item's own rectangle, so a
        // confined model is not stretched.
        const Mat4 projection = perspective(fov_, aspect, near_, far_);
        const Mat4 vp = projection * view;
        glUniformMatrix4fv(uVP, 1, GL_FALSE, vp.m.data());
        Mat4 modelMatrix = item.transform;
        if (m.placeholder) modelMatrix = modelMatrix * scaling(PLACEHOLDER_MODEL_SIZE / 2);
        glUniformMatrix4fv(uModel, 1, GL_FALSE, modelMatrix.m.data());
        float normal[9];
        // Copies the upper left 3 by 3 part column by column. addItem scales evenly along all
        // axes, so normals keep their direction without an inverse transpose, and the shader
        // restores their length.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) normal[c * 3 + r] = modelMatrix.at(r, c);
        glUniformMatrix3fv(uNormal, 1, GL_FALSE, normal);
        // An item without the directional light is not dark: the shader starts it from full
        // brightness, so its texture shows as it is, with point lights added.
        glUniform1f(uLit, globalLightEnabled_ && item.directionalLight ? 1.0f : 0.0f);
        glUniform1f(uFog, item.fog ? 1.0f : 0.0f);

        // The nearest lights to this item.
        int count = 0;
        if (item.pointLights && !lights.empty()) {
            const V3f at = transformPoint(item.transform, {0, 0, 0});
            std::vector<const PlacedLight*> order;
            for (const PlacedLight& pl : lights) order.push_back(&pl);
            // Distance is taken to the item's origin, not to its pieces. Beyond eight lights the
            // farther ones are left out for this item.
            std::sort(order.begin(), order.end(), [&](const PlacedLight* a, const PlacedLight* b) {
                return length(a->position - at) < length(b->position - at);
            });
            float pos[MAX_POINT_LIGHTS * 3], col[MAX_POINT_LIGHTS * 3], att[MAX_POINT_LIGHTS * 3];
            for (const PlacedLight* pl : order) {
                if (count == MAX_POINT_LIGHTS) break;
                std::memcpy(pos + count * 3, &pl->position, sizeof(float) * 3);
                std::memcpy(col + count * 3, &pl->colour, sizeof(float) * 3);
                std::memcpy(att + count * 3, &pl->atten, sizeof(float) * 3);
                ++count;
            }
            glUniform3fv(uPos, count, pos);
            glUniform3fv(uCol, count, col);
            glUniform3fv(uAtt, count, att);
        }
        // Sent even when it is 0, or the item would be lit by the lights of the one drawn before
        // it.
        glUniform1i(uCount, count);

        // Attribute pointers remember the buffer bound when they are set, so they must be set
        // again after each change of model.
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ObjVertex), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ObjVertex),
                              reinterpret_cast<const void*>(offsetof(ObjVertex, nx)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ObjVertex),
                              reinterpret_cast<const void*>(offsetof(ObjVertex, u)));
        const Mat4 mvp = vp * modelMatrix;
        const float scale = item.scale * (m.placeholder ? PLACEHOLDER_MODEL_SIZE / 2 : 1.0f);
        // This only logs. The loop below skips every piece with another node's name, so nothing is
        // drawn for the item.
        if (!item.whole && !m.placeholder && !m.cpu.hasNode(item.subModel))
            logOnce("piece " + item.model + "|" + item.subModel,
                    "Model " + item.model + " has no piece named " + item.subModel);
        for (const ObjPiece& piece : m.cpu.pieces) {
            const ObjNode& node = m.cpu.nodes[static_cast<std::size_t>(piece.node)];
            if (!item.whole && !m.placeholder && node.name != item.subModel) continue;
            if (item.nodeCulling) {
                // Whole-sphere test against the clip volume, generous at the edges.
                const V3f c = node.centre;
                const float cx =
                    mvp.at(0, 0) * c.x + mvp.at(0, 1) * c.y + mvp.at(0, 2) * c.z + mvp.at(0, 3);
                const float cy =
                    mvp.at(1, 0) * c.x + mvp.at(1, 1) * c.y + mvp.at(1, 2) * c.z + mvp.at(1, 3);
                const float cw =
                    mvp.at(3, 0) * c.x + mvp.at(3, 1) * c.y + mvp.at(3, 2) * c.z + mvp.at(3, 3);
                // cx and cy carry the projection's stretch, which for y is 1.73 at a 60 degree
                // field of view, while the radius does not; the factor 2.5 leaves room for it.
                const float r = node.radius * scale * 2.5f;
                // cw is the distance ahead of the camera. A sphere wholly nearer than the near
                // plane is skipped, and so is one wholly beyond a side. The far plane is left to
                // GL's clipping.
                if (cw + r < static_cast<float>(near_) || std::fabs(cx) > cw + r ||
                    std::fabs(cy) > cw + r)
                    continue;
            }
            // The placeholder's labelled card comes first, then the texture given with the item,
            // then the piece's material; with none of them the white texture is used.
            const Texture* tex = nullptr;
            if (m.placeholder)
                tex = &textures_["#model " + item.model];
            else if (!item.texture.empty())
                tex = &texture(item.texture);
            else if (!piece.material.empty())
                tex = &texture(piece.material);
            // Blending costs a framebuffer read per pixel on software renderers.
            if ((tex == nullptr || tex->opaque) && item.opacity >= 1)
                glDisable(GL_BLEND);
            else
                glEnable(GL_BLEND);
            glBindTexture(GL_TEXTURE_2D, tex != nullptr ? tex->id : whiteTexture_);
            glDrawArrays(GL_TRIANGLES, piece.first, piece.count);
        }
    };
    // Solid items first; see-through ones over them, each in two passes: its
    // depth alone, then its colour where it is nearest, so a ghost shows its
    // own front and not its insides.
    for (const Item& item : items_)
        if (item.opacity >= 1) draw(item);
    // See-through items are drawn in the order they were added, not by distance.
    for (const Item& item : items_) {
        if (item.opacity >= 1) continue;
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        draw(item);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The first pass has already written this item's depth, so the colour pass only tests
        // against it.
        glDepthMask(GL_FALSE);
        glUniform1f(loc("uAlpha"), item.opacity);
        draw(item);
        // Particles use the same program and expect 1 here.
        glUniform1f(loc("uAlpha"), 1.0f);
        glDepthMask(GL_TRUE);
    }
    // The last item may have left its own rectangle set; the particles need the whole window.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glViewport(0, 0, width_, height_);

    const Mat4 vp = perspective(fov_, static_cast<double>(width_) / height_, near_, far_) * view;
    drawParticles(vp, basis);
    glDisable(GL_DEPTH_TEST);
}

// Builds a square facing the camera for each particle and draws them with one call per emitter. It
// must run at the end of drawItems, because it relies on the 3D program, the depth test, blending
// and the three vertex arrays being on already.
void GlRenderer::drawParticles(const Mat4& viewProjection, const CameraBasis& basis) {
    struct PV {
        float x, y, z, nx, ny, nz, u, v;
    };
    std::vector<PV> vertices;
    std::vector<std::pair<unsigned, std::pair<int, int>>> runs;
    for (const auto& [id, e] : particles_.emitters()) {
        const std::vector<Particle>& particles = particles_.particlesOf(id);
        if (particles.empty()) continue;
        const int first = static_cast<int>(vertices.size());
        // A particle doubles in size over its life: at scale 2 it starts 1.5 * 2 = 3 units wide
        // and is 6 wide when its age reaches its lifetime. The lifetime has a small minimum so
        // that 0 does not divide.
        for (const Particle& p : particles) {
            // Smoke and dirt spread as they age.
            const float size = PARTICLE_SIZE * static_cast<float>(p.scale) *
                               (1.0f + static_cast<float>(p.age / std::max(p.lifetime, 1e-3)));
            const V3f c{static_cast<float>(p.position.x), static_cast<float>(p.position.y),
                        static_cast<float>(p.position.z)};
            const V3f r = basis.right * (size / 2), u = basis.up * (size / 2);
            const V3f corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
            // v grows downwards in the picture, so the two lower corners take 1.
            const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            double a = std::clamp(p.alpha, 0.0, 1.0);
            if (e.settings.thinTowardCamera)
                a *= thinnedTowardCamera(p.position, e.settings.position,
                                         Vec3{basis.forward.x, basis.forward.y, basis.forward.z});
            const float alpha = static_cast<float>(a);
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i : order)
                vertices.push_back(
                    {corners[i].x, corners[i].y, corners[i].z, alpha, 0, 0, uvs[i][0], uvs[i][1]});
        }
        // Each run keeps its start and length in the shared vertex list. A texture still arriving
        // gives the clear one's id, and the particles stay invisible.
        runs.push_back(
            {texture(e.settings.texture).id, {first, static_cast<int>(vertices.size()) - first}});
    }
    if (vertices.empty()) return;
    // The 3D program, unlit, one draw per emitter.
    auto loc = [&](const char* name) { return glGetUniformLocation(program3d_, name); };
    glUniformMatrix4fv(loc("uViewProjection"), 1, GL_FALSE, viewProjection.m.data());
    const Mat4 identity;
    glUniformMatrix4fv(loc("uModel"), 1, GL_FALSE, identity.m.data());
    glUniform1f(loc("uLit"), 0);
    glUniform1i(loc("uPointCount"), 0);
    glUniform1f(loc("uFog"), 0);
    // Particles are hidden by items in front of them but write no depth themselves, so overlapping
    // ones blend without having to be sorted.
    glDepthMask(GL_FALSE);
    glBindBuffer(GL_ARRAY_BUFFER, bufferParticles_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PV)),
                 vertices.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PV), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(PV),
                          reinterpret_cast<const void*>(offsetof(PV, nx)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(PV),
                          reinterpret_cast<const void*>(offsetof(PV, u)));
    // Makes the shader read alpha from the normal's x, which is where the vertices above put it.
    glUniform1f(loc("uParticle"), 1.0f);
    for (const auto& run : runs) {
        glBindTexture(GL_TEXTURE_2D, run.first);
        glDrawArrays(GL_TRIANGLES, run.second.first, run.second.second);
    }
    glUniform1f(loc("uParticle"), 0.0f);
    glDepthMask(GL_TRUE);
}

// Draws all that was queued since beginFrame; without a successful init it does nothing. The
// background and the overlay are drawn without the depth test, so the order of these calls alone
// puts them behind and in front of the 3D items.
void GlRenderer::endFrame() {
    if (!ready_) return;
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], 1);
    // glClear obeys the scissor test and the depth mask. With either left over from earlier
    // drawing, part of the window or the old depth would survive into this frame.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    drawBatches(background_, backgroundBatches_);
    // Emitters alone are reason enough to go in, since drawItems sets up the 3D program that
    // drawParticles uses.
    if (!items_.empty() || !particles_.emitters().empty()) drawItems();
    glDisable(GL_DEPTH_TEST);
    drawBatches(overlay_, overlayBatches_);
}

// Gives RGBA bytes with the top row first, or all zeros before init. Call it after endFrame and
// before the buffers are swapped, as a swap may leave the old contents undefined.
std::vector<std::uint8_t> GlRenderer::readPixels() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) *
                                     static_cast<std::size_t>(height_) * 4);
    if (!ready_) return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom up.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> line(row);
    // Swaps rows from the outside in. With 5 rows, 0 changes places with 4 and 1 with 3, and the
    // middle row stays.
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height_ - 1 - y) * row;
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
    return pixels;
}

}  // namespace tg
