#pragma once

// A fresh directory under the system's temporary one, removed with
// everything in it when the object goes: storage for a test, a benchmark or
// a simulated pull, which save the game as they run.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tg {

class ScratchDirectory {
public:
    // The directory's name is `prefix` and six random characters.
    explicit ScratchDirectory(const std::string& prefix = "tillgrove-") {
        std::error_code error;  // a TMPDIR that is no directory makes none
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error) return;
        std::string pattern = (temporary / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDirectory() {
        if (path_.empty() || kept_) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Empty when no directory could be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Leaves the directory behind, to be looked at after a failure.
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

}  // namespace tg
