#pragma once

// The storage directory on a POSIX file system, as the hosts keep it:
// whole files read within bounds and replaced atomically (file_store.h),
// and the directory's lock asked before every save.

#include <string>
#include <utility>

#include "common/file_store.h"
#include "platform/storage.h"

namespace tg {

class FrameHost;
class StorageLock;

class FileStorage : public Storage {
public:
    // `oldDirectory` is read as the fallback; "" when there is none.
    FileStorage(std::string directory, std::string oldDirectory)
        : directory_(std::move(directory)), oldDirectory_(std::move(oldDirectory)) {}

    // The storage directory's lock, looked at again before every save;
    // `host` tells the player once it is lost. None (most tests) saves
    // without asking.
    void setStorageLock(StorageLock* lock, FrameHost* host) {
        lock_ = lock;
        lockHost_ = host;
    }

    std::string storageDirectory() const override { return directory_; }
    std::string oldStorageDirectory() const override { return oldDirectory_; }
    std::string pathSeparator() const override { return "/"; }
    bool fileExists(const std::string& path) const override { return entryExists(path); }
    StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const override {
        return tg::readStoredFile(path, maxBytes);
    }
    bool moveFileAside(const std::string& from, const std::string& to,
                       std::string* error = nullptr) override {
        return moveAsideFile(from, to, error);
    }
    bool writeFileAtomically(const std::string& path, const std::string& contents,
                             std::string* error = nullptr) override {
        return writeStorageFile(path, contents, SHARED_FILE_MODE, error);
    }
    bool writePrivateFileAtomically(const std::string& path, const std::string& contents,
                                    std::string* error = nullptr) override {
        return writeStorageFile(path, contents, PRIVATE_FILE_MODE, error);
    }
    std::string storageTakenOver() override;

protected:
    // Every write of a storage file, `mode` the new file's (a browser keeps
    // a copy of it elsewhere as well; the headless host records saves).
    virtual bool writeStorageFile(const std::string& path, const std::string& contents,
                                  unsigned mode, std::string* error) {
        return writeWholeFileAtomically(path, contents, error, mode);
    }

private:
    std::string directory_, oldDirectory_;
    StorageLock* lock_ = nullptr;
    FrameHost* lockHost_ = nullptr;
};

}  // namespace tg
