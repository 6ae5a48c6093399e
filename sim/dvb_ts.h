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

// The same search on a stream that comes in pieces (a live broadcast), or on the sections a
// demultiplexer device hands over whole. At most 64 program map PIDs are followed.
class TeletextPidSearch {
 public:
  TeletextPidSearch();
  ~TeletextPidSearch();
  TeletextPidSearch(const TeletextPidSearch&) = delete;
  TeletextPidSearch& operator=(const TeletextPidSearch&) = delete;
  // Transport stream bytes; last: the stream ends here.
  void Feed(const uint8_t* data, size_t size, bool last = false);
  // One section of PID pid (the PAT on PID 0, or a program map PID the PAT named), as a
  // demultiplexer device delivers it; one that does not fit its length or CRC is passed over.
  void Section(int pid, const uint8_t* section, size_t size);
  std::optional<int> FromTable() const;
  // As FindTeletextPid: the table's PID, else the PES packets'.
  std::optional<int> Found() const;
  // What a live stream takes, once it is settled: the table's PID; the PES packets' when the
  // tables that came (a PAT and each program map it names) name no teletext, or when no PAT
  // came with the first 25 of its PES packets, or after 250 of them.
  std::optional<int> Decided() const;
  // The program map PIDs the PAT named, in order.
  std::vector<int> ProgramMapPids() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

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

// The teletext packets of a stream of PES packets (one after the other, as a demultiplexer
// device's PES filter hands them over): the packets of private stream 1 with an EBU data
// identifier and their whole length go to libzvbi as in TsTeletextReader; bytes that are no
// such packet are passed over up to the next start code. Feed appends to packets as whole PES
// packets come; Finish hands on what is left.
class PesTeletextReader {
 public:
  explicit PesTeletextReader(std::vector<T42Packet>& packets);
  ~PesTeletextReader();
  PesTeletextReader(const PesTeletextReader&) = delete;
  PesTeletextReader& operator=(const PesTeletextReader&) = delete;
  void Feed(const uint8_t* data, size_t size);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes the packets as a transport stream: PAT and PMT (program 1, PMT PID 0x100) every 12
// frames, the teletext on PID 0x101 with a teletext descriptor naming initial_page, 32 packets a
// frame (16 lines a field: lines 7..22 and 320..335), 25 frames a second, each frame after a
// packet of the programme clock on PID 0x102 at the frame's time stamp (so that a streaming
// server can send the recording in real time). Output goes to sink in
// 188-byte packets; false when libzvbi refuses the data or the sink fails.
bool WriteTeletextTs(const std::vector<T42Packet>& packets, int initial_page,
                     const std::function<bool(const uint8_t* data, size_t size)>& sink);

}  // namespace zentar::sim
