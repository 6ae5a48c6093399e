/*
 * Formats a time stamp of fixed width; the remainders keep fields to two digits, so 2026 prints as
 * 26.
 */
#include "log/timestamp.h"

#include <cstdio>

namespace zentar {

std::string LogTimeStamp(const DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d %02d:%02d:%02d,%02d", t.day % 100, t.month % 100,
                t.year % 100, t.hour % 100, t.minute % 100, t.second % 100, t.hundredths % 100);
  return buf;
}

}  // namespace zentar
