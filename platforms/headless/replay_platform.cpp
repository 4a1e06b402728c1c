/*
 * Holds a replay's files as entries of one map from path to contents: a write replaces an entry, a
 * move renames one and a read copies one out.
 */
#include "headless/replay_platform.h"

namespace tg {

StoredFile ReplayPlatform::readStoredFile(const std::string& path, std::size_t maxBytes) const {
    StoredFile file;
    auto it = files_.find(path);
    // A missing path gives back the StoredFile as constructed, with no reason filled in.
    if (it == files_.end()) return file;
    if (it->second.size() > maxBytes) {
        file.state = StoredFile::State::TooBig;
        file.why = "it is too big to be a save";
        return file;
    }
    file.state = StoredFile::State::Read;
    file.contents = it->second;
    return file;
}

bool ReplayPlatform::moveFileAside(const std::string& from, const std::string& to,
                                   std::string* error) {
    auto it = files_.find(from);
    if (it == files_.end() || files_.count(to) != 0) {
        if (error != nullptr) *error = it == files_.end() ? "no such file" : "the name is taken";
        return false;
    }
    // Inserting the new name leaves `it` valid, as std::map keeps its iterators. A move onto
    // itself stops above, as a taken name.
    files_[to] = std::move(it->second);
    files_.erase(it);
    return true;
}

bool ReplayPlatform::writeFileAtomically(const std::string& path, const std::string& contents,
                                         std::string*) {
    files_[path] = contents;
    return true;
}

}  // namespace tg
