#pragma once

// What the database files share and the rest of the server does not need.

#include <memory>
#include <string>

#include "database.h"

namespace tg::server {

std::unique_ptr<Database> openSqlite(const std::string& path, DatabaseOptions options);
std::unique_ptr<Database> openPostgres(const std::string& url);

// All the digits a double needs to read back as itself.
std::string realText(double value);

}  // namespace tg::server
