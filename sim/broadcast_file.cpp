/*
 * Reads a broadcast file into memory, decides whether it is a transport stream or plain T42
 * packets, and hands the packets on as a list or as an endless carousel. OpenBroadcastFile goes
 * through ReadBroadcastPackets, which finds the file, loads it with FileBytes and passes the bytes
 * to one of the two extractors. For T42 data, FindGrid and ReadT42Packets share the address tests,
 * a strict one to fix the packet boundaries and a lenient one to accept a single packet.
 */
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

// The first offset from pos on where the grid is found; size when there is none.
size_t FindGrid(const uint8_t* data, size_t size, size_t pos) {
  for (; pos + kPacketSize <= size; ++pos) {
    // With 100 bytes left there are two whole packets and both must be exact; with 60 left there
    // is one, and it alone decides.
    const size_t whole = std::min<size_t>(3, (size - pos) / kPacketSize);
    int exact = 0;
    for (size_t k = 0; k < whole; ++k) exact += ExactAddress(data, size, pos + k * kPacketSize);
    if (exact >= (whole >= 2 ? 2 : 1)) return pos;
  }
  // No packet fits at this offset, so the loop in ReadT42Packets ends.
  return size;
}

// The bytes of a broadcast file, read into memory (not mapped: a file that shrinks while it
// is read must not take the program down). Of a long recording the first kMaxBytes are taken:
// a teletext carousel repeats within minutes.
class FileBytes {
 public:
  static constexpr size_t kMaxBytes = size_t{1} << 30;
  bool Open(const std::string& path, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error)
        *error =
            (errno == ENOENT ? "Sendedatei nicht gefunden: " : "Sendedatei nicht lesbar: ") + path;
      return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
      bytes_.resize(std::min(static_cast<size_t>(st.st_size), kMaxBytes));
      size_t got = 0;
      while (ok && got < bytes_.size()) {
        ssize_t n = read(fd, bytes_.data() + got, bytes_.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // shorter than it was: what was read counts
        got += static_cast<size_t>(n);
      }
      // A file with a size from which nothing could be read is an error; an empty file is not, and
      // simply has no packets.
      ok = got > 0 || bytes_.empty();
      bytes_.resize(got);
    }
    close(fd);
    if (!ok && error) *error = "Sendedatei nicht lesbar: " + path;
    return ok;
  }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<T42Packet> ReadT42Packets(const uint8_t* data, size_t size) {
  std::vector<T42Packet> packets;
  size_t pos = FindGrid(data, size, 0);
  while (pos + kPacketSize <= size) {
    // A packet with a corrected address needs an exact one among the next two. At the end of the
    // data these do not exist, so there only an exact address counts.
    const bool confirmed = ExactAddress(data, size, pos) ||
                           ExactAddress(data, size, pos + kPacketSize) ||
                           ExactAddress(data, size, pos + 2 * kPacketSize);
    if (confirmed && AddressDecodes(data, pos)) {
      T42Packet& p = packets.emplace_back();
      std::memcpy(p.data(), data + pos, kPacketSize);
      pos += kPacketSize;
    } else if (confirmed) {
      pos += kPacketSize;  // a damaged packet on a sound grid
    } else {
      pos = FindGrid(data, size, pos + 1);
    }
  }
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

bool ReadBroadcastPackets(const std::string& path, std::vector<T42Packet>& packets,
                          std::string* error) {
  packets.clear();
  if (path.empty()) {
    if (error) *error = "Keine Sendedatei angegeben";
    return false;
  }
  std::string name = path;
  // The name is tried as given first. When the DOS form does not exist either, it stays unchanged,
  // so the message shows what the user wrote.
  if (!FileExists(name)) {
    const std::string dos = ResolveDosPath(path);
    if (FileExists(dos)) name = dos;
  }
  FileBytes file;
  if (!file.Open(name, error)) return false;
  if (LooksLikeTransportStream(file.data(), file.size())) {
    packets = TeletextPacketsFromTs(file.data(), file.size());
  } else {
    packets = ReadT42Packets(file.data(), file.size());
  }
  return true;
}

std::unique_ptr<PacketSource> OpenBroadcastFile(const std::string& path, std::string* error) {
  std::vector<T42Packet> packets;
  if (!ReadBroadcastPackets(path, packets, error)) return nullptr;
  // An empty list still makes a source; nullptr is kept for files that could not be read.
  return std::make_unique<PacketLoop>(std::move(packets));
}

}  // namespace zentar::sim
