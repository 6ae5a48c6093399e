// The time stamp written in front of log and error-log lines: "dd.mm.yy hh:mm:ss,cc".
#pragma once

#include <string>

#include "platform/clock.h"

namespace zentar {

std::string LogTimeStamp(const DateTime& t);

}  // namespace zentar
