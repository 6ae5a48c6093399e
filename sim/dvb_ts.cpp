#include "sim/dvb_ts.h"

#include <libzvbi.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace zentar::sim {

namespace {

constexpr size_t kSearchLimit = size_t{32} << 20;
constexpr size_t kMaxSection = 1024 + 3;
constexpr size_t kMaxPes = 65536 + 6;
constexpr int kNullPid = 0x1FFF;
constexpr int kPmtPid = 0x100, kTeletextPid = 0x101, kPcrPid = 0x102;
constexpr int kLinesPerFrame = 32;

// The MPEG-2 section CRC: most significant bit first, no final inversion. Run over a section
// including its stored CRC it gives 0, which is how Extract checks it.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

// A transport packet's parts.
struct TsPacket {
  int pid = 0;
  bool unit_start = false;
  int continuity = 0;
  const uint8_t* payload = nullptr;
  size_t payload_size = 0;
};

// Takes transport packets out of bytes that come in pieces, keeping in step with the sync
// bytes: a packet is taken where 0x47 starts it and the next one (or where it is the last
// whole packet of the stream); after a lost sync the next such place is searched byte by byte.
// Calls fn for every packet that carries a payload and no error bit. Bytes whose meaning
// depends on what follows are kept for the next piece.
class TsScanner {
 public:
  template <typename Fn>
  void Feed(const uint8_t* data, size_t size, bool last, Fn fn) {
    if (!carry_.empty()) {
      carry_.insert(carry_.end(), data, data + size);
      std::vector<uint8_t> bytes;
      bytes.swap(carry_);
      const size_t used = Scan(bytes.data(), bytes.size(), last, fn);
      carry_.assign(bytes.begin() + static_cast<long>(used), bytes.end());
    } else {
      const size_t used = Scan(data, size, last, fn);
      carry_.assign(data + used, data + size);
    }
    if (last) carry_.clear();
  }

 private:
  template <typename Fn>
  size_t Scan(const uint8_t* data, size_t size, bool last, Fn fn) {
    size_t pos = 0;
    for (;;) {
      if (!synced_) {
        for (;;) {
          if (pos + kTsPacketSize > size) return pos;
          if (pos + 2 * kTsPacketSize > size) {
            if (!last) return pos;  // the next packet decides
            if (data[pos] == 0x47) break;
          } else if (data[pos] == 0x47 && data[pos + kTsPacketSize] == 0x47) {
            break;
          }
          ++pos;
        }
        synced_ = true;
      }
      if (pos + kTsPacketSize > size) return pos;
      const uint8_t* p = data + pos;
      if (p[0] != 0x47) {
        synced_ = false;
        continue;
      }
      pos += kTsPacketSize;
      if (p[1] & 0x80) continue;  // transport error
      TsPacket t;
      t.pid = (p[1] & 0x1F) << 8 | p[2];
      t.unit_start = p[1] & 0x40;
      t.continuity = p[3] & 15;
      const int control = (p[3] >> 4) & 3;
      if (!(control & 1)) continue;  // no payload
      size_t offset = 4;
      if (control == 3) offset += 1 + p[4];
      if (offset >= kTsPacketSize) continue;
      t.payload = p + offset;
      t.payload_size = kTsPacketSize - offset;
      fn(t);
    }
  }

  bool synced_ = false;
  std::vector<uint8_t> carry_;
};

// Puts the sections of one PID together and hands each complete one with a sound CRC on.
class SectionAssembler {
 public:
  template <typename Fn>
  void Add(const TsPacket& t, Fn on_section) {
    const uint8_t* d = t.payload;
    size_t n = t.payload_size;
    if (t.unit_start) {
      // In a packet that starts a unit the first byte tells how many bytes still belong to the
      // previous section. Those complete the buffered section first; then the buffer restarts at
      // the new one. A pointer beyond the payload discards everything.
      const size_t pointer = d[0];
      if (1 + pointer > n) {
        buffer_.clear();
        return;
      }
      if (!buffer_.empty()) {
        buffer_.insert(buffer_.end(), d + 1, d + 1 + pointer);
        Extract(on_section);
      }
      buffer_.assign(d + 1 + pointer, d + n);
    } else {
      // Without a section begun there is nothing to continue, so the bytes are skipped until the
      // next unit start.
      if (buffer_.empty()) return;
      buffer_.insert(buffer_.end(), d, d + n);
    }
    Extract(on_section);
  }

