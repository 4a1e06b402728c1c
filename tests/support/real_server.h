#pragma once

// tillgrove-server started by a test as its own process, on a free loopback
// port, its database and key in the test's directory.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <thread>

namespace tg {

// tillgrove-server started for the test; its address is read from its log.
class RealServer {
public:
    RealServer(const std::string& program, const std::string& dir) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 2);
            ::close(out[0]);
            const std::string db = dir + "/boards.db", key = dir + "/server.key";
            ::execl(program.c_str(), program.c_str(), "--host", "127.0.0.1", "--port", "0",
                    "--database", db.c_str(), "--key-file", key.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string log;
        char buf[256];
        const std::regex listening(R"(listening on (http://127\.0\.0\.1:\d+))");
        std::smatch m;
        while (!std::regex_search(log, m, listening)) {
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            log.append(buf, static_cast<std::size_t>(n));
        }
        log_ = log;
        if (std::regex_search(log, m, listening)) address_ = m[1];
        // The rest of its log is not needed; keep the pipe from filling.
        reader_ = std::thread([fd = out[0]] {
            char sink[256];
            while (::read(fd, sink, sizeof sink) > 0) {
            }
            ::close(fd);
        });
    }
    ~RealServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }
    const std::string& address() const { return address_; }
    const std::string& log() const { return log_; }

private:
    pid_t pid_ = -1;
    std::string address_, log_;
    std::thread reader_;
};

}  // namespace tg
