// The information texts of securities in WPINFO.TXT: which securities have one.
#pragma once

#include <vector>

#include "db/database.h"

namespace zentar {

constexpr const char* kInfoFileName = "WPINFO.TXT";

// The table indexes of the securities named by the file's "@" lines, ascending and without
// duplicates. False (and reported) when the file is missing.
bool SecuritiesWithInfo(Database& db, std::vector<int>& list);

}  // namespace zentar