 private:
  template <typename Fn>
  void Extract(Fn on_section) {
    while (buffer_.size() >= 3) {
      if (buffer_[0] == 0xFF) {  // stuffing up to the end of the packet
        buffer_.clear();
        return;
      }
      // The 12-bit length counts what follows the first three bytes: a length of 13 makes 16 bytes
      // in all. Totals below 7 could not hold a CRC.
      const size_t total = 3 + ((buffer_[1] & 0x0F) << 8 | buffer_[2]);
      if (total > kMaxSection || total < 3 + 4) {
        buffer_.clear();
        return;
      }
      if (buffer_.size() < total) return;
      // The pointer handed to on_section is valid during the call alone, because the section is
      // erased right afterwards. A section with a bad CRC is dropped and the next one in the
      // buffer is still tried.
      if ((buffer_[1] & 0x80) && Crc32(buffer_.data(), total) == 0)
        on_section(buffer_.data(), total);
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
    }
    if (buffer_.size() > kMaxSection) buffer_.clear();
  }

  std::vector<uint8_t> buffer_;
};

// The table part of a section with syntax: after the 8 header bytes, before the CRC.
struct SectionBody {
  const uint8_t* data;
  size_t size;
};
// The size test comes before s[5] is read, since Extract passes on sections as short as 7 bytes.
std::optional<SectionBody> Body(const uint8_t* s, size_t total, int table_id) {
  if (s[0] != table_id || total < 8 + 4 || !(s[5] & 1)) return std::nullopt;  // current tables only
  return SectionBody{s + 8, total - 8 - 4};
}

// Whether a PES packet starting here is private stream 1 with an EBU data identifier.
bool IsTeletextPes(const uint8_t* d, size_t n) {
  if (n < 9 || d[0] != 0 || d[1] != 0 || d[2] != 1 || d[3] != 0xBD) return false;
  // The data identifier follows the optional header, whose length is in byte 8. FindTeletextPid
  // passes one transport payload, so the header has to end within it to be recognised.
  const size_t at = 9 + static_cast<size_t>(d[8]);
  return at < n && d[at] >= 0x10 && d[at] <= 0x1F;
}

// Gives the data units without a line number (line offset 0) the lines of their field in turn.
void NumberLines(std::vector<uint8_t>& pes) {
  size_t pos = 9 + static_cast<size_t>(pes[8]) + 1;
  int next[2] = {7, 7};
  while (pos + 2 <= pes.size()) {
    const int id = pes[pos];
    const size_t length = pes[pos + 1];
    if (pos + 2 + length > pes.size()) break;
    if ((id == 0x02 || id == 0x03 || id == 0xC0 || id == 0xC1) && length >= 1) {
      uint8_t& b = pes[pos + 2];
      int& line = next[(b >> 5) & 1];
      if ((b & 0x1F) == 0 && line <= 22) b = static_cast<uint8_t>((b & 0xE0) | line++);
    }
    pos += 2 + length;
  }
}

// Called by libzvbi during a feed; user is the packet vector of TeletextPacketsFromTs, which must
// outlive the demultiplexer.
vbi_bool CollectLines(vbi_dvb_demux*, void* user, const vbi_sliced* sliced, unsigned int lines,
                      int64_t) {
  auto* out = static_cast<std::vector<T42Packet>*>(user);
  for (unsigned int i = 0; i < lines; ++i) {
    if (!(sliced[i].id & VBI_SLICED_TELETEXT_B)) continue;
    T42Packet& p = out->emplace_back();
    std::memcpy(p.data(), sliced[i].data, kPacketSize);
  }
  return TRUE;
}

// A PES packet that makes libzvbi hand on the frame before it: one data unit on line 7.
std::vector<uint8_t> ClosingPes() {
  std::vector<uint8_t> pes = {0,    0,    1,    0xBD, 0,    184 - 6, 0x84,
                              0x80, 0x24, 0x21, 0x00, 0x01, 0x00,    0x01};
  // The sizes add up to the 184 bytes declared above: 45 of header, 5 up to the framing code, 42
  // of packet data, then two stuffing units of 46.
  pes.resize(9 + 0x24, 0xFF);
  for (uint8_t b : {0x10, 0x02, 0x2C, 0xE0 | 7, 0xE4}) pes.push_back(b);  // line 7, framing code
  pes.resize(pes.size() + kPacketSize, 0);
  while (pes.size() < 184) {  // stuffing units
    pes.push_back(0xFF);
    pes.push_back(0x2C);
    pes.resize(pes.size() + 0x2C, 0xFF);
  }
  return pes;
}

// A packet of the programme clock alone: an adaptation field with the PCR (base in 90 kHz,
// no extension), no payload.
void WritePcr(uint8_t* packet, int64_t base) {
  std::memset(packet, 0xFF, kTsPacketSize);
  packet[0] = 0x47;
  packet[1] = static_cast<uint8_t>(kPcrPid >> 8);
  packet[2] = static_cast<uint8_t>(kPcrPid & 0xFF);
  packet[3] = 0x20;  // adaptation field only; the continuity counter stays
  packet[4] = 183;
  packet[5] = 0x10;  // PCR flag
  packet[6] = static_cast<uint8_t>(base >> 25);
  packet[7] = static_cast<uint8_t>(base >> 17);
  packet[8] = static_cast<uint8_t>(base >> 9);
  packet[9] = static_cast<uint8_t>(base >> 1);
  packet[10] = static_cast<uint8_t>((base & 1) << 7 | 0x7E);
  packet[11] = 0;
}

// The section has to fit in the 183 bytes after the pointer field. The 0xFF fill doubles as
// stuffing, at which Extract stops. Each PID needs its own continuity counter.
void WritePsi(uint8_t* packet, int pid, int& continuity, const std::vector<uint8_t>& section) {
  std::memset(packet, 0xFF, kTsPacketSize);
  packet[0] = 0x47;
  packet[1] = static_cast<uint8_t>(0x40 | pid >> 8);
  packet[2] = static_cast<uint8_t>(pid & 0xFF);
  packet[3] = static_cast<uint8_t>(0x10 | (continuity++ & 15));
  packet[4] = 0;  // pointer field
  std::memcpy(packet + 5, section.data(), section.size());
}

// Takes a section with two placeholder bytes for the length. The length counts everything after
// itself including the CRC, so 12 bytes in give 13; it is set first because the CRC covers it.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> s) {
  const size_t length = s.size() - 3 + 4;
  s[1] = static_cast<uint8_t>(0xB0 | length >> 8);
  s[2] = static_cast<uint8_t>(length & 0xFF);
  const uint32_t crc = Crc32(s.data(), s.size());
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return s;
}

}  // namespace

