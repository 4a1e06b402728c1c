#pragma once

// The tillgrove-server program run as a deployment runs it, for the tests
// that need a whole process: one killed with SIGKILL, one refused a port.
// Its standard error is read as it comes; the port is the one its
// "listening on" line names.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tg::server {

class ServerProcess {
public:
    // Runs `program` with `args` in `directory`, with TMPDIR and HOME there
    // too, so that anything it writes outside its database lands there.
    ServerProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory) {
        // Everything the child needs is made before the fork: between fork
        // and exec only async-signal-safe calls are safe in a threaded program.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("HOME=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("TMPDIR=" + directory);
        env.push_back("HOME=" + directory);
        std::vector<char*> envp, argv;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 2);
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Read as it comes, so that the program never waits on a full pipe.
        reader_ = std::thread([this, fd = out[0]] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                std::lock_guard<std::mutex> lock(mutex_);
                if (n <= 0) {
                    ended_ = true;
                    changed_.notify_all();
                    break;
                }
                log_.append(buffer, static_cast<std::size_t>(n));
                changed_.notify_all();
            }
            ::close(fd);
        });
    }
    // Asked to stop as a service manager asks, and waited for.
    ~ServerProcess() {
        if (pid_ > 0 && !exited_) kill(SIGTERM);
        if (reader_.joinable()) reader_.join();
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The rest of the first line it writes that starts with `marker`, once
    // it is written; "" when it ends first (or says nothing for a minute,
    // which only a hang does).
    std::string waitForLine(const std::string& marker) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto lineAt = [&]() -> std::size_t {
            for (std::size_t at = 0; at < log_.size();) {
                const std::size_t end = log_.find('\n', at);
                if (end == std::string::npos) return std::string::npos;
                if (log_.compare(at, marker.size(), marker) == 0) return at;
                at = end + 1;
            }
            return std::string::npos;
        };
        changed_.wait_for(lock, std::chrono::seconds(60),
                          [&] { return ended_ || lineAt() != std::string::npos; });
        const std::size_t at = lineAt();
        if (at == std::string::npos) return "";
        const std::size_t from = at + marker.size();
        return log_.substr(from, log_.find('\n', from) - from);
    }
    // The port a server listens on, once it says so; 0 when it ends first.
    int waitForPort() {
        return std::atoi(waitForLine("tillgrove-server: listening on http://127.0.0.1:").c_str());
    }
    // Its exit status once it ends by itself; -1 when it is still running
    // after a minute, which only a hang reaches.
    int waitForExit() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ended_; }))
                return -1;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void kill(int signal) {
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
    }
    std::string log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::string log_;
    std::thread reader_;
};

}  // namespace tg::server
