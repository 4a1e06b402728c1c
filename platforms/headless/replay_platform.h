#pragma once

// The host a recorded pull is run again on: the headless platform with
// nothing drawn, heard or logged, and its storage in memory. A replay leaves
// no file anywhere, costs no disk flush, and nothing of it outlives the run
// even when the process is killed halfway.

#include <map>
#include <string>

#include "headless/headless_platform.h"

namespace tg {

class ReplayPlatform final : public HeadlessPlatform {
public:
    ReplayPlatform() : HeadlessPlatform("") {}

    void drawQuad(const std::string&, double, double, double, double, double, double, double,
                  double, double, double) override {}
    void drawBackgroundQuad(const std::string&, double, double, double, double) override {}
    void drawText(const std::string&, const std::string&, double, double, bool) override {}
    RenderItem drawModel(const std::string&, const std::string&, const std::string&, Vec3, double,
                         Vec3) override {
        return nextItem_++;
    }
    RenderItem drawWholeModel(const std::string&, const std::string&, Vec3, double, Vec3) override {
        return nextItem_++;
    }
    void confineToViewport(RenderItem, double, double, double, double) override {}
    void setItemFog(RenderItem, bool) override {}
    void setItemPointLights(RenderItem, bool) override {}
    void setItemDirectionalLight(RenderItem, bool) override {}
    void setItemNodeCulling(RenderItem, bool) override {}
    SoundHandle playSound(const std::string&, bool, double, double) override {
        return nextSound_++;
    }
    void setSoundRate(SoundHandle, double) override {}
    void stopSound(SoundHandle) override {}
    void stopSoundsNamed(const std::string&) override {}
    void log(const std::string&) override {}

    std::string storageDirectory() const override { return "memory"; }
    std::string oldStorageDirectory() const override { return ""; }
    bool fileExists(const std::string& path) const override { return files_.count(path) != 0; }
    StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const override;
    bool moveFileAside(const std::string& from, const std::string& to,
                       std::string* error = nullptr) override;
    bool writeFileAtomically(const std::string& path, const std::string& contents,
                             std::string* error = nullptr) override;
    bool writePrivateFileAtomically(const std::string& path, const std::string& contents,
                                    std::string* error = nullptr) override {
        return writeFileAtomically(path, contents, error);
    }

private:
    std::map<std::string, std::string> files_;
    RenderItem nextItem_ = 0;
    SoundHandle nextSound_ = 0;
};

}  // namespace tg
