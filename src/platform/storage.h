#pragma once

// What stores: the save's directory and whole files in it, replaced
// atomically.

#include <cstddef>
#include <string>

namespace tg {

// What reading a file of the storage directory came to.
struct StoredFile {
    enum class State {
        Read,     // `contents` holds the whole file
        Missing,  // nothing at the path
        TooBig,   // a regular file larger than asked for; not a byte was read
        Failed,   // something stands there that could not be read (`why`)
    };
    State state = State::Missing;
    std::string contents;
    std::string why;  // for TooBig and Failed: for the log and the player
};

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::string storageDirectory() const = 0;
    virtual std::string oldStorageDirectory() const = 0;
    virtual std::string pathSeparator() const = 0;
    // Whether anything stands at the path (a dangling symlink too).
    virtual bool fileExists(const std::string& path) const = 0;
    // The one way the game reads a file of its own: a regular file of at
    // most maxBytes, opened without waiting on it or following a link, and
    // anything else (a FIFO, a device, a symlink, a directory, a larger
    // file) refused, with why, before a byte is read.
    virtual StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const = 0;
    // Renames a file of the storage directory when nothing stands at `to`,
    // whatever it is, without opening it.
    virtual bool moveFileAside(const std::string& /*from*/, const std::string& /*to*/,
                               std::string* error = nullptr) {
        if (error != nullptr) *error = "files cannot be renamed here";
        return false;
    }
    // Replaces the file as a whole or not at all. On failure returns false
    // and says why in *error (when given); the old file is left untouched.
    virtual bool writeFileAtomically(const std::string& path, const std::string& contents,
                                     std::string* error = nullptr) = 0;
    // The same for a file that holds a secret: readable by this user alone
    // from the moment it is made, never widened.
    virtual bool writePrivateFileAtomically(const std::string& path, const std::string& contents,
                                            std::string* error = nullptr) = 0;
    // Asked before every save: "" while the game may write its storage
    // directory, otherwise why a save would write over another copy's
    // progress (another copy of the game has taken the directory over).
    virtual std::string storageTakenOver() { return ""; }
};

}  // namespace tg
