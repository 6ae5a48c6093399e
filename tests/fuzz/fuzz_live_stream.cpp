// Whatever a network or a device sends must be taken apart without crashing, hanging or
// growing without bound: the first byte chooses the way in (HTTP answer, UDP/RTP datagrams,
// transport stream as it comes, PES stream, demultiplexer sections), the rest is the input,
// handed over in pieces whose sizes the input sets too.
#include <cstdlib>

#include "sim/dvb_ts.h"
#include "sim/live_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentar::sim;
  if (size < 2) return 0;
  const int way = data[0] % 5;
  const size_t piece = 1 + data[1] * 7;
  data += 2;
  size -= 2;
  std::vector<T42Packet> packets;
  switch (way) {
    case 0: {  // an HTTP answer carrying a transport stream
      HttpResponse response;
      LiveTsDecoder decoder(packets);
      std::vector<uint8_t> body;
      size_t body_total = 0;
      for (size_t at = 0; at < size; at += piece) {
        body.clear();
        response.Feed(data + at, std::min(piece, size - at), body);
        body_total += body.size();
        decoder.Feed(body.data(), body.size());
      }
      if (body_total > size) std::abort();
      break;
    }
    case 1: {  // datagrams of piece bytes, plain or RTP
      DatagramStream datagrams;
      LiveTsDecoder decoder(packets);
      for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        size_t offset = 0, length = 0;
        if (!datagrams.Payload(data + at, n, offset, length)) continue;
        if (offset + length > n) std::abort();
        decoder.Feed(data + at + offset, length);
      }
      break;
    }
    case 2: {  // a transport stream as it comes, with a restart in the middle
      LiveTsDecoder decoder(packets);
      for (size_t at = 0; at < size; at += piece) {
        decoder.Feed(data + at, std::min(piece, size - at));
        if (at <= size / 2 && at + piece > size / 2) decoder.Restart();
      }
      break;
    }
    case 3: {  // a demultiplexer's PES stream
      PesTeletextReader reader(packets);
      for (size_t at = 0; at < size; at += piece)
        reader.Feed(data + at, std::min(piece, size - at));
      reader.Finish();
      break;
    }
    case 4: {  // sections one a read, each with its PID: 2 bytes of PID, 2 of length, the section
      TeletextPidSearch search;
      for (size_t at = 0; at + 4 <= size;) {
        const int pid = (data[at] << 8 | data[at + 1]) & 0x1FFF;
        const size_t n = std::min<size_t>(data[at + 2] << 8 | data[at + 3], size - at - 4);
        search.Section(pid, data + at + 4, n);
        at += 4 + n;
      }
      search.Decided();
      if (search.ProgramMapPids().size() > 64) std::abort();
      break;
    }
  }
  // a frame of 32 lines at most for each 46 bytes of input; generously bounded
  if (packets.size() > size / 40 + 64) std::abort();
  return 0;
}
