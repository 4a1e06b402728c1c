// tillgrove-server: the online boards. See docs/server.md.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "pull_server.h"

namespace {

// Points at the server on main's stack and owns nothing. It is set once the port is bound and
// cleared after run() returns; a signal that finds it null does nothing.
tg::server::PullServer* running = nullptr;

void onSignal(int) {
    if (running != nullptr) running->stop();
}

void usage() {
    std::cerr
        << "usage: tillgrove-server [--host ADDR] [--port N] [--database FILE|postgresql://...]\n"
           "                        [--key-file FILE] [--player-rate N] [--address-rate N]\n"
           "                        [--open-tickets N] [--behind-proxy] [--workers N]\n"
           "                        [--awards-secret-file FILE]\n";
}

}  // namespace

int main(int argc, char** argv) {
    tg::server::ServerConfig config;
    std::string database = "tillgrove-server.db";
    std::string keyFile = "tillgrove-server.key";
    std::string awardsSecretFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the word after the option and moves i onto it, so the loop does not read it as an
        // option itself. With "--port 8080" as arguments 1 and 2, i becomes 2 here and the loop's
        // ++i goes on to 3.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // atoi and atof give 0 for text that does not begin with a number. For --port 0 means a
        // free port, for --workers one replay worker for each hardware thread.
        if (arg == "--host")
            config.host = value();
        else if (arg == "--port")
            config.port = std::atoi(value().c_str());
        else if (arg == "--database")
            database = value();
        else if (arg == "--key-file")
            keyFile = value();
        else if (arg == "--player-rate")
            config.playerPerMinute = std::atof(value().c_str());
        else if (arg == "--open-tickets")
            config.maxOpenTickets = std::atoi(value().c_str());
        else if (arg == "--behind-proxy")
            config.behindProxy = true;
        else if (arg == "--awards-secret-file")
            awardsSecretFile = value();
        else if (arg == "--address-rate")
            config.addressPerMinute = std::atof(value().c_str());
        else if (arg == "--workers")
            config.replayWorkers = std::atoi(value().c_str());
        else {
            usage();
            return 2;
        }
    }
    // The key may also come from the environment, never from the program.
    std::string error;
    std::optional<std::string> key;
    // A variable that is set but empty counts as unset and leaves the choice to the key file.
    if (const char* fromEnv = std::getenv("TILLGROVE_SERVER_KEY"); fromEnv && *fromEnv) {
        key = fromEnv;
    } else {
        key = tg::server::loadOrCreateKey(keyFile, error);
    }
    // loadOrCreateKey gives a reason whenever it returns no key, so an empty error here means that
    // the key came from the environment and is too short.
    if (!key || key->size() < 32) {
        std::cerr << "tillgrove-server: " << (error.empty() ? "the key is too short" : error)
                  << "\n";
        return 1;
    }
    // The offer wall's shared secret: a setting, never part of the program.
    if (const char* fromEnv = std::getenv("TILLGROVE_AWARDS_SECRET"); fromEnv && *fromEnv) {
        config.career.awardSecret = fromEnv;
        // A secret from the file has the same least length, checked in loadSecretFile. With
        // neither source the award secret stays as the config has it.
        if (config.career.awardSecret.size() < 32) {
            std::cerr
                << "tillgrove-server: TILLGROVE_AWARDS_SECRET is shorter than 32 characters\n";
            return 1;
        }
    } else if (!awardsSecretFile.empty()) {
        const std::optional<std::string> secret =
            tg::server::loadSecretFile(awardsSecretFile, error);
        if (!secret) {
            std::cerr << "tillgrove-server: " << error << "\n";
            return 1;
        }
        config.career.awardSecret = *secret;
    }
    // Every connection is a descriptor: as many as the system lets us.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    try {
        // This connection serves only migrate and the kind's name, and is closed before the server
        // is built. A database that cannot be opened ends the program here, before a port is
        // taken.
        std::unique_ptr<tg::server::Database> db = tg::server::openDatabase(database);
        const int version = tg::server::migrate(*db);
        const std::string kind = db->kind();
        db.reset();
        tg::server::PullServer server(config, database, *key);
        std::string bindError;
        if (!server.bind(bindError)) {
            std::cerr << "tillgrove-server: " << bindError << "\n";
            return 1;
        }
        running = &server;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        // Without this, writing to a connection the client has closed would end the process; with
        // it the write fails with an error instead.
        std::signal(SIGPIPE, SIG_IGN);
        std::cerr << "tillgrove-server: listening on http://" << config.host << ":" << server.port()
                  << " (" << kind << ", schema " << version << ")" << std::endl;
        server.run();
        running = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "tillgrove-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
