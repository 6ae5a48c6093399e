// Teletext in DVB transport streams (how German teletext is broadcast today): finding the
// teletext stream, taking its packets out with libzvbi's demultiplexer, and writing a
// transport stream of teletext packets with libzvbi's multiplexer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sim/t42.h"

namespace zentar::sim {

constexpr size_t kTsPacketSize = 188;

// The PID of the teletext stream. The program map tables come first: the first elementary
// stream with a teletext descriptor (0x56), in the order the tables are found. When no table
// names one, the first PID whose PES packets are private stream 1 with a data identifier
// 0x10..0x1F (EBU data). Only the first 32 MB are searched. Packets with the transport error
// bit, tables with a wrong CRC and anything that does not fit its length are passed over.
// Sync bytes: a packet is taken where 0x47 starts it and the next one; after a lost sync the
// next such place is searched byte by byte.
std::optional<int> FindTeletextPid(const uint8_t* data, size_t size);

// The teletext packets of the stream found by FindTeletextPid, in the order they were sent.
// PES packets are put together from the transport packets (one with a continuity error or
// shorter than its length is dropped) and handed to libzvbi. Data units without a line number
// get the lines of their field in turn, since libzvbi tells frames apart by line numbers. No
// teletext: no packets.
std::vector<T42Packet> TeletextPacketsFromTs(const uint8_t* data, size_t size);

// The same for a stream read in pieces (a recording of gigabytes): the packets of stream pid
// are appended to packets as the pieces are fed; Finish hands on what is left. A piece may
// end anywhere, inside a transport packet too.
class TsTeletextReader {
 public:
  TsTeletextReader(int pid, std::vector<T42Packet>& packets);
  ~TsTeletextReader();
  TsTeletextReader(const TsTeletextReader&) = delete;
  TsTeletextReader& operator=(const TsTeletextReader&) = delete;
  void Feed(const uint8_t* data, size_t size);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes the packets as a transport stream: PAT and PMT (program 1, PMT PID 0x100) every 12
// frames, the teletext on PID 0x101 with a teletext descriptor naming initial_page, 32 packets a
// frame (16 lines a field: lines 7..22 and 320..335), 25 frames a second. Output goes to sink in
// 188-byte packets; false when libzvbi refuses the data or the sink fails.
bool WriteTeletextTs(const std::vector<T42Packet>& packets, int initial_page,
                     const std::function<bool(const uint8_t* data, size_t size)>& sink);

}  // namespace zentar::sim
