#include "sim/broadcast_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_files.h"
#include "sim/dvb_ts.h"
#include "sim/packet_loop.h"

namespace zentar::sim {

namespace {

// Decoding alone would also accept a corrected bit error, so the nibble is encoded again and
// compared with the byte. An offset without a whole packet left gives false, which lets callers
// test positions beyond the end.
bool ExactAddress(const uint8_t* data, size_t size, size_t pos) {
  if (pos + kPacketSize > size) return false;
  const auto low = DecodeHamming84(data[pos]), high = DecodeHamming84(data[pos + 1]);
  return low && high && EncodeHamming84(*low) == data[pos] &&
         EncodeHamming84(*high) == data[pos + 1];
}

// Lenient test without a range check: the caller must know that two bytes are there.
bool AddressDecodes(const uint8_t* data, size_t pos) {
  return DecodeHamming84(data[pos]) && DecodeHamming84(data[pos + 1]);
}

// The first offset from pos on, below stop, where the grid is found; npos when there is none.
size_t FindGridBefore(const uint8_t* data, size_t size, size_t pos, size_t stop) {
  for (; pos < stop && pos + kPacketSize <= size; ++pos) {
    const size_t whole = std::min<size_t>(3, (size - pos) / kPacketSize);
    int exact = 0;
    for (size_t k = 0; k < whole; ++k) exact += ExactAddress(data, size, pos + k * kPacketSize);
    if (exact >= (whole >= 2 ? 2 : 1)) return pos;
  }
  return std::string::npos;
}

// The first offset from pos on where the grid is found; size when there is none.
size_t FindGrid(const uint8_t* data, size_t size, size_t pos) {
  const size_t found = FindGridBefore(data, size, pos, size);
  return found == std::string::npos ? size : found;
}

// The T42 packets of bytes that come in pieces: the rules of ReadT42Packets, with the bytes
// whose meaning depends on what follows (up to three packets) kept for the next piece.
class T42Scanner {
 public:
  explicit T42Scanner(std::vector<T42Packet>& packets) : packets_(packets) {}
  void Feed(const uint8_t* data, size_t size, bool last) {
    carry_.insert(carry_.end(), data, data + size);
    const size_t used = Scan(carry_.data(), carry_.size(), last);
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<long>(used));
    if (last) carry_.clear();
  }

 private:
  static constexpr size_t kLookAhead = 3 * kPacketSize;

  size_t Scan(const uint8_t* data, size_t size, bool last) {
    size_t pos = searching_ ? Grid(data, size, 0, last) : 0;
    while (pos + kPacketSize <= size) {
      if (!last && (searching_ || pos + kLookAhead > size)) return pos;
      const bool confirmed = ExactAddress(data, size, pos) ||
                             ExactAddress(data, size, pos + kPacketSize) ||
                             ExactAddress(data, size, pos + 2 * kPacketSize);
      if (confirmed && AddressDecodes(data, pos)) {
        T42Packet& p = packets_.emplace_back();
        std::memcpy(p.data(), data + pos, kPacketSize);
        pos += kPacketSize;
      } else if (confirmed) {
        pos += kPacketSize;  // a damaged packet on a sound grid
      } else {
        pos = Grid(data, size, pos + 1, last);
      }
    }
    return std::min(pos, size);
  }

  // FindGrid, except that short of the end of the stream only the offsets with three packets
  // behind them are tried; searching_ stays set when none of them fits.
  size_t Grid(const uint8_t* data, size_t size, size_t pos, bool last) {
    searching_ = false;
    if (last) return FindGrid(data, size, pos);
    const size_t stop = size >= kLookAhead ? size - kLookAhead + 1 : 0;
    const size_t found = FindGridBefore(data, size, pos, stop);
    if (found != std::string::npos) return found;
    searching_ = true;
    return std::max(pos, stop);
  }

  std::vector<T42Packet>& packets_;
  std::vector<uint8_t> carry_;
  bool searching_ = true;
};

}  // namespace

std::vector<T42Packet> ReadT42Packets(const uint8_t* data, size_t size) {
  std::vector<T42Packet> packets;
  T42Scanner scanner(packets);
  scanner.Feed(data, size, true);
  return packets;
}

std::vector<T42Packet> ReadT42PacketsInPieces(const uint8_t* data, size_t size, size_t piece) {
  std::vector<T42Packet> packets;
  T42Scanner scanner(packets);
  piece = std::max<size_t>(piece, 1);
  for (size_t at = 0; at < size; at += piece)
    scanner.Feed(data + at, std::min(piece, size - at), false);
  scanner.Feed(nullptr, 0, true);
  return packets;
}

