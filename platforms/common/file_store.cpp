#include "common/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tg {

namespace {

// Takes the code as an argument because the close() and unlink() calls made during cleanup can
// overwrite errno. Callers save it first.
void setError(std::string* error, const std::string& what, const std::string& path, int code) {
    if (error != nullptr) *error = what + " " + path + ": " + std::strerror(code);
}

// "save" gives ".", "/save" gives "/" and "a/b/save" gives "a/b", so the result can always be
// opened as a directory name.
std::string parentDirectory(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

#ifndef O_NOFOLLOW
// Where the platform lacks the flag, 0 leaves the open() calls unchanged, and links are then
// refused only where lstat() looks first.
#define O_NOFOLLOW 0
#endif

// Done as well as it can be: a failure is not reported, since the file already has its new name by
// the time this runs.
void flushDirectoryOf(const std::string& path) {
    int dir = ::open(parentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// A name beside `path` that no other write of any process is using.
std::string temporaryName(const std::string& path, unsigned attempt) {
    // The process id separates processes and the atomic counter separates calls and threads within
    // one. Process 812 on its first call, at 500 ns and attempt 0, gets ".tmp-812-0-1f4-0".
    static std::atomic<unsigned long> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char suffix[96];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%lu-%lx-%u", static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long>(now.tv_nsec), attempt);
    return path + suffix;
}

}  // namespace

namespace {

// Reads an opened regular file whole, at most maxBytes; closes it.
StoredFile readOpened(int fd, const struct stat& info, std::size_t maxBytes, int failure) {
    StoredFile file;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        file.state = StoredFile::State::TooBig;
        file.why = "it holds " + std::to_string(static_cast<long long>(info.st_size)) +
                   " bytes, more than the " + std::to_string(maxBytes) + " it may hold";
        return file;
    }
    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        // One byte past the limit is enough to tell a file that grew meanwhile.
        const std::size_t room = maxBytes + 1 - contents.size();
        const std::size_t want = room < sizeof buffer ? room : sizeof buffer;
        ssize_t got = failure != 0 ? (errno = failure, -1) : ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            file.state = StoredFile::State::Failed;
            file.why = std::strerror(code);
            return file;
        }
        if (got == 0) break;
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > maxBytes) {
            ::close(fd);
            file.state = StoredFile::State::TooBig;
            file.why = "it grew past " + std::to_string(maxBytes) + " bytes while being read";
            return file;
        }
    }
    ::close(fd);
    file.state = StoredFile::State::Read;
    file.contents = std::move(contents);
    return file;
}

// Opens without waiting (a FIFO, a device) and without a terminal taking
// the game over; refused unless what was opened is a regular file.
StoredFile openAndRead(const std::string& path, int flags, std::size_t maxBytes, int failure) {
    StoredFile file;
    auto fail = [&](const std::string& why) {
        file.state = StoredFile::State::Failed;
        file.why = why;
        return file;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return file;
        if (errno == ELOOP) return fail("it is a symbolic link");
        return fail(std::strerror(errno));
    }
    // What was opened may not be what was looked at.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string why = "it is " + kindOfFile(info.st_mode);
        ::close(fd);
        return fail(why);
    }
    return readOpened(fd, info, maxBytes, failure);
}

}  // namespace

StoredFile readStoredFile(const std::string& path, std::size_t maxBytes, int failure) {
    // Looked at before it is opened: opening a device or a FIFO may itself
    // do something.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return StoredFile{};
        StoredFile file;
        file.state = StoredFile::State::Failed;
        file.why = std::strerror(errno);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        StoredFile file;
        file.state = StoredFile::State::Failed;
        file.why = "it is " + kindOfFile(info.st_mode);
        return file;
    }
    return openAndRead(path, O_NOFOLLOW, maxBytes, failure);
}

std::string kindOfFile(unsigned mode) {
    const mode_t m = static_cast<mode_t>(mode);
    if (S_ISLNK(m)) return "a symbolic link";
    if (S_ISDIR(m)) return "a directory";
    if (S_ISFIFO(m)) return "a FIFO";
    if (S_ISSOCK(m)) return "a socket";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    return "not a regular file";
}

