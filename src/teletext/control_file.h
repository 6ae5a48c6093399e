// The control file of a teletext capture run (".VT"): the pages and subpages to capture, the
// rows each page must show, and the settings with which its rows are read as prices.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "teletext/page_table.h"

namespace zentar {

// Reads the control file from its first line to its end and appends one entry per page
// header line to table. The first syntax error is reported (category 5) with the line and a
// caret under the column, and ends the parse: false. The entries made so far stay.
bool ParseControlFile(std::FILE* file, std::string_view file_name, PageTable& table,
                      StatusSlots& slots, const CaptureReporter& report);

}  // namespace zentar