bool LooksLikeTransportStream(const uint8_t* data, size_t size) {
  // The stream may start in the middle of a packet, hence the 188 offsets. Fewer than 376 bytes
  // never pass, as two sync bytes are the least accepted.
  for (size_t start = 0; start < kTsPacketSize && start + 2 * kTsPacketSize <= size; ++start) {
    const size_t whole = std::min<size_t>(5, (size - start) / kTsPacketSize);
    size_t k = 0;
    while (k < whole && data[start + k * kTsPacketSize] == 0x47) ++k;
    if (k == whole) return true;
  }
  return false;
}

namespace {

// A recording is read in pieces, so that a file of gigabytes costs little memory. Its first
// 32 MB come at once: the teletext stream of a transport stream is looked for there. Of a long
// recording the first GiB is read, and at most kMaxPackets packets are kept (22 minutes of
// play; a teletext carousel repeats within minutes).
constexpr size_t kHeadBytes = size_t{32} << 20;
constexpr size_t kPieceBytes = size_t{4} << 20;
constexpr size_t kMaxBytes = size_t{1} << 30;
constexpr size_t kMaxPackets = size_t{1} << 20;

// Reads up to size bytes; fewer at the end of the file (or when it shrank meanwhile). -1 on
// an error before anything was read.
long ReadPiece(int fd, uint8_t* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && got == 0) return -1;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long>(got);
}

}  // namespace

bool ReadBroadcastPackets(const std::string& path, std::vector<T42Packet>& packets,
                          std::string* error) {
  packets.clear();
  if (path.empty()) {
    if (error) *error = "Keine Sendedatei angegeben";
    return false;
  }
  std::string name = path;
  if (!FileExists(name)) {
    const std::string dos = ResolveDosPath(path);
    if (FileExists(dos)) name = dos;
  }
  // not mapped: a file that shrinks while it is read must not take the program down
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error)
      *error =
          (errno == ENOENT ? "Sendedatei nicht gefunden: " : "Sendedatei nicht lesbar: ") + name;
    return false;
  }
  struct stat st {};
  std::vector<uint8_t> bytes;
  long got = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.resize(std::min(kHeadBytes, static_cast<size_t>(std::max<off_t>(st.st_size, 1))));
    got = ReadPiece(fd, bytes.data(), bytes.size());
  }
  if (got < 0) {
    close(fd);
    if (error) *error = "Sendedatei nicht lesbar: " + name;
    return false;
  }
  bool end = static_cast<size_t>(got) < bytes.size();
  bytes.resize(static_cast<size_t>(got));
  size_t total = bytes.size();
  // the pieces after the first, each handed to feed(data, size, last)
  auto rest = [&](const auto& feed) {  // feed(data, size, last)
    while (!end && total < kMaxBytes && packets.size() < kMaxPackets) {
      bytes.resize(kPieceBytes);
      long n = ReadPiece(fd, bytes.data(), bytes.size());
      if (n < 0) n = 0;  // what was read counts
      end = static_cast<size_t>(n) < bytes.size();
      total += static_cast<size_t>(n);
      feed(bytes.data(), static_cast<size_t>(n), false);
    }
  };
  if (LooksLikeTransportStream(bytes.data(), bytes.size())) {
    if (const auto pid = FindTeletextPid(bytes.data(), bytes.size())) {
      TsTeletextReader reader(*pid, packets);
      reader.Feed(bytes.data(), bytes.size());
      rest([&reader](const uint8_t* data, size_t size, bool) { reader.Feed(data, size); });
      reader.Finish();
    }
  } else {
    T42Scanner scanner(packets);
    const bool whole = end;  // the file was read with its first piece
    scanner.Feed(bytes.data(), bytes.size(), whole);
    rest([&scanner](const uint8_t* data, size_t size, bool) { scanner.Feed(data, size, false); });
    if (!whole) scanner.Feed(nullptr, 0, true);
  }
  close(fd);
  if (packets.size() > kMaxPackets) packets.resize(kMaxPackets);
  return true;
}

std::unique_ptr<PacketSource> OpenBroadcastFile(const std::string& path, std::string* error) {
  std::vector<T42Packet> packets;
  if (!ReadBroadcastPackets(path, packets, error)) return nullptr;
  // An empty list still makes a source; nullptr is kept for files that could not be read.
  return std::make_unique<PacketLoop>(std::move(packets));
}

}  // namespace zentar::sim
