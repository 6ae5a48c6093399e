// Terminal input of any kind must decode without crashing, always make progress and give
// only sane events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zentar::TerminalInputParser parser;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  while (!bytes.empty()) {
    zentar::ParseResult r = parser.Parse(bytes, false);
    if (r.consumed == 0 || r.consumed > bytes.size()) std::abort();
    if (r.has_event && r.event.kind == zentar::InputKind::kMouse &&
        (r.event.x < 0 || r.event.y < 0))
      std::abort();
    bytes.remove_prefix(r.consumed);
  }
  return 0;
}
