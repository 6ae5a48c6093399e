// Any transport stream must be demultiplexed without crashing or hanging.
#include <cstdlib>

#include "sim/dvb_ts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentar::sim;
  const auto packets = TeletextPacketsFromTs(data, size);
  // a frame of 32 lines at most for each 184 bytes of payload; generously bounded
  if (packets.size() > size / 4 + 64) std::abort();
  return 0;
}
