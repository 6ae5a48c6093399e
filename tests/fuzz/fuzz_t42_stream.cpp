// Any T42 stream must read without crashing or hanging; every packet read has an address that
// decodes, and the pages it makes print.
#include <cstdlib>

#include "sim/broadcast_file.h"
#include "sim/carousel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentar::sim;
  const auto packets = ReadT42Packets(data, size);
  if (packets.size() > size / kPacketSize) std::abort();
  for (const T42Packet& p : packets)
    if (!DecodeAddress(p)) std::abort();
  for (const CarouselPage& page : ReceivePages(packets)) {
    if (page.rows.size() < 24 || page.rows.size() > 25) std::abort();
    for (const RowCodes& row : page.rows) TextFromRow(row);
  }
  LooksLikeTransportStream(data, size);
  return 0;
}
