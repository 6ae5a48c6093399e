// Database files built by hand, byte by byte, for the loader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/layout.h"

namespace zentar::testing {

struct FixtureBlock {
  std::vector<uint8_t> bytes;  // padded to its length
};

// A data file: header, then blocks one after the other, then the gap table.
struct FixtureFiles {
  std::vector<uint8_t> data = std::vector<uint8_t>(kDataHeaderSize, 0);
  std::vector<std::pair<int64_t, uint16_t>> securities, depots;
  std::pair<int64_t, uint16_t> sectors{0, 0}, groups{0, 0};
  int sector_count = 0;
  bool group_pointer = true;
  std::vector<std::pair<int64_t, int64_t>> gaps;

  std::pair<int64_t, uint16_t> Append(std::vector<uint8_t> content) {
    int64_t pos = static_cast<int64_t>(data.size());
    content.resize(
        static_cast<std::size_t>(RoundedBlockLength(static_cast<int32_t>(content.size()))), 0);
    data.insert(data.end(), content.begin(), content.end());
    return {pos, static_cast<uint16_t>(content.size())};
  }
  std::vector<uint8_t> Data() const {
    std::vector<uint8_t> d = data;
    ByteWriter h;
    h.U16(1);
    h.U16(0);
    h.U32(static_cast<uint32_t>(data.size()));
    h.U16(static_cast<uint16_t>(gaps.size()));
    std::copy(h.bytes.begin(), h.bytes.end(), d.begin());
    for (auto [pos, len] : gaps) {
      ByteWriter g;
      g.U32(static_cast<uint32_t>(pos));
      g.U32(static_cast<uint32_t>(len));
      d.insert(d.end(), g.bytes.begin(), g.bytes.end());
    }
    return d;
  }
  std::vector<uint8_t> Index() const {
    ByteWriter w;
    w.U16(static_cast<uint16_t>(securities.size()));
    w.U16(static_cast<uint16_t>(depots.size()));
    w.U16(static_cast<uint16_t>(sector_count));
    auto ptr = [&](std::pair<int64_t, uint16_t> p) {
      w.U32(static_cast<uint32_t>(p.first));
      w.U16(p.second);
    };
    for (auto p : securities) ptr(p);
    for (auto p : depots) ptr(p);
    ptr(sectors);
    if (group_pointer) ptr(groups);
    return w.bytes;
  }
};

// A security block of the given version: one identifier per name, share type data as the
// version has it, closes (date, value).
inline std::vector<uint8_t> SecurityBlock(int version, const std::vector<std::string>& names,
                                          uint16_t number, uint8_t type_marks,
                                          const std::vector<uint8_t>& type_data,
                                          const std::vector<std::pair<uint16_t, uint16_t>>& closes,
                                          uint16_t factor = 100) {
  ByteWriter w;
  w.U8(static_cast<uint8_t>(version));
  w.U8(0);
  w.U8(static_cast<uint8_t>(names.size()));
  w.U8(type_marks);
  w.U16(factor);
  w.F32(0);
  w.U16(number);
  w.U16(0);
  for (const std::string& n : names) w.Str(n);
  w.Raw(type_data.data(), type_data.size());
  w.U16(static_cast<uint16_t>(closes.size()));
  if (version == 5) w.U16(0);
  for (auto [date, close] : closes) {
    w.U16(date);
    w.U16(close);
  }
  return w.bytes;
}

}  // namespace zentar::testing
