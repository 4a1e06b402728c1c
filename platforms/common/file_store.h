#pragma once

// Whole-file storage on a POSIX file system, shared by the hosts.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/storage.h"

namespace tg {

// Anything standing at the path once links are followed (assets).
bool pathExists(const std::string& path);
// Anything standing at the path itself, a dangling symlink too (storage).
bool entryExists(const std::string& path);
// What a stat mode says stands somewhere, for a log line: "a FIFO", "a directory".
std::string kindOfFile(unsigned mode);

// The most any file the game only reads (an asset, a test's fixture) may
// hold; the pack's biggest file is a small fraction of it.
inline constexpr std::size_t MAX_READ_BYTES = 64 * 1024 * 1024;
// A file the game only reads: opened without waiting on it, read only when
// it is a regular file (a link to one is followed) of at most maxBytes.
std::optional<std::string> readWholeFile(const std::string& path,
                                         std::size_t maxBytes = MAX_READ_BYTES);
// Reads any file of the storage directory without waiting on it or going
// where it points: opened non-blocking and without following a symlink,
// refused unless it is a regular file of at most maxBytes, all before a
// byte is read. `failure`, when not 0, is the errno every read returns (a
// failing disk, for tests).
StoredFile readStoredFile(const std::string& path, std::size_t maxBytes, int failure = 0);

inline constexpr unsigned SHARED_FILE_MODE = 0644;
inline constexpr unsigned PRIVATE_FILE_MODE = 0600;  // a secret: this user alone
// Writes a neighbouring temporary file of its own (a fresh name, created
// exclusively with `mode`, never through a symlink), flushes it to disk,
// renames it over `path` and flushes the directory, so an interrupted write
// leaves the old file whole and two writers at once cannot mix their texts.
// On failure returns false, says why in *error and removes the temporary file.
bool writeWholeFileAtomically(const std::string& path, const std::string& contents,
                              std::string* error, unsigned mode = SHARED_FILE_MODE);
// Gives `from` the name `to` when nothing stands at `to`, and flushes the
// directory; whatever it is (a FIFO, a directory, a link) it is not opened.
// False (why in *error) otherwise.
bool moveAsideFile(const std::string& from, const std::string& to, std::string* error);
// Makes the directory and its missing parents; true when it exists after.
bool makeDirectories(const std::string& path);

// The pixel size read from a PNG or JPEG header; none for other files.
struct ImageSize {
    int width = 0;
    int height = 0;
};
std::optional<ImageSize> readImageSize(const std::string& path);

}  // namespace tg
