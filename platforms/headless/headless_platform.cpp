/*
 * Stands in for a real device by keeping requests in memory: draws, sounds, lights and host
 * commands become plain records that a caller can inspect. A frame runs from beginFrame, which
 * empties the draw lists, through the game's draw calls to endFrame; lights, sounds and the camera
 * outlive it. Drawing and playing hand out counter-based handles, and later calls use these to
 * find and change the record. Notable actions also pass through record, which builds one ordered
 * list of event lines. Storage is the exception, as it works on real files unless a failure has
 * been set.
 */
#include "headless/headless_platform.h"

#include <algorithm>
#include <chrono>

#include "common/file_store.h"
#include "common/reference_scale.h"
#include "common/text_size.h"

namespace tg {

namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. For "é",
// stored as C3 A9, C3 counts and A9 does not, giving 1.
std::size_t codePoints(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// A path without a slash comes back whole, and one ending in a slash gives an empty string.
std::string baseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(std::string storage, std::string oldStorage, std::string assets)
    : FileStorage(std::move(storage), std::move(oldStorage)), assets_(std::move(assets)) {
    // The parameter has been moved from by now, so the directory must be read back through the
    // base class.
    if (!storageDirectory().empty()) makeDirectories(storageDirectory());
    // This object fills each role itself except the third, which the emitter table member takes.
    setParts({this, this, &emitters_, this, this, this, this, this});
}

// --- driving ------------------------------------------------------------------

void HeadlessPlatform::setViewport(int width, int height) {
    width_ = width;
    height_ = height;
}

// Does nothing until setClock has given a fixed time, so the real clock is not shifted.
void HeadlessPlatform::advanceClock(double seconds) {
    if (clock_) *clock_ += seconds;
}

// The item counter is not reset here. A handle kept from an earlier frame therefore matches no new
// model, and setting a property through it has no effect.
void HeadlessPlatform::beginFrame() {
    quads_.clear();
    texts_.clear();
    models_.clear();
}

void HeadlessPlatform::endFrame() {
    spendFrameKeys();
}

void HeadlessPlatform::pointerDown(int pointer, double x, double y) {
    // The state is stored before the controls are told, so code reading the pointer during their
    // handling sees the new position.
    pointerAt(pointer) = PointerState{true, x, y};
    controls_.pointerDown(pointer, x, y);
}

void HeadlessPlatform::pointerMove(int pointer, double x, double y) {
    // Only the position changes: a move keeps the pointer up or down as it was.
    PointerState& state = pointerAt(pointer);
    state.x = x;
    state.y = y;
    controls_.pointerMove(pointer, x, y);
}

void HeadlessPlatform::pointerUp(int pointer, double x, double y) {
    pointerAt(pointer) = PointerState{false, x, y};
    controls_.pointerUp(pointer, x, y);
}

void HeadlessPlatform::setHostReply(const std::string& command, const std::string& reply) {
    hostReplies_[command] = reply;
}

void HeadlessPlatform::setNodeCount(const std::string& model, const std::string& nodeName,
                                    int count) {
    // Keyed by model and node name together; a count of zero or less makes
    // createPointLightsAtNodes return no lights.
    nodeCounts_[{model, nodeName}] = count;
}

void HeadlessPlatform::note(const std::string& line) {
    record(line);
}

void HeadlessPlatform::record(const std::string& line) {
    events_.push_back(line);
    // The line is already in the list when the sink runs. The test matters because calling an
    // empty std::function throws.
    if (sink_) sink_(line);
}

// --- inspection ---------------------------------------------------------------

const HeadlessPlatform::DrawnQuad* HeadlessPlatform::findQuad(const std::string& texture) const {
    for (const auto& quad : quads_) {
        if (quad.texture == texture) return &quad;
    }
    return nullptr;
}

const HeadlessPlatform::DrawnText* HeadlessPlatform::findText(const std::string& text) const {
    for (const auto& drawn : texts_) {
        if (drawn.text == text) return &drawn;
    }
    return nullptr;
}

// Returns copies in handle order, which is the order the sounds were started.
std::vector<HeadlessPlatform::Sound> HeadlessPlatform::playingSounds() const {
    std::vector<Sound> playing;
    for (const auto& [handle, sound] : sounds_) {
        if (sound.playing) playing.push_back(sound);
    }
    return playing;
}

// --- frame host ---------------------------------------------------------------

void HeadlessPlatform::requestReset() {
    // The flag stays up until clearRequests, so a caller can poll it after the frame.
    resetRequested_ = true;
    record("reset");
}

void HeadlessPlatform::requestQuit() {
    quitRequested_ = true;
    record("quit");
}

// --- 2D -----------------------------------------------------------------------

void HeadlessPlatform::drawQuad(const std::string& texture, double cx, double cy, double width,
                                double height, double rotationRadians, double opacity,
                                double uvLeft, double uvTop, double uvRight, double uvBottom) {
    quads_.push_back(DrawnQuad{texture, cx, cy, width, height, rotationRadians, opacity, uvLeft,
                               uvTop, uvRight, uvBottom, false});
}

void HeadlessPlatform::drawBackgroundQuad(const std::string& texture, double cx, double cy,
                                          double width, double height) {
    quads_.push_back(DrawnQuad{texture, cx, cy, width, height, 0, 1, 0, 0, 1, 1, true});
}

void HeadlessPlatform::drawText(const std::string& fontTag, const std::string& text, double x,
                                double y, bool centred) {
    // The line height is worked out now, so a later change of viewport or font does not alter what
    // was recorded.
    texts_.push_back(DrawnText{fontTag, text, x, y, centred, textLine(fontTag)});
}

double HeadlessPlatform::textLine(const std::string& fontTag) const {
    double pixels = DEFAULT_FONT_PIXELS;
    auto font = fonts_.find(fontTag);
    // An undeclared font, or one whose size is not positive, keeps the default of 24.
    if (font != fonts_.end() && font->second.pixelSize > 0) pixels = font->second.pixelSize;
    return textLinePixels(pixels, std::max(0.0, referenceScale(width_, height_)), pixelsPerPoint_);
}

Size HeadlessPlatform::measureText(const std::string& fontTag, const std::string& text,
                                   double scale) {
    // With a line of 24 pixels and scale 1, four characters measure 4 * 0.5 * 24 = 48 wide and 24
    // high. The height is that of one line whatever the text holds.
    const double pixels = textLine(fontTag);
    return Size{static_cast<double>(codePoints(text)) * CHARACTER_WIDTH * pixels * scale,
                pixels * scale};
}

// --- 3D -----------------------------------------------------------------------

RenderItem HeadlessPlatform::drawModel(const std::string& model, const std::string& subModel,
                                       const std::string& texture, Vec3 position, double scale,
                                       Vec3 rotationDegrees) {
    DrawnModel drawn;
    drawn.item = nextItem_++;
    drawn.model = model;
    drawn.subModel = subModel;
    drawn.texture = texture;
    drawn.position = position;
    drawn.scale = scale;
    drawn.rotationDegrees = rotationDegrees;
    models_.push_back(drawn);
    return drawn.item;
}

RenderItem HeadlessPlatform::drawWholeModel(const std::string& model, const std::string& texture,
                                            Vec3 position, double scale, Vec3 rotationDegrees) {
    RenderItem item = drawModel(model, "", texture, position, scale, rotationDegrees);
    // drawModel has just appended its record, so the last element is this item's.
    models_.back().whole = true;
    return item;
}

// Searches this frame's models only and returns null for an unknown item, which the setters below
// ignore. The pointer is good until the next model is drawn.
HeadlessPlatform::DrawnModel* HeadlessPlatform::findModel(RenderItem item) {
    for (auto& model : models_) {
        if (model.item == item) return &model;
    }
    return nullptr;
}

void HeadlessPlatform::confineToViewport(RenderItem item, double left, double top, double width,
                                         double height) {
    if (DrawnModel* model = findModel(item)) model->confinedTo = {left, top, width, height};
}

void HeadlessPlatform::setItemOpacity(RenderItem item, double opacity) {
    if (DrawnModel* model = findModel(item)) model->opacity = opacity;
}

void HeadlessPlatform::setItemFog(RenderItem item, bool enabled) {
    // Fog, light and culling settings are optionals, so a reader can tell "set to false" from "not
    // set".
    if (DrawnModel* model = findModel(item)) model->fog = enabled;
}

void HeadlessPlatform::setItemPointLights(RenderItem item, bool enabled) {
    if (DrawnModel* model = findModel(item)) model->pointLights = enabled;
}

void HeadlessPlatform::setItemDirectionalLight(RenderItem item, bool enabled) {
    if (DrawnModel* model = findModel(item)) model->directionalLight = enabled;
}

void HeadlessPlatform::setItemNodeCulling(RenderItem item, bool enabled) {
    if (DrawnModel* model = findModel(item)) model->nodeCulling = enabled;
}

void HeadlessPlatform::setCamera(Vec3 position, double angleDown, double angleAround) {
    // The final true marks the camera as set, which tells it apart from the default values.
    camera_ = Camera{position, angleDown, angleAround, true};
}

void HeadlessPlatform::setProjection(double nearPlane, double farPlane, double fovDegrees) {
    projection_ = Projection{nearPlane, farPlane, fovDegrees, true};
}

std::vector<PointLightId> HeadlessPlatform::createPointLightsAtNodes(const std::string& model,
                                                                     const std::string& nodeName) {
    // Without a count from setNodeCount the default of 2 applies: the first such call returns
    // lights 0 and 1, and the next one starts at 2.
    int count = HEADLESS_DEFAULT_NODE_COUNT;
    auto known = nodeCounts_.find({model, nodeName});
    if (known != nodeCounts_.end()) count = known->second;
    std::vector<PointLightId> lights;
    for (int i = 0; i < count; ++i) {
        PointLight light;
        light.model = model;
        light.nodeName = nodeName;
        pointLights_[nextLight_] = light;
        // The counter moves on only here, after the light was stored under the same id.
        lights.push_back(nextLight_++);
    }
    return lights;
}

void HeadlessPlatform::setPointLight(PointLightId light, Color ambient, Color diffuse,
                                     Color specular, double constant, double linear,
                                     double quadratic) {
    auto it = pointLights_.find(light);
    // Unknown ids are ignored rather than creating an entry, which operator[] would do.
    if (it == pointLights_.end()) return;
    it->second.ambient = ambient;
    it->second.diffuse = diffuse;
    it->second.specular = specular;
    it->second.constant = constant;
    it->second.linear = linear;
    it->second.quadratic = quadratic;
}

void HeadlessPlatform::removePointLight(PointLightId light) {
    auto it = pointLights_.find(light);
    // The light is marked instead of erased, so inspection can still see it and its last values.
    if (it != pointLights_.end()) it->second.removed = true;
}

// --- audio --------------------------------------------------------------------

SoundHandle HeadlessPlatform::playSound(const std::string& name, bool loop, double volume,
                                        double rate) {
    // With effects switched off the sound is silent: it gets a handle but
    // does not start.
    sounds_[nextSound_] = Sound{name, loop, volume, rate, soundEffectsEnabled_};
    // A muted sound leaves no event line, though its entry is still in sounds().
    if (soundEffectsEnabled_) record("sound " + name);
    return nextSound_++;
}

void HeadlessPlatform::setSoundRate(SoundHandle sound, double rate) {
    auto it = sounds_.find(sound);
    if (it != sounds_.end()) it->second.rate = rate;
}

void HeadlessPlatform::stopSound(SoundHandle sound) {
    auto it = sounds_.find(sound);
    // The entry stays in the map with its settings; only playingSounds leaves it out.
    if (it != sounds_.end()) it->second.playing = false;
}

void HeadlessPlatform::stopSoundsNamed(const std::string& name) {
    for (auto& [handle, sound] : sounds_) {
        if (sound.name == name) sound.playing = false;
    }
}

void HeadlessPlatform::playMusic(const std::string& name, bool loop, double volume, double rate) {
    // There is one music slot, so a new track replaces the old one without a stop event. The sound
    // effects switch has no influence here.
    music_ = Music{name, loop, volume, rate, true};
    record("music start");
}

void HeadlessPlatform::stopMusic() {
    // Name and volume are kept, and the event is recorded even if nothing was playing.
    music_.playing = false;
    record("music stop");
}

// --- assets -------------------------------------------------------------------

void HeadlessPlatform::declareTexture(const std::string& name, bool onDemand) {
    // Declaring a name again overwrites its flag.
    textures_[name] = onDemand;
}

void HeadlessPlatform::declareFont(const std::string& tag, const std::string& file,
                                   double pixelSize, double innerStroke, double outerStroke,
                                   double r, double g, double b, double a) {
    fonts_[tag] = Font{file, pixelSize, innerStroke, outerStroke, r, g, b, a};
}

void HeadlessPlatform::declareModel(const std::string& name, bool bootFlag) {
    declaredModels_[name] = bootFlag;
}

// Tries a size set by the caller, then the image file under the assets directory, then the
// default. A file whose size can't be read falls through to 256 by 256, so the result is never
// empty.
std::optional<Size> HeadlessPlatform::loadedTextureSize(const std::string& name) {
    auto known = textureSizes_.find(name);
    if (known != textureSizes_.end()) return known->second;
    if (!assets_.empty()) {
        if (auto image = readImageSize(assets_ + "/" + name))
            return Size{static_cast<double>(image->width), static_cast<double>(image->height)};
    }
    return DEFAULT_TEXTURE_SIZE;
}

// --- storage ------------------------------------------------------------------

StoredFile HeadlessPlatform::readStoredFile(const std::string& path, std::size_t maxBytes) const {
    // The tg:: prefix is needed: a plain call would find this two-argument member instead of the
    // free function.
    return tg::readStoredFile(path, maxBytes, readFailure_);
}

bool HeadlessPlatform::writeStorageFile(const std::string& path, const std::string& contents,
                                        unsigned mode, std::string* error) {
    // A set failure is reported before the disk is touched, so existing files stay as they were.
    // Callers may pass a null error.
    if (writeFailure_) {
        if (error != nullptr) *error = *writeFailure_;
        return false;
    }
    if (!writeWholeFileAtomically(path, contents, error, mode)) return false;
    // The event follows a successful write only, and the file name must match exactly; other
    // stored files are written without an event.
    if (baseName(path) == "savegame.data") record("save");
    return true;
}

// --- system -------------------------------------------------------------------

void HeadlessPlatform::messageBox(const std::string& title, const std::string& text) {
    boxes_.emplace_back(title, text);
    record("box " + title + "|" + text);
}

void HeadlessPlatform::log(const std::string& line) {
    logLines_.push_back(line);
    record("log " + line);
}

double HeadlessPlatform::wallClockSeconds() const {
    // A fixed clock wins, which makes time repeatable; otherwise this is seconds since the system
    // clock's epoch, with fractions.
    if (clock_) return *clock_;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string HeadlessPlatform::sendHostCommand(const std::string& command) {
    // The command is noted before a reply is looked up, so unanswered ones are recorded too.
    hostCommands_.push_back(command);
    record("host " + command);
    auto whole = hostReplies_.find(command);
    if (whole != hostReplies_.end()) return whole->second;
    // For "open page" the whole text is tried first, then "open". Without a space, find returns
    // npos and substr yields the full command, so the same key is looked up again. No match gives
    // an empty reply.
    auto first = hostReplies_.find(command.substr(0, command.find(' ')));
    if (first != hostReplies_.end()) return first->second;
    return "";
}

}  // namespace tg
