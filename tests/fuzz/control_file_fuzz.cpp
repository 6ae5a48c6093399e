// Any control file must parse without crashing: every entry a page of 100..899 except the last
// one of a failed parse, at most one message, and each message ending with a line end.
#include <cstdio>
#include <cstdlib>

#include "teletext/control_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
  if (!f) return 0;
  zentar::PageTable table;
  zentar::StatusSlots slots;
  int messages = 0;
  bool ok =
      zentar::ParseControlFile(f, "FUZZ.VT", table, slots, [&messages](std::string_view m, int) {
        ++messages;
        if (m.size() < 2 || m.substr(m.size() - 2) != "\r\n") std::abort();
      });
  std::fclose(f);
  if (ok != (messages == 0) || messages > 1) std::abort();
  for (std::size_t i = 0; i < table.size(); ++i) {
    bool last_of_failed = !ok && i + 1 == table.size();
    if (!last_of_failed && (table[i].page < 100 || table[i].page > 899)) std::abort();
  }
  return 0;
}