// Program map PIDs a search keeps track of at most: a hostile table could name thousands.
constexpr size_t kMaxProgramMaps = 64;
// Without tables, the PES packets of a stream name it once this many have come, or earlier
// when the tables that came name no teletext.
constexpr int kPesWithoutTables = 25;
constexpr int kPesWithTables = 250;

struct TeletextPidSearch::State {
  std::set<int> pmt_pids, pmt_seen;
  std::map<int, SectionAssembler> sections;
  std::optional<int> from_table, from_pes;
  bool pat_seen = false;
  int pes_count = 0;
  TsScanner scanner;

  void Packet(const TsPacket& t) {
    if (from_table) return;
    if (t.pid == 0 || pmt_pids.count(t.pid)) {
      sections[t.pid].Add(t, [&](const uint8_t* s, size_t total) { Section(t.pid, s, total); });
    } else if (t.unit_start && t.pid != kNullPid && IsTeletextPes(t.payload, t.payload_size)) {
      if (!from_pes) from_pes = t.pid;
      if (t.pid == *from_pes) ++pes_count;
    }
  }

  void Section(int pid, const uint8_t* s, size_t total) {
    if (from_table) return;
    if (pid == 0) {
      auto body = Body(s, total, 0x00);
      if (!body) return;
      pat_seen = true;
      for (size_t i = 0; i + 4 <= body->size; i += 4) {
        const int program = body->data[i] << 8 | body->data[i + 1];
        const int map = (body->data[i + 2] & 0x1F) << 8 | body->data[i + 3];
        if (program != 0 && map != 0 && map != kNullPid && pmt_pids.size() < kMaxProgramMaps)
          pmt_pids.insert(map);
      }
      return;
    }
    auto body = Body(s, total, 0x02);
    if (!body || body->size < 4) return;
    pmt_seen.insert(pid);
    const uint8_t* d = body->data;
    size_t pos = 4 + ((d[2] & 0x0F) << 8 | d[3]);  // after PCR PID and program descriptors
    while (pos + 5 <= body->size && !from_table) {
      const int es = (d[pos + 1] & 0x1F) << 8 | d[pos + 2];
      const size_t info = (d[pos + 3] & 0x0F) << 8 | d[pos + 4];
      const size_t end = std::min(pos + 5 + info, body->size);
      for (size_t k = pos + 5; k + 2 <= end; k += 2 + d[k + 1])
        if (d[k] == 0x56) from_table = es;
      pos += 5 + info;
    }
  }
};

