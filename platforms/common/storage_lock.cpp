#include "common/storage_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/file_store.h"
#include "platform/frame_host.h"

namespace tg {

namespace {

int systemFlock(int fd, int operation) {
    return ::flock(fd, operation);
}

// The lock file, opened read-only where it exists (a lock needs no more, and
// a lock file of another owner stays usable), never through a link and never
// waiting on it; made when missing. -1 with the reason otherwise.
int openLockFile(const std::string& path, bool writable, std::string* why) {
    const int access = writable ? O_RDWR : O_RDONLY;
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST) continue;  // another copy made it meanwhile
        }
        if (fd < 0) {
            const int code = errno;
            *why = code == ELOOP ? path + " is a symbolic link"
                                 : "cannot open " + path + ": " + std::strerror(code);
            return -1;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            *why = path + " is " + kindOfFile(info.st_mode);
            ::close(fd);
            return -1;
        }
        return fd;
    }
    *why = "cannot open " + path + ": it keeps disappearing";
    return -1;
}

enum class Flocked { Yes, Busy, NotWorking };

Flocked tryFlock(StorageLock::FlockCall call, int fd, int* code) {
    for (;;) {
        if (call(fd, LOCK_EX | LOCK_NB) == 0) return Flocked::Yes;
        if (errno == EINTR) continue;
        *code = errno;
        return errno == EWOULDBLOCK ? Flocked::Busy : Flocked::NotWorking;
    }
}

// Some file systems (NFS) take an exclusive lock only on a descriptor open
// for writing: the lock file is opened again so, where it may be.
Flocked flockLockFile(StorageLock::FlockCall call, const std::string& path, int& fd, int* code) {
    Flocked result = tryFlock(call, fd, code);
    if (result != Flocked::NotWorking || *code != EBADF) return result;
    std::string ignored;
    const int writable = openLockFile(path, true, &ignored);
    if (writable < 0) return result;
    result = tryFlock(call, writable, code);
    ::close(fd);
    fd = writable;
    return result;
}

// --- the owner file -----------------------------------------------------------------

struct OwnerLine {
    long pid = 0;
    unsigned long long start = 0;  // clock ticks after boot; 0 when unknown
    std::string host;
};

// A process's start time from /proc, so that a pid used again by another
// program is not taken for the game; 0 when it cannot be had.
unsigned long long startTimeOf(long pid) {
    const StoredFile stat = readStoredFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (stat.state != StoredFile::State::Read) return 0;
    // The name in parentheses may hold anything; the fields follow the last ')'.
    const std::size_t close = stat.contents.rfind(')');
    if (close == std::string::npos) return 0;
    const char* p = stat.contents.c_str() + close + 1;
    // The start time is field 22; the ')' ends field 2.
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ') ++p;
        while (*p != ' ' && *p != '\0') ++p;
    }
    char* end = nullptr;
    const unsigned long long start = std::strtoull(p, &end, 10);
    return end == p ? 0 : start;
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    std::string host = name;
    for (char& c : host)
        if (c == ' ' || c == '\n') c = '_';
    return host;
}

std::optional<OwnerLine> parseOwner(const std::string& text) {
    OwnerLine owner;
    char host[256] = {};
    char extra = 0;
    if (text.empty() || text.back() != '\n' ||
        std::sscanf(text.c_str(), "%ld %llu %255s %c", &owner.pid, &owner.start, host, &extra) !=
            3 ||
        owner.pid <= 0)
        return std::nullopt;
    owner.host = host;
    return owner;
}

bool processLives(const OwnerLine& owner) {
    if (::kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno != EPERM) return false;
    // A start time that differs is another program under an old number.
    const unsigned long long start = startTimeOf(owner.pid);
    return owner.start == 0 || start == 0 || start == owner.start;
}

// Creates `path` holding `text` in one step: written under a name of its
// own, then given the real name by a hard link, which fails when the name
// is taken, so no reader ever sees half an owner file. Where the file
// system has no hard links the file is created exclusively instead.
// 0, or the errno (EEXIST: something stands there).
int createWhole(const std::string& path, const std::string& text) {
    static std::atomic<unsigned> counter{0};
    const std::string scratch =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    auto writeTo = [&](const std::string& name) {
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        const bool whole =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const int code = whole ? 0 : (errno != 0 ? errno : EIO);
        ::close(fd);
        if (!whole) ::unlink(name.c_str());
        return code;
    };
    if (const int code = writeTo(scratch); code != 0) return code;
    const int linked = ::link(scratch.c_str(), path.c_str()) == 0 ? 0 : errno;
    ::unlink(scratch.c_str());
    if (linked == EPERM || linked == ENOTSUP || linked == EOPNOTSUPP || linked == EMLINK ||
        linked == ENOSYS)
        return writeTo(path);
    return linked;
}

}  // namespace

