#pragma once

// A PostgreSQL of its own for tests and benchmarks: Debian's server binaries
// run on a fresh cluster in a temporary directory, listening only on a Unix
// socket there, stopped and removed at the end. PostgreSQL refuses to run
// as root, so under root it runs as the "postgres" user (or "nobody").

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/scratch_directory.h"

namespace tg::server {

class ThrowawayPostgres {
public:
    static constexpr const char* BIN = "/usr/lib/postgresql/15/bin";

    ThrowawayPostgres() : dir_("tillgrove-pg-") {
        if (dir_.path().empty() || access((std::string(BIN) + "/initdb").c_str(), X_OK) != 0) {
            error_ = std::string("PostgreSQL 15 is not installed (") + BIN + ")";
            return;
        }
        if (geteuid() == 0) {
            const passwd* user = getpwnam("postgres");
            if (user == nullptr) user = getpwnam("nobody");
            if (user == nullptr || chown(dir_.path().c_str(), user->pw_uid, user->pw_gid) != 0) {
                error_ = "no unprivileged user to run PostgreSQL as";
                return;
            }
            runAs_ = std::string("runuser -u ") + user->pw_name + " -- ";
        }
        chmod(dir_.path().c_str(), 0700);
        const std::string data = dir_.path() + "/data";
        const std::string log = dir_.path() + "/initdb.log";
        if (!shell(std::string(BIN) + "/initdb -D '" + data +
                   "' -A trust -U tillgrove --no-sync -E UTF8 > '" + log + "' 2>&1")) {
            error_ = "initdb failed (" + log + ")";
            return;
        }
        started_ = start();
        if (!started_) error_ = "PostgreSQL did not start (" + dir_.path() + "/server.log)";
    }
    ~ThrowawayPostgres() {
        if (started_) stop();
    }
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    bool ok() const { return started_; }

    // Stops it at once, as a crash or a restart would: every connection to
    // it is cut. start() brings it back on the same data.
    bool stop() {
        return shell(std::string(BIN) + "/pg_ctl -D '" + dir_.path() +
                     "/data' -m immediate -w stop" + " > /dev/null 2>&1");
    }
    bool start() {
        // No TCP at all: the socket in the directory is the only way in.
        // The log is written by the server's own user.
        return shell(std::string(BIN) + "/pg_ctl -D '" + dir_.path() + "/data' -l '" + dir_.path() +
                     "/server.log' -w -o \"-c listen_addresses='' -k '" + dir_.path() +
                     "' -c fsync=off -c full_page_writes=off -c max_connections=200\" start > "
                     "/dev/null 2>&1");
    }
    const std::string& error() const { return error_; }
    // The address of database `name` (the cluster's "postgres" one by default).
    std::string url(const std::string& name = "postgres") const {
        return "postgresql:///" + name + "?host=" + dir_.path() + "&user=tillgrove";
    }

private:
    bool shell(const std::string& command) const {
        return std::system((runAs_ + command).c_str()) == 0;
    }

    ScratchDirectory dir_;
    std::string runAs_;
    std::string error_;
    bool started_ = false;
};

}  // namespace tg::server