TeletextPidSearch::TeletextPidSearch() : state_(std::make_unique<State>()) {}
TeletextPidSearch::~TeletextPidSearch() = default;

void TeletextPidSearch::Feed(const uint8_t* data, size_t size, bool last) {
  state_->scanner.Feed(data, size, last, [this](const TsPacket& t) { state_->Packet(t); });
}

void TeletextPidSearch::Section(int pid, const uint8_t* section, size_t size) {
  // as the transport stream's sections are taken: whole, within their length, with a sound CRC
  if (size < 3) return;
  const size_t total = 3 + ((section[1] & 0x0F) << 8 | section[2]);
  if (total > size || total > kMaxSection || total < 3 + 4 || !(section[1] & 0x80) ||
      Crc32(section, total) != 0)
    return;
  if (pid == 0 || state_->pmt_pids.count(pid)) state_->Section(pid, section, total);
}

std::optional<int> TeletextPidSearch::FromTable() const {
  return state_->from_table;
}

std::optional<int> TeletextPidSearch::Found() const {
  return state_->from_table ? state_->from_table : state_->from_pes;
}

std::optional<int> TeletextPidSearch::Decided() const {
  const State& s = *state_;
  if (s.from_table || !s.from_pes) return s.from_table;
  const bool tables_done =
      s.pat_seen && !s.pmt_pids.empty() &&
      std::includes(s.pmt_seen.begin(), s.pmt_seen.end(), s.pmt_pids.begin(), s.pmt_pids.end());
  if (tables_done || (!s.pat_seen && s.pes_count >= kPesWithoutTables) ||
      s.pes_count >= kPesWithTables)
    return s.from_pes;
  return std::nullopt;
}

std::vector<int> TeletextPidSearch::ProgramMapPids() const {
  return {state_->pmt_pids.begin(), state_->pmt_pids.end()};
}

std::optional<int> FindTeletextPid(const uint8_t* data, size_t size) {
  TeletextPidSearch search;
  search.Feed(data, std::min(size, kSearchLimit), true);
  return search.Found();
}

namespace {

// Hands whole PES packets of teletext to libzvbi's demultiplexer; the lines come out into
// packets.
struct PesFeed {
  explicit PesFeed(std::vector<T42Packet>& packets)
      : demux(vbi_dvb_pes_demux_new(CollectLines, &packets)) {}
  ~PesFeed() {
    if (demux) vbi_dvb_demux_delete(demux);
  }
  PesFeed(const PesFeed&) = delete;
  PesFeed& operator=(const PesFeed&) = delete;

  // A PES packet that is teletext and holds its whole length.
  void Pes(std::vector<uint8_t>& pes) {
    if (!demux || pes.size() < 9 || !IsTeletextPes(pes.data(), pes.size())) return;
    const size_t length = pes[4] << 8 | pes[5];
    if (length == 0 || pes.size() < 6 + length) return;
    pes.resize(6 + length);
    NumberLines(pes);
    vbi_dvb_demux_feed(demux, pes.data(), static_cast<unsigned int>(pes.size()));
  }