StorageLock::StorageLock(std::function<void(const std::string&)> log, FlockCall flockCall)
    : log_(std::move(log)), flock_(flockCall != nullptr ? flockCall : systemFlock) {}

StorageLock::~StorageLock() {
    if (ownerHeld_ && ownerFileNamesMe()) ::unlink(ownerPath().c_str());
    if (fd_ >= 0) ::close(fd_);
}

std::string StorageLock::lockPath() const {
    return directory_ + "/" + STORAGE_LOCK_FILE;
}

std::string StorageLock::ownerPath() const {
    return directory_ + "/" + STORAGE_OWNER_FILE;
}

void StorageLock::note(const std::string& line) const {
    if (log_) log_(line);
}

bool StorageLock::ownerFileNamesMe() const {
    const StoredFile file = readStoredFile(ownerPath(), MAX_OWNER_FILE_BYTES);
    return file.state == StoredFile::State::Read && file.contents == ownerText_;
}

StorageLock::Owner StorageLock::takeOwnerFile(std::string* why) {
    const std::string path = ownerPath();
    const std::string host = hostName();
    ownerText_ = std::to_string(static_cast<long>(::getpid())) + " " +
                 std::to_string(startTimeOf(::getpid())) + " " + host + "\n";
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int code = createWhole(path, ownerText_);
        if (code == 0) {
            ownerHeld_ = true;
            return Owner::Taken;
        }
        if (code != EEXIST) {
            *why = "cannot make " + path + ": " + std::strerror(code);
            return Owner::Failed;
        }
        const StoredFile file = readStoredFile(path, MAX_OWNER_FILE_BYTES);
        if (file.state == StoredFile::State::Missing) continue;  // gone meanwhile
        if (file.state != StoredFile::State::Read) {
            *why = path + " cannot be read (" + file.why + ")";
            return Owner::Failed;
        }
        if (file.contents == ownerText_) {
            ownerHeld_ = true;
            return Owner::Taken;
        }
        const std::optional<OwnerLine> owner = parseOwner(file.contents);
        if (owner && owner->host != host) {
            *why = path + " names a copy of the game on " + owner->host +
                   ", which cannot be asked from here";
            return Owner::Failed;
        }
        const bool mine = owner && owner->pid == static_cast<long>(::getpid());
        if (owner && !mine && processLives(*owner)) {
            *why = "the copy of the game with process " + std::to_string(owner->pid) + " holds " +
                   directory_;
            return Owner::Elsewhere;
        }
        // What a game that was killed left, or half a file nobody holds: while
        // this game holds a flock that works, nobody else is using it.
        if (!owner && !(fd_ >= 0 && flockWorks_)) {
            *why = path + " is damaged";
            return Owner::Failed;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            *why = "cannot remove the stale " + path + ": " + std::strerror(errno);
            return Owner::Failed;
        }
        if (owner && !mine)
            note("The copy of the game with process " + std::to_string(owner->pid) +
                 " ended without letting go of " + directory_ + "; it is taken over");
    }
    *why = "cannot make " + path + ": other copies keep changing it";
    return Owner::Failed;
}

