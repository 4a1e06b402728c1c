#pragma once

// The storage directory on a POSIX file system, as the hosts keep it:
// whole files read within bounds and replaced atomically (file_store.h).

#include <string>
#include <utility>

#include "common/file_store.h"
#include "platform/storage.h"

namespace tg {

class FileStorage : public Storage {
public:
    // `oldDirectory` is read as the fallback; "" when there is none.
    FileStorage(std::string directory, std::string oldDirectory)
        : directory_(std::move(directory)), oldDirectory_(std::move(oldDirectory)) {}

    std::string storageDirectory() const override { return directory_; }
    std::string oldStorageDirectory() const override { return oldDirectory_; }
    std::string pathSeparator() const override { return "/"; }
    bool fileExists(const std::string& path) const override { return pathExists(path); }
    std::optional<std::string> readFile(const std::string& path) const override {
        return readWholeFile(path);
    }
    StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const override {
        return tg::readStoredFile(path, maxBytes);
    }
    bool moveFileAside(const std::string& from, const std::string& to,
                       std::string* error = nullptr) override {
        return moveAsideFile(from, to, error);
    }
    bool writeFileAtomically(const std::string& path, const std::string& contents,
                             std::string* error = nullptr) override {
        return writeWholeFileAtomically(path, contents, error);
    }

private:
    std::string directory_, oldDirectory_;
};

}  // namespace tg
