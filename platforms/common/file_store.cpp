#include "common/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tg {

namespace {

void setError(std::string* error, const std::string& what, const std::string& path, int code) {
    if (error != nullptr) *error = what + " " + path + ": " + std::strerror(code);
}

std::string parentDirectory(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool pathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

bool writeWholeFileAtomically(const std::string& path, const std::string& contents,
                              std::string* error) {
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, "cannot create", temporary, errno);
        return false;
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
    int dir = ::open(parentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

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
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<ImageSize> readImageSize(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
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
