#pragma once

// Whole-file storage on a POSIX file system, shared by the hosts.

#include <optional>
#include <string>

namespace tg {

bool pathExists(const std::string& path);
std::optional<std::string> readWholeFile(const std::string& path);
// Writes a neighbouring temporary file, flushes it to disk, renames it over
// `path` and flushes the directory, so an interrupted write leaves the old
// file whole. On failure returns false, says why in *error and removes the
// temporary file.
bool writeWholeFileAtomically(const std::string& path, const std::string& contents,
                              std::string* error);
// Makes the directory and its missing parents; true when it exists after.
bool makeDirectories(const std::string& path);

// The pixel size read from a PNG or JPEG header; none for other files.
struct ImageSize {
    int width = 0;
    int height = 0;
};
std::optional<ImageSize> readImageSize(const std::string& path);

}  // namespace tg
