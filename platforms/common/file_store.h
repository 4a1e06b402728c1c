#pragma once

// Whole-file storage on a POSIX file system, shared by the hosts.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/storage.h"

namespace tg {

bool pathExists(const std::string& path);
std::optional<std::string> readWholeFile(const std::string& path);
// Reads any file of the storage directory without waiting on it or going
// where it points: opened non-blocking and without following a symlink,
// refused unless it is a regular file of at most maxBytes, all before a
// byte is read. `failure`, when not 0, is the errno every read returns (a
// failing disk, for tests).
StoredFile readStoredFile(const std::string& path, std::size_t maxBytes, int failure = 0);
// Writes a neighbouring temporary file of its own (a fresh name, created
// exclusively, never through a symlink), flushes it to disk, renames it over
// `path` and flushes the directory, so an interrupted write leaves the old
// file whole and two writers at once cannot mix their texts. On failure
// returns false, says why in *error and removes the temporary file.
bool writeWholeFileAtomically(const std::string& path, const std::string& contents,
                              std::string* error);
// Renames `from` to `to` when nothing stands at `to`, and flushes the
// directory. False (why in *error) otherwise.
bool moveAsideFile(const std::string& from, const std::string& to, std::string* error);
// Makes the directory and its missing parents; true when it exists after.
bool makeDirectories(const std::string& path);

// An exclusive advisory lock (flock) on `path`, made when missing, held
// until the object goes. Another process asking for it is refused at once.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True when this process holds the lock now; *heldElsewhere tells a
    // lock held by another copy from a lock that could not be made at all.
    bool acquire(const std::string& path, bool* heldElsewhere, std::string* error);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// One game per storage directory: a game holds the lock file's lock for as
// long as it runs, and a second copy started on the same directory stops
// before it reads or writes anything there.
inline constexpr const char* STORAGE_LOCK_FILE = "tillgrove.lock";
inline constexpr const char* ALREADY_RUNNING_TITLE = "Tillgrove";
inline constexpr const char* ALREADY_RUNNING_TEXT =
    "Tillgrove is already running. Only one copy can use your save at a time, so this one "
    "closes without touching it.";
enum class StorageClaim {
    Held,           // this process has the directory to itself
    HeldElsewhere,  // another copy of the game has it
    Unlockable,     // no lock could be made (a read-only directory): the game runs unlocked
};
// Takes the directory's lock into `lock`. Once held, scratch files that
// earlier runs left behind when they were stopped mid-save are removed.
StorageClaim claimStorage(const std::string& directory, FileLock& lock, std::string* error);

// The pixel size read from a PNG or JPEG header; none for other files.
struct ImageSize {
    int width = 0;
    int height = 0;
};
std::optional<ImageSize> readImageSize(const std::string& path);

}  // namespace tg
