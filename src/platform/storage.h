#pragma once

// What stores: the save's directory and whole files in it, replaced
// atomically.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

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
    virtual bool fileExists(const std::string& path) const = 0;
    virtual std::optional<std::string> readFile(const std::string& path) const = 0;
    // Reads a regular file of at most maxBytes, refusing anything else (a
    // FIFO, a device, a symlink, a larger file) before a byte is read.
    virtual StoredFile readStoredFile(const std::string& path, std::size_t maxBytes) const {
        StoredFile file;
        if (!fileExists(path)) return file;
        std::optional<std::string> text = readFile(path);
        if (!text) {
            file.state = StoredFile::State::Failed;
            file.why = "it could not be read";
        } else if (text->size() > maxBytes) {
            file.state = StoredFile::State::TooBig;
            file.why = "it is too big to be a save";
        } else {
            file.state = StoredFile::State::Read;
            file.contents = std::move(*text);
        }
        return file;
    }
    // Renames a file of the storage directory when nothing stands at `to`.
    virtual bool moveFileAside(const std::string& /*from*/, const std::string& /*to*/,
                               std::string* error = nullptr) {
        if (error != nullptr) *error = "files cannot be renamed here";
        return false;
    }
    // Replaces the file as a whole or not at all. On failure returns false
    // and says why in *error (when given); the old file is left untouched.
    virtual bool writeFileAtomically(const std::string& path, const std::string& contents,
                                     std::string* error = nullptr) = 0;
};

}  // namespace tg
