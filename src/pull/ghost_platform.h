/*
 * Lets a whole pull screen run without outside effect by answering its platform calls from one
 * object. Calls that show, play or store something do nothing, calls that create something return
 * -1 or an empty value, and queries return constants. Two values differ from ghost to ghost: the
 * track seed, fixed at construction and given out by sendHostCommand, and the tilt, which the
 * owner sets with setTilt before an update and the pull reads back through accelerometer.
 */
#pragma once

// The world a ghost's pull runs in: the same pull screen as the player's,
// but nothing it draws, plays, stores or tells the host reaches them. It
// hears only what its recording says: the tilt of each update, and the seed
// of its track when the pull asks for a ticket.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tg {

class GhostPlatform : public Platform,
                      public FrameHost,
                      public Draw,
                      public Particles,
                      public ScreenControls,
                      public Input,
                      public Audio,
                      public Storage,
                      public NativeHost {
public:
    explicit GhostPlatform(std::uint32_t trackSeed) : trackSeed_(trackSeed) {
        // This one object plays all eight parts, so the same pointer is given for each, in the
        // order setParts expects.
        setParts({this, this, this, this, this, this, this, this});
    }

    // The accelerometer's reading for the next update, as recorded.
    void setTilt(Vec3 reading) { tilt_ = reading; }

    void requestReset() override {}
    void requestQuit() override {}
    // A fixed size, so whatever the pull works out from the viewport does not depend on the
    // player's window.
    int viewportWidth() const override { return 1280; }
    int viewportHeight() const override { return 768; }
    void setFrameRateDisplay(bool) override {}
    void messageBox(const std::string&, const std::string&) override {}
    void log(const std::string&) override {}
    // The clock stands at 0, so a run cannot come out differently for being made at another time.
    double wallClockSeconds() const override { return 0; }

    void drawQuad(const std::string&, double, double, double, double, double, double, double,
                  double, double, double) override {}
    void drawBackgroundQuad(const std::string&, double, double, double, double) override {}
    void drawText(const std::string&, const std::string&, double, double, bool) override {}
    // Every text gets the same default Size, so a layout worked out from it reflects no real font.
    Size measureText(const std::string&, const std::string&, double) override { return {}; }
    RenderItem drawModel(const std::string&, const std::string&, const std::string&, Vec3, double,
                         Vec3) override {
        // No item is made. The item calls below ignore their argument, so the pull may pass this
        // -1 back to them.
        return -1;
    }
    RenderItem drawWholeModel(const std::string&, const std::string&, Vec3, double, Vec3) override {
        return -1;
    }
    void confineToViewport(RenderItem, double, double, double, double) override {}
    void setItemFog(RenderItem, bool) override {}
    void setItemPointLights(RenderItem, bool) override {}
    void setItemDirectionalLight(RenderItem, bool) override {}
    void setItemNodeCulling(RenderItem, bool) override {}
    void setCamera(Vec3, double, double) override {}
    void setProjection(double, double, double) override {}
    void setGlobalLightEnabled(bool) override {}
    void setGlobalLight(Vec3, Color, Color, Color) override {}
    std::vector<PointLightId> createPointLightsAtNodes(const std::string&,
                                                       const std::string&) override {
        // With no lights made, a caller that loops over the ids has nothing to set or remove.
        return {};
    }
    void setPointLight(PointLightId, Color, Color, Color, double, double, double) override {}
    void removePointLight(PointLightId) override {}
    void setShadowType(int) override {}
    void setDefaultTextureFilterBilinear() override {}
    void declareTexture(const std::string&, bool) override {}
    void buildMipmaps(const std::string&) override {}
    void declareFont(const std::string&, const std::string&, double, double, double, double, double,
                     double, double) override {}
    void declareModel(const std::string&, bool) override {}
    void declareAnimation(const std::string&) override {}
    void loadDeclaredResources() override {}
    // No texture is loaded here, so a size is never known and the caller needs a fallback of its
    // own.
    std::optional<Size> loadedTextureSize(const std::string&) override { return std::nullopt; }

    // As with the items, -1 may be handed back to the emitter calls, which ignore it.
    EmitterId addEmitter(const EmitterSettings&) override { return -1; }
    void startEmitter(EmitterId) override {}
    void setEmitterRate(EmitterId, double) override {}
    void setEmitterPosition(EmitterId, Vec3) override {}
    void setEmitterDirection(EmitterId, Vec3) override {}
    void removeEmitter(EmitterId) override {}

    // The listener is dropped, so no on-screen control can call into the ghost's pull through this
    // platform.
    void setScreenControlListener(ScreenControlListener*) override {}
    void addScreenControl(const ScreenControlValues&) override {}
    void updateScreenControl(const ScreenControlValues&) override {}
    void removeScreenControl(const std::string&) override {}
    void removeAllScreenControls() override {}

    // Pointer and keys are reported as idle whatever the player does, since the player's input
    // must not steer the ghost.
    PointerState pointer(int) const override { return {}; }
    int keySlotCode(int) const override { return 0; }
    bool keySlotDown(int) const override { return false; }
    int lastTypedCharacter() const override { return 0; }
    int lastSpecialKey() const override { return SPECIAL_KEY_NONE; }
    // The one input that changes: the reading last given to setTilt, or the default Vec3 before
    // the first call.
    Vec3 accelerometer() const override { return tilt_; }

    SoundHandle playSound(const std::string&, bool, double, double) override { return -1; }
    void setSoundRate(SoundHandle, double) override {}
    void stopSound(SoundHandle) override {}
    void stopSoundsNamed(const std::string&) override {}
    void playMusic(const std::string&, bool, double, double) override {}
    void stopMusic() override {}
    void setSoundEffectsEnabled(bool) override {}
    void declareSound(const std::string&) override {}
    void loadDeclaredSounds() override {}

    // Nothing is stored: the ghost's record is the recording's, for one pull.
    std::string storageDirectory() const override { return ""; }
    std::string oldStorageDirectory() const override { return ""; }
    std::string pathSeparator() const override { return "/"; }
    // Files are reported as missing, so the ghost's pull never picks up anything the player has
    // saved.
    bool fileExists(const std::string&) const override { return false; }
    StoredFile readStoredFile(const std::string&, std::size_t) const override { return {}; }
    // Reports success though nothing is written, so the pull carries on as after a good save; the
    // error text is left untouched.
    bool writeFileAtomically(const std::string&, const std::string&, std::string*) override {
        return true;
    }
    bool writePrivateFileAtomically(const std::string&, const std::string&, std::string*) override {
        return true;
    }

    // The pull asks for a ticket before its first draw: the answer seeds it
    // with the ghost's track, as the server seeded it when it was run again.
    std::string sendHostCommand(const std::string& command) override;
    void setBannerAdVisible(bool) override {}

private:
    // Needed as soon as the pull asks for its ticket, which is why the constructor demands it.
    std::uint32_t trackSeed_;
    // Keeps its value until the next setTilt, so an update made without a new reading would see
    // the previous one.
    Vec3 tilt_{};
};

}  // namespace tg
