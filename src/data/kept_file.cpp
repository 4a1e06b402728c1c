/*
 * Guards one file so that contents the game cannot use are kept under another name before new ones
 * are written. read() sets a state, the reader of the text may change it with damaged(), and
 * write() relies on keepAside() to act on that state before it touches the path. understood_ holds
 * the text last read or written, which changedOnDisk() compares with the file as it is now. When
 * something cannot be kept aside, write() gives up before writing.
 */
#include "data/kept_file.h"

namespace tg {

// The name is looked up, not reserved, so it is only known to be free at the moment of the check.
std::optional<std::string> freeAsideName(Platform& files, const std::string& base) {
    std::string target = base;
    for (int n = 1; files.storage().fileExists(target); ++n) {
        // n reaches 1000 only when the base and .1 to .999 are all taken.
        if (n > 999) {
            files.host().log("Could not keep a copy as " + base +
                             ": too many kept copies beside it");
            return std::nullopt;
        }
        target = base + "." + std::to_string(n);
    }
    return target;
}

std::optional<std::string> freeUnreadableName(Platform& files, const std::string& path) {
    return freeAsideName(files, path + ".unreadable");
}

KeptFile::KeptFile(std::string path, std::size_t maxBytes, std::string what, Access access)
    : path_(std::move(path)), maxBytes_(maxBytes), what_(std::move(what)), access_(access) {}

StoredFile KeptFile::read(Platform& files, bool quiet) {
    StoredFile file = files.storage().readStoredFile(path_, maxBytes_);
    // Cleared before the switch, so that no text from an earlier read outlives a failed one.
    understood_.reset();
    damagedText_.clear();
    switch (file.state) {
        case StoredFile::State::Missing:
            state_ = State::Absent;
            break;
        case StoredFile::State::Read:
            state_ = State::Understood;
            understood_ = file.contents;
            break;
        case StoredFile::State::TooBig:
            state_ = State::Unusable;
            if (!quiet)
                files.host().log("The " + what_ + " " + path_ + " was not read: " + file.why);
            break;
        case StoredFile::State::Failed:
            state_ = State::Unusable;
            if (!quiet)
                files.host().log("The " + what_ + " " + path_ + " could not be read (" + file.why +
                                 ")");
            break;
    }
    return file;
}

void KeptFile::damaged() {
    // Only in this state does understood_ surely hold a text, which the move below needs. It also
    // makes a second call harmless.
    if (state_ != State::Understood) return;
    damagedText_ = std::move(*understood_);
    understood_.reset();
    state_ = State::Damaged;
}

bool KeptFile::keepAside(Platform& files, std::string* keptAs) {
    switch (state_) {
        case State::Understood:
        case State::KeptCopy:
            return true;
        // A write may come with no read before it, so the path is looked at now; a file found
        // there has not been read and takes the move below.
        case State::Unknown:
        case State::Absent:
            // Something may have come since it was looked at.
            if (!files.storage().fileExists(path_)) {
                state_ = State::Absent;
                return true;
            }
            break;
        case State::Damaged: {
            // A copy, so the file stays where it was until a whole new one
            // replaces it.
            const std::optional<std::string> target = freeUnreadableName(files, path_);
            if (!target) return false;
            std::string error;
            // The copy holds the same contents as the file, so it must be no more open to other
            // users.
            const bool copied =
                access_ == Access::Private
                    ? files.storage().writePrivateFileAtomically(*target, damagedText_, &error)
                    : files.storage().writeFileAtomically(*target, damagedText_, &error);
            if (!copied) {
                files.host().log("Could not keep the unreadable " + what_ + " as " + *target +
                                 ": " + error);
                return false;
            }
            files.host().log("Kept the unreadable " + what_ + " as " + *target);
            if (keptAs != nullptr) *keptAs = *target;
            // If the write after this fails and is tried again, the copy is not made twice.
            state_ = State::KeptCopy;
            return true;
        }
        case State::Unusable:
            break;
    }
    // Moved whole and unopened: it may be a FIFO, a directory or a file
    // that only a passing fault kept from being read.
    const std::optional<std::string> target = freeUnreadableName(files, path_);
    if (!target) return false;
    std::string error;
    if (!files.storage().moveFileAside(path_, *target, &error)) {
        files.host().log("Could not move the unreadable " + what_ + " to " + *target + ": " +
                         error + "; it is left untouched and nothing is written over it");
        // The state is unchanged, so the next write tries the move again.
        return false;
    }
    files.host().log("Kept the unreadable " + what_ + " as " + *target);
    if (keptAs != nullptr) *keptAs = *target;
    state_ = State::Absent;
    return true;
}

bool KeptFile::changedOnDisk(Platform& files) const {
    if (!understood_) return false;
    const StoredFile now = files.storage().readStoredFile(path_, maxBytes_);
    // A file that is gone does not count as changed, since a write would destroy nothing. One that
    // is now too big or cannot be read does.
    return now.state != StoredFile::State::Missing &&
           (now.state != StoredFile::State::Read || now.contents != *understood_);
}

bool KeptFile::write(Platform& files, const std::string& text, std::string* error) {
    if (state_ == State::Understood && changedOnDisk(files)) {
        // Not the file the game knows: whoever wrote it keeps it, aside.
        files.host().log(
            "The " + what_ + " " + path_ +
            " has changed since the game read it; it is kept aside before it is replaced");
        // As Understood, keepAside() would let the file be overwritten; as Unusable it is moved
        // away first.
        state_ = State::Unusable;
        understood_.reset();
    }
    if (!keepAside(files)) {
        if (error != nullptr) *error = "the unreadable " + what_ + " could not be kept aside";
        return false;
    }
    const bool written = access_ == Access::Private
                             ? files.storage().writePrivateFileAtomically(path_, text, error)
                             : files.storage().writeFileAtomically(path_, text, error);
    // The state changes only once the text is written. After a failure understood_ keeps the
    // earlier text, and the next write compares the file with that.
    if (!written) return false;
    state_ = State::Understood;
    understood_ = text;
    damagedText_.clear();
    return true;
}

}  // namespace tg
