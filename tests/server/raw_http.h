#pragma once

// A client that speaks HTTP by hand over one loopback socket, for the tests
// that need what a library client never does: send half a request, several
// at once, a byte at a time, or nothing at all.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tg::server {

class RawConnection {
public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    struct Response {
        int status = 0;
        std::string head, body;
    };
    // The next whole response, waiting at most `bound` for it (only a hang
    // or a fault reaches the bound); none when the connection ends first.
    std::optional<Response> read(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + bound;
        for (;;) {
            if (std::optional<Response> r = take()) return r;
            if (!fill(until)) return std::nullopt;
        }
    }
    // Whether the server closed the connection (after what it sent), within
    // the bound.
    bool closedByServer(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (fill(until)) {
        }
        return ended_;
    }
    const std::string& unread() const { return in_; }

private:
    // Reads what arrives before `until`; false once the connection ended or
    // the time is up.
    bool fill(std::chrono::steady_clock::time_point until) {
        if (ended_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[8192];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        in_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    std::optional<Response> take() {
        const std::size_t end = in_.find("\r\n\r\n");
        if (end == std::string::npos) return std::nullopt;
        Response r;
        r.head = in_.substr(0, end);
        r.status = std::atoi(r.head.substr(9, 3).c_str());
        std::size_t length = 0;
        const std::size_t at = r.head.find("Content-Length: ");
        if (at != std::string::npos) length = std::strtoul(r.head.c_str() + at + 16, nullptr, 10);
        if (r.status == 100) length = 0;
        if (in_.size() < end + 4 + length) return std::nullopt;
        r.body = in_.substr(end + 4, length);
        in_.erase(0, end + 4 + length);
        return r;
    }

    int fd_ = -1;
    std::string in_;
    bool ended_ = false;
};

}  // namespace tg::server