  // The frame libzvbi still holds.
  void Finish() {
    if (!demux) return;
    const std::vector<uint8_t> closing = ClosingPes();
    vbi_dvb_demux_feed(demux, closing.data(), static_cast<unsigned int>(closing.size()));
    vbi_dvb_demux_delete(demux);
    demux = nullptr;
  }

  vbi_dvb_demux* demux;
};

}  // namespace

struct TsTeletextReader::State {
  State(int pid, std::vector<T42Packet>& packets) : pid(pid), feed(packets) {}
  int pid;
  PesFeed feed;
  TsScanner scanner;
  std::vector<uint8_t> pes;
  bool assembling = false;
  int last_continuity = -1;

  void FinishPes() {
    if (assembling) feed.Pes(pes);
    pes.clear();
    assembling = false;
  }

  void Packet(const TsPacket& t) {
    if (t.pid != pid) return;
    const bool duplicate = t.continuity == last_continuity;
    const bool in_order = t.continuity == ((last_continuity + 1) & 15);
    last_continuity = t.continuity;
    if (t.unit_start) {
      FinishPes();
      assembling = true;
    } else if (duplicate) {
      return;
    } else if (!in_order) {
      pes.clear();
      assembling = false;
    }
    if (!assembling) return;
    pes.insert(pes.end(), t.payload, t.payload + t.payload_size);
    if (pes.size() > kMaxPes) pes.clear(), assembling = false;
  }
};

TsTeletextReader::TsTeletextReader(int pid, std::vector<T42Packet>& packets)
    : state_(std::make_unique<State>(pid, packets)) {}

TsTeletextReader::~TsTeletextReader() = default;

void TsTeletextReader::Feed(const uint8_t* data, size_t size) {
  if (!state_->feed.demux) return;
  state_->scanner.Feed(data, size, false, [this](const TsPacket& t) { state_->Packet(t); });
}

void TsTeletextReader::Finish() {
  if (!state_->feed.demux) return;
  state_->scanner.Feed(nullptr, 0, true, [this](const TsPacket& t) { state_->Packet(t); });
  state_->FinishPes();
  state_->feed.Finish();
}

// Whether the data units of a teletext PES packet fill it to its end, as they do in one that
// came whole (a packet that lost bytes and took its successor's in their place does not).
bool UnitsFit(const std::vector<uint8_t>& pes) {
  size_t pos = 9 + static_cast<size_t>(pes[8]) + 1;
  while (pos + 2 <= pes.size()) pos += 2 + static_cast<size_t>(pes[pos + 1]);
  return pos == pes.size();
}

struct PesTeletextReader::State {
  explicit State(std::vector<T42Packet>& packets) : feed(packets) {}
  PesFeed feed;
  std::vector<uint8_t> buffer;

  // Takes the whole packets at the front of the buffer; bytes before a start code go.
  void Scan() {
    const size_t size = buffer.size();
    size_t pos = 0;
    for (;;) {
      size_t at = pos;
      while (at + 4 <= size && !(buffer[at] == 0 && buffer[at + 1] == 0 && buffer[at + 2] == 1 &&
                                 buffer[at + 3] == 0xBD))
        ++at;
      if (at + 4 > size) {  // no start code: kept are the last bytes, which may begin one
        pos = std::max(pos, size >= 3 ? size - 3 : 0);
        break;
      }
      pos = at;
      if (pos + 6 > size) break;
      const size_t length = buffer[pos + 4] << 8 | buffer[pos + 5];
      if (pos + 6 + length > size) break;
      std::vector<uint8_t> pes(buffer.begin() + static_cast<long>(pos),
                               buffer.begin() + static_cast<long>(pos + 6 + length));
      if (length != 0 && IsTeletextPes(pes.data(), pes.size()) && UnitsFit(pes)) {
        feed.Pes(pes);
        pos += 6 + length;
      } else {
        ++pos;  // a start code inside other data, or a packet without its length
      }
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(pos));
  }
};

PesTeletextReader::PesTeletextReader(std::vector<T42Packet>& packets)
    : state_(std::make_unique<State>(packets)) {}

PesTeletextReader::~PesTeletextReader() = default;

void PesTeletextReader::Feed(const uint8_t* data, size_t size) {
  while (size > 0 && state_->feed.demux) {
    const size_t n = std::min(size, kMaxPes);
    state_->buffer.insert(state_->buffer.end(), data, data + n);
    state_->Scan();
    data += n;
    size -= n;
  }
}

