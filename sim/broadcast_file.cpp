#include "sim/broadcast_file.h"

#include <fcntl.h>
#include <sys/mman.h>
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

bool ExactAddress(const uint8_t* data, size_t size, size_t pos) {
  if (pos + kPacketSize > size) return false;
  const auto low = DecodeHamming84(data[pos]), high = DecodeHamming84(data[pos + 1]);
  return low && high && EncodeHamming84(*low) == data[pos] &&
         EncodeHamming84(*high) == data[pos + 1];
}

bool AddressDecodes(const uint8_t* data, size_t pos) {
  return DecodeHamming84(data[pos]) && DecodeHamming84(data[pos + 1]);
}

// The first offset from pos on where the grid is found; size when there is none.
size_t FindGrid(const uint8_t* data, size_t size, size_t pos) {
  for (; pos + kPacketSize <= size; ++pos) {
    const size_t whole = std::min<size_t>(3, (size - pos) / kPacketSize);
    int exact = 0;
    for (size_t k = 0; k < whole; ++k) exact += ExactAddress(data, size, pos + k * kPacketSize);
    if (exact >= (whole >= 2 ? 2 : 1)) return pos;
  }
  return size;
}

// A file's bytes, mapped read-only.
class MappedFile {
 public:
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
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      ok = p != MAP_FAILED;
      if (ok) data_ = static_cast<const uint8_t*>(p), size_ = static_cast<size_t>(st.st_size);
    }
    close(fd);
    if (!ok && error) *error = "Sendedatei nicht lesbar: " + path;
    return ok;
  }
  ~MappedFile() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
  }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

std::vector<T42Packet> ReadT42Packets(const uint8_t* data, size_t size) {
  std::vector<T42Packet> packets;
  size_t pos = FindGrid(data, size, 0);
  while (pos + kPacketSize <= size) {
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
  if (!FileExists(name)) {
    const std::string dos = ResolveDosPath(path);
    if (FileExists(dos)) name = dos;
  }
  MappedFile file;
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
  return std::make_unique<PacketLoop>(std::move(packets));
}

}  // namespace zentar::sim
