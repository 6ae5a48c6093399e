// Any depot block must decode without crashing; what decodes is written and decoded again to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "portfolio/depots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zentar::Depot d;
  if (!zentar::DecodeDepotBlock(data, size, d)) return 0;
  if (zentar::DepotContentSize(d) > 65535) return 0;  // more than a block: never written
  std::vector<uint8_t> bytes = zentar::EncodeDepotBlock(d);
  zentar::Depot back;
  if (!zentar::DecodeDepotBlock(bytes.data(), bytes.size(), back)) std::abort();
  if (zentar::EncodeDepotBlock(back) != bytes) std::abort();
  return 0;
}
