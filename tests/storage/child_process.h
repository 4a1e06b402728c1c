#pragma once

// Runs a piece of a test in a child process of its own: a start that hangs
// is stopped by a watchdog instead of hanging the suite, a start that
// aborts is a failed test instead of a lost one, and the child may give up
// root. What the child writes to `out` comes back to the parent.

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tg {

struct ChildRun {
    bool exited = false;  // false: killed (the watchdog's SIGALRM, an abort)
    int status = -1;      // exit status, or the signal that ended it
    std::string out;
    long peakKilobytes = 0;  // the child's largest resident size
};

// The user the storage tests run the game as when they are root: root
// reads a file of any mode, an ordinary user does not.
inline constexpr uid_t NOBODY = 65534;

// Gives up root for `uid` (its group the same number) in this process; true
// when it is that user now, or already was.
inline bool becomeUser(uid_t uid) {
    if (::getuid() == uid) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// The watchdog only catches a hang; a working start takes a small fraction of it.
inline constexpr unsigned CHILD_WATCHDOG_SECONDS = 60;

inline ChildRun runInChild(const std::function<int(std::string& out)>& body) {
    int fds[2];
    ChildRun run;
    if (::pipe(fds) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(CHILD_WATCHDOG_SECONDS);
        std::string out;
        const int code = body(out);
        const char* data = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t wrote = ::write(fds[1], data, left);
            if (wrote <= 0) break;
            data += wrote;
            left -= static_cast<std::size_t>(wrote);
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int raw = 0;
    struct rusage usage {};
    ::wait4(pid, &raw, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    run.exited = WIFEXITED(raw);
    run.status = run.exited ? WEXITSTATUS(raw) : (WIFSIGNALED(raw) ? WTERMSIG(raw) : -1);
    return run;
}

}  // namespace tg
