#pragma once

// One game per storage directory: a game holds the directory's lock for as
// long as it runs, and a second copy started on the same directory stops
// before it reads or writes anything there. Two copies saving in turn
// would each write back its own stale record over what the other earned.
//
// Two things keep a second copy out. An exclusive flock on the lock file,
// which the kernel drops when the game ends, however it ends; and an owner
// file naming the process that holds the directory (its pid, its start time
// and the machine), made whole in one step, which a copy reaching the folder
// by another way (a second mount, a network home without shared locks) or on
// a file system whose flock does not work still sees. An owner file whose
// process is gone is what a killed game left behind, and is taken over.

#include <sys/types.h>

#include <functional>
#include <string>

namespace tg {

class FrameHost;

inline constexpr const char* STORAGE_LOCK_FILE = "tillgrove.lock";
inline constexpr const char* STORAGE_OWNER_FILE = "tillgrove.pid";
// An owner file is one short line.
inline constexpr std::size_t MAX_OWNER_FILE_BYTES = 1024;

inline constexpr const char* ALREADY_RUNNING_TITLE = "Tillgrove";
inline constexpr const char* ALREADY_RUNNING_TEXT =
    "Tillgrove is already running. Only one copy can use your save at a time, so this one "
    "closes without touching it.";
inline constexpr const char* NO_LOCK_TITLE = "Notice";
inline constexpr const char* NO_LOCK_TEXT =
    "Another copy may be running, or this folder does not allow locking: progress is kept only "
    "while no other copy runs";
inline constexpr const char* TAKEN_OVER_TEXT =
    "Another copy of Tillgrove has taken over the save while this one was running. This copy "
    "no longer saves, so that it cannot write over the other's progress.";
// Why every later save of a copy that lost the directory is refused.
inline constexpr const char* TAKEN_OVER_REASON =
    "another copy of Tillgrove has taken over the save";

enum class StorageClaim {
    Held,           // this process has the directory to itself
    HeldElsewhere,  // another copy of the game has it
    Unlockable,     // the lock could not be taken (the player is told): the game runs unlocked
};

class StorageLock {
public:
    // flock(2) as the file system gives it; tests put one that does not
    // work in its place.
    using FlockCall = int (*)(int fd, int operation);
    explicit StorageLock(std::function<void(const std::string&)> log = {},
                         FlockCall flockCall = nullptr);
    ~StorageLock();  // lets go, and removes the owner file while it names this process
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;

    // Takes `directory`. *why says what stood in the way for the other two
    // answers. Once held, scratch files that earlier runs left behind when
    // they were stopped mid-save are removed.
    StorageClaim claim(const std::string& directory, std::string* why);

    enum class Check {
        Held,            // still this game's
        TakenAgain,      // its files were deleted or replaced, and this game took them again
        TakenElsewhere,  // another copy holds the directory now
        Unsure,          // cannot be taken again (*why); no other copy is known of
    };
    // Looks again, as before every save: a lock file deleted or replaced
    // while the game runs (its inode is compared) is taken again when it can be.
    Check check(std::string* why);
    // The check before a save, told the way the player needs it: the first
    // time the directory is lost, a box and a log line. "" while saving may
    // go on; otherwise why it must not.
    std::string beforeSave(FrameHost& host);

    // Whether flock keeps a second descriptor out here (tested at the claim).
    bool flockWorks() const { return flockWorks_; }
    const std::string& directory() const { return directory_; }

private:
    enum class Owner { Taken, Elsewhere, Failed };
    std::string lockPath() const;
    std::string ownerPath() const;
    Owner takeOwnerFile(std::string* why);
    bool ownerFileNamesMe() const;
    void note(const std::string& line) const;

    std::function<void(const std::string&)> log_;
    FlockCall flock_;
    std::string directory_;
    int fd_ = -1;  // the lock file, flocked
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool flockWorks_ = true;
    bool ownerHeld_ = false;
    std::string ownerText_;
    // What the player has heard: the lock lost without a known other copy,
    // and another copy holding the directory now.
    bool toldUnsure_ = false;
    bool toldLost_ = false;
    bool lost_ = false;  // another copy has the directory: no more saves
};

}  // namespace tg