void PesTeletextReader::Finish() {
  state_->buffer.clear();
  state_->feed.Finish();
}

std::vector<T42Packet> TeletextPacketsFromTs(const uint8_t* data, size_t size) {
  std::vector<T42Packet> packets;
  const auto pid = FindTeletextPid(data, size);
  if (!pid) return packets;
  TsTeletextReader reader(*pid, packets);
  reader.Feed(data, size);
  reader.Finish();
  return packets;
}

namespace {

// Links the multiplexer callback to the caller's sink. Once ok is false the sink is not called by
// ToSink again, and the false return makes libzvbi stop.
struct MuxState {
  const std::function<bool(const uint8_t*, size_t)>* sink;
  bool ok = true;
};

vbi_bool ToSink(vbi_dvb_mux*, void* user, const uint8_t* packet, unsigned int size) {
  auto* state = static_cast<MuxState*>(user);
  if (state->ok && !(*state->sink)(packet, size)) state->ok = false;
  return state->ok;
}

}  // namespace

bool WriteTeletextTs(const std::vector<T42Packet>& packets, int initial_page,
                     const std::function<bool(const uint8_t* data, size_t size)>& sink) {
  const std::vector<uint8_t> pat =
      WithCrc({0x00, 0, 0, 0x00, 0x01, 0xC1, 0, 0, 0x00, 0x01,
               static_cast<uint8_t>(0xE0 | kPmtPid >> 8), kPmtPid & 0xFF});
  const int magazine = (initial_page >> 8) & 7;
  const std::vector<uint8_t> pmt =
      WithCrc({0x02,
               0,
               0,
               0x00,
               0x01,
               0xC1,
               0,
               0,
               static_cast<uint8_t>(0xE0 | kPcrPid >> 8),
               kPcrPid & 0xFF,
               0xF0,
               0x00,
               0x06,  // PES private data
               static_cast<uint8_t>(0xE0 | kTeletextPid >> 8),
               kTeletextPid & 0xFF,
               0xF0,
               0x07,
               0x56,
               0x05,
               'd',
               'e',
               'u',
               static_cast<uint8_t>(0x01 << 3 | magazine),  // initial page
               static_cast<uint8_t>(initial_page & 0xFF)});
  MuxState state{&sink};
  vbi_dvb_mux* mux = vbi_dvb_ts_mux_new(kTeletextPid, ToSink, &state);
  if (!mux) return false;
  vbi_dvb_mux_set_data_identifier(mux, 0x10);
  int pat_continuity = 0, pmt_continuity = 0;
  uint8_t psi[kTsPacketSize];
  std::vector<vbi_sliced> lines(kLinesPerFrame);
  for (size_t first = 0, frame = 0; first < packets.size() && state.ok;
       first += kLinesPerFrame, ++frame) {
    if (frame % 12 == 0) {
      WritePsi(psi, 0, pat_continuity, pat);
      state.ok = sink(psi, kTsPacketSize);
      WritePsi(psi, kPmtPid, pmt_continuity, pmt);
      state.ok = state.ok && sink(psi, kTsPacketSize);
    }
    WritePcr(psi, static_cast<int64_t>(frame) * 3600);
    state.ok = state.ok && sink(psi, kTsPacketSize);
    const size_t n = std::min<size_t>(kLinesPerFrame, packets.size() - first);
    for (size_t i = 0; i < n; ++i) {
      vbi_sliced& s = lines[i];
      std::memset(&s, 0, sizeof s);
      s.id = VBI_SLICED_TELETEXT_B;
      s.line = static_cast<uint32_t>(i < 16 ? 7 + i : 320 + i - 16);
      std::memcpy(s.data, packets[first + i].data(), kPacketSize);
    }
    if (state.ok &&
        !vbi_dvb_mux_feed(mux, lines.data(), static_cast<unsigned int>(n), VBI_SLICED_TELETEXT_B,
                          nullptr, nullptr, static_cast<int64_t>(frame) * 3600))
      state.ok = false;
  }
  vbi_dvb_mux_delete(mux);
  return state.ok;
}

}  // namespace zentar::sim
