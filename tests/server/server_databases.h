#pragma once

// The two databases the server tests run on: a SQLite file in the test's
// directory, or a database of its own on one throwaway PostgreSQL that
// every test of the program shares.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/scratch_directory.h"
#include "database.h"
#include "throwaway_postgres.h"

namespace tg::server {

inline ThrowawayPostgres& sharedPostgres() {
    static ThrowawayPostgres pg;
    return pg;
}

// The address of an empty database of that kind ("sqlite" or
// "postgresql"); "" (and a failure) when there is none.
inline std::string freshDatabase(const std::string& kind, const ScratchDirectory& dir) {
    static int count = 0;
    ++count;
    if (kind == "sqlite") return dir.path() + "/boards" + std::to_string(count) + ".db";
    if (!sharedPostgres().ok()) {
        ADD_FAILURE() << sharedPostgres().error();
        return "";
    }
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(count);
    openDatabase(sharedPostgres().url())->run("CREATE DATABASE " + name);
    return sharedPostgres().url(name);
}

}  // namespace tg::server
