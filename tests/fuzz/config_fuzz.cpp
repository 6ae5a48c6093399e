// Any configuration file must read without crashing, and every report must fit its line.
#include <cstdio>
#include <cstdlib>

#include "config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zentar::Config c;
  zentar::ResetConfig(c);
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f && size) return 0;
  zentar::ParseConfig(c, f, [](std::string_view m) {
    if (m.size() > 200) std::abort();
  });
  if (f) std::fclose(f);
  if (c.Byte(zentar::kVtmin) > c.Byte(zentar::kVtmax) || c.Byte(zentar::kVtmax) > 3) std::abort();
  return 0;
}