StorageClaim StorageLock::claim(const std::string& directory, std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    directory_ = directory;
    flockWorks_ = true;
    lost_ = toldUnsure_ = toldLost_ = false;

    // First the lock file. A problem with it still leaves the owner file to
    // keep a second copy out, but the player hears of it.
    std::string lockProblem;
    int fd = openLockFile(lockPath(), false, &lockProblem);
    if (fd < 0) {
        flockWorks_ = false;
    } else {
        int code = 0;
        switch (flockLockFile(flock_, lockPath(), fd, &code)) {
            case Flocked::Busy:
                ::close(fd);
                *why = lockPath() + " is locked by another copy of the game";
                return StorageClaim::HeldElsewhere;
            case Flocked::NotWorking:
                ::close(fd);
                flockWorks_ = false;
                note("flock does not work on " + lockPath() + " (" + std::strerror(code) +
                     "); the owner file " + ownerPath() + " keeps a second copy out instead");
                break;
            case Flocked::Yes: {
                fd_ = fd;
                struct stat info;
                if (::fstat(fd_, &info) == 0) {
                    device_ = info.st_dev;
                    inode_ = info.st_ino;
                }
                // A lock that a second descriptor of this very process can take
                // as well keeps nobody out (some network and FUSE file systems).
                std::string reason;
                int second = openLockFile(lockPath(), false, &reason);
                int secondCode = 0;
                const Flocked again = second < 0
                                          ? Flocked::Busy
                                          : flockLockFile(flock_, lockPath(), second, &secondCode);
                if (second >= 0) ::close(second);
                if (again != Flocked::Busy) {
                    flockWorks_ = false;
                    note("flock on " + lockPath() +
                         " does not keep a second descriptor out; the owner file " + ownerPath() +
                         " keeps a second copy out instead");
                }
                break;
            }
        }
    }

    std::string ownerProblem;
    switch (takeOwnerFile(&ownerProblem)) {
        case Owner::Elsewhere:
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            *why = ownerProblem;
            return StorageClaim::HeldElsewhere;
        case Owner::Failed:
            if (fd_ >= 0 && flockWorks_) {
                note("The owner file could not be made (" + ownerProblem +
                     "); the lock file alone keeps a second copy out");
                break;
            }
            *why = lockProblem.empty() ? ownerProblem : lockProblem + "; " + ownerProblem;
            return StorageClaim::Unlockable;
        case Owner::Taken:
            if (!lockProblem.empty()) {
                *why = lockProblem;
                return StorageClaim::Unlockable;
            }
            break;
    }

    // No other game writes here now: a scratch file is what a run stopped
    // mid-save left behind.
    if (DIR* dir = ::opendir(directory_.c_str())) {
        while (const struct dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.find(".tmp-") == std::string::npos) continue;
            struct stat info;
            const std::string path = directory_ + "/" + name;
            if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
        }
        ::closedir(dir);
    }
    return StorageClaim::Held;
}

StorageLock::Check StorageLock::check(std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    if (directory_.empty()) return Check::Held;
    if (lost_) {
        *why = TAKEN_OVER_REASON;
        return Check::TakenElsewhere;
    }
    Check result = Check::Held;
    if (fd_ >= 0) {
        struct stat now;
        const bool same =
            ::lstat(lockPath().c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_;
        if (!same) {
            std::string problem;
            int fd = openLockFile(lockPath(), false, &problem);
            if (fd < 0) {
                *why = "the lock file was deleted or replaced and cannot be taken again (" +
                       problem + ")";
                return Check::Unsure;
            }
            int code = 0;
            const Flocked taken = flockLockFile(flock_, lockPath(), fd, &code);
            if (taken == Flocked::Busy) {
                ::close(fd);
                lost_ = true;
                *why = TAKEN_OVER_REASON;
                return Check::TakenElsewhere;
            }
            if (taken == Flocked::NotWorking) {
                ::close(fd);
                *why = "the lock file was deleted or replaced and cannot be locked again (" +
                       std::string(std::strerror(code)) + ")";
                return Check::Unsure;
            }
            ::close(fd_);
            fd_ = fd;
            struct stat info;
            if (::fstat(fd_, &info) == 0) {
                device_ = info.st_dev;
                inode_ = info.st_ino;
            }
            note("The lock file " + lockPath() +
                 " was deleted or replaced while the game ran; it is locked again");
            result = Check::TakenAgain;
        }
    }
    if (ownerHeld_ && !ownerFileNamesMe()) {
        std::string problem;
        switch (takeOwnerFile(&problem)) {
            case Owner::Taken:
                note("The owner file " + ownerPath() +
                     " was deleted or replaced while the game ran; it is made again");
                return Check::TakenAgain;
            case Owner::Elsewhere:
                lost_ = true;
                *why = TAKEN_OVER_REASON;
                return Check::TakenElsewhere;
            case Owner::Failed:
                *why = problem;
                return Check::Unsure;
        }
    }
    return result;
}

std::string StorageLock::beforeSave(FrameHost& host) {
    std::string why;
    switch (check(&why)) {
        case Check::Held:
        case Check::TakenAgain:
            return "";
        case Check::TakenElsewhere:
            if (!toldLost_) {
                toldLost_ = true;
                host.log("Another copy of the game holds " + directory_ +
                         " now; this one saves no more, so that it writes nothing over "
                         "that copy's progress");
                host.messageBox(NO_LOCK_TITLE, TAKEN_OVER_TEXT);
            }
            return TAKEN_OVER_REASON;
        case Check::Unsure:
            if (!toldUnsure_) {
                toldUnsure_ = true;
                host.log("The storage lock of " + directory_ + " is lost: " + why +
                         "; saving goes on");
                host.messageBox(NO_LOCK_TITLE, NO_LOCK_TEXT);
            }
            return "";
    }
    return "";
}

}  // namespace tg