// Follows links, so a link to nothing counts as absent, while a directory counts as present.
bool pathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool entryExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes) {
    StoredFile file = openAndRead(path, 0, maxBytes, 0);
    if (file.state != StoredFile::State::Read) return std::nullopt;
    return std::move(file.contents);
}

bool writeWholeFileAtomically(const std::string& path, const std::string& contents,
                              std::string* error, unsigned mode) {
    // A fresh file every time, made here and nowhere else: an existing name
    // (another writer's file, a planted symlink) is passed over, not reused.
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryName(path, attempt);
        // Made with its final mode: a secret is never readable by others,
        // not even for a moment.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
            setError(error, "cannot create", temporary, errno);
            return false;
        }
    }
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t wrote = ::write(fd, data, left);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            setError(error, "cannot write", temporary, code);
            return false;
        }
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        setError(error, "cannot flush", temporary, code);
        return false;
    }
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        setError(error, "cannot close", temporary, code);
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        setError(error, "cannot replace", path, code);
        return false;
    }
    // The rename is only durable once the directory entry is on disk too.
    flushDirectoryOf(path);
    return true;
}

bool moveAsideFile(const std::string& from, const std::string& to, std::string* error) {
    // A second name first, then the old one goes: never a moment without
    // the file, and nothing at `to` is replaced.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0) {
            const int code = errno;
            ::unlink(to.c_str());
            setError(error, "cannot move", from, code);
            return false;
        }
        flushDirectoryOf(to);
        return true;
    }
    // A directory has no second name, nor (where links are protected) a
    // file of another owner, nor anything on a file system without hard
    // links (a browser's): those are renamed, still never over `to`.
    const int code = errno;
    if (code != EPERM && code != EACCES && code != ENOTSUP && code != EOPNOTSUPP &&
        code != EMLINK && code != ENOSYS) {
        setError(error, "cannot keep", from + " as " + to, code);
        return false;
    }
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        setError(error, "cannot keep", from + " as " + to, errno);
        return false;
    }
#else
    if (entryExists(to)) {
        setError(error, "cannot keep", from + " as " + to, EEXIST);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        setError(error, "cannot keep", from + " as " + to, errno);
        return false;
    }
#endif
    flushDirectoryOf(to);
    return true;
}

// Makes each prefix in turn: "a/b/c" creates "a", "a/b" and "a/b/c". The search starts at index 1,
// so the leading slash of an absolute path is not taken as a prefix.
bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string prefix = path.substr(0, pos);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    // EEXIST is accepted above even when the name belongs to a plain file, so the end result is
    // checked to be a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<ImageSize> readImageSize(const std::string& path) {
    // Never waits on a FIFO, and reads only from a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    unsigned char header[24];
    std::size_t got = std::fread(header, 1, sizeof header, file);
    std::optional<ImageSize> size;
    static const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got >= 24 && std::memcmp(header, PNG_SIGNATURE, 8) == 0 &&
        std::memcmp(header + 12, "IHDR", 4) == 0) {
        auto be32 = [&](int at) {
            return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) |
                   header[at + 3];
        };
        size = ImageSize{be32(16), be32(20)};
    } else if (got >= 4 && header[0] == 0xFF && header[1] == 0xD8) {
        // Walk the JPEG segments to the first start-of-frame marker.
        std::fseek(file, 2, SEEK_SET);
        for (;;) {
            int marker = std::fgetc(file);
            if (marker == EOF) break;
            if (marker != 0xFF) continue;
            int type = std::fgetc(file);
            while (type == 0xFF) type = std::fgetc(file);
            if (type == EOF) break;
            if (type == 0xD8 || type == 0x01 || (type >= 0xD0 && type <= 0xD7)) continue;
            int hi = std::fgetc(file), lo = std::fgetc(file);
            if (hi == EOF || lo == EOF) break;
            int length = (hi << 8) | lo;
            bool startOfFrame =
                type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
            if (startOfFrame) {
                unsigned char frame[5];
                if (std::fread(frame, 1, 5, file) != 5) break;
                size = ImageSize{(frame[3] << 8) | frame[4], (frame[1] << 8) | frame[2]};
                break;
            }
            if (length < 2 || std::fseek(file, length - 2, SEEK_CUR) != 0) break;
        }
    }
    std::fclose(file);
    return size;
}

}  // namespace tg
