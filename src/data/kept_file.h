#pragma once

// A file of the storage directory that the game reads and later replaces
// whole: the save and the one before it, the leaderboards, the online
// player and the pulls waiting to be sent. What stands at its path is only
// ever replaced when the game read it whole and its reader understood it, or
// when nothing stood there. Anything else (a damaged text, a file too big,
// one that could not be read, a FIFO or a directory in its place) is kept
// aside first as NAME.unreadable (then .1, .2, ...), and when that cannot be
// done nothing is written over it.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tg {

class KeptFile {
public:
    enum class Access { Shared, Private };  // Private: a secret, this user alone
    // `what` names the file in log lines ("save file", "leaderboards file").
    KeptFile(std::string path, std::size_t maxBytes, std::string what,
             Access access = Access::Shared);

    // Reads the file, refusing it unless it is a regular file within the
    // limit; a refused one is logged with why unless `quiet` (its reader
    // says more itself). Until its reader says otherwise (damaged()), a text
    // read whole counts as understood.
    StoredFile read(Platform& files, bool quiet = false);
    // What read() returned did not make sense to its reader.
    void damaged();
    // Keeps what stands at the path aside, unless it is what the game
    // understood or nothing: a damaged text as a copy (the file itself is
    // left for the write that replaces it), anything else moved whole,
    // unopened. True when the path may be written now; `keptAs` hears where
    // it went.
    bool keepAside(Platform& files, std::string* keptAs = nullptr);
    // Whether what stands at the path is no longer what the game read or
    // wrote there last (something else has written it since).
    bool changedOnDisk(Platform& files) const;
    // Replaces the file with `text`, keeping aside first what may not be
    // replaced, a file changed since the game read it included. False, with
    // why in *error, when nothing was written.
    bool write(Platform& files, const std::string& text, std::string* error);

    // The text on disk, when the game read and understood it or wrote it.
    const std::optional<std::string>& understood() const { return understood_; }
    // Whether anything the game could not use stands at the path still.
    bool holdsUnusable() const { return state_ == State::Damaged || state_ == State::Unusable; }
    // Nothing was at the path when it was last looked at, or the game put it aside.
    bool absent() const { return state_ == State::Absent; }
    // Not read yet in this run.
    bool unknown() const { return state_ == State::Unknown; }
    const std::string& path() const { return path_; }
    const std::string& what() const { return what_; }

private:
    enum class State {
        Unknown,     // not looked at
        Absent,      // nothing there
        Understood,  // read whole and understood, or written by the game
        Damaged,     // read whole, not understood; the text is held for a copy
        KeptCopy,    // damaged, and a copy of it is kept: it may be replaced
        Unusable,    // something there that was not read (too big, refused)
    };

    std::string path_;
    std::size_t maxBytes_;
    std::string what_;
    Access access_;
    State state_ = State::Unknown;
    std::optional<std::string> understood_;
    std::string damagedText_;
};

// The first of BASE, BASE.1, BASE.2, ... that nothing takes; none (logged)
// once a thousand copies stand there.
std::optional<std::string> freeAsideName(Platform& files, const std::string& base);
// The same for PATH.unreadable.
std::optional<std::string> freeUnreadableName(Platform& files, const std::string& path);

}  // namespace tg
