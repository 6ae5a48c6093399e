/*
 * Packs magazine, row, page number, control bits and text into 42-byte teletext packets and
 * unpacks them again. Address and control values travel as Hamming-coded nibbles, while text
 * carries only odd parity. EncodeHeader and EncodeRow both fill bytes 0 and 1 through
 * EncodeAddress; DecodeHeader begins with DecodeAddress and gives up at the first nibble that
 * cannot be recovered. The encoders mask values to their field width instead of rejecting them.
 */
#include "sim/t42.h"

#include <bit>

namespace zentar::sim {

namespace {

// Bit order on air, least significant first: P1 D1 P2 D2 P3 D3 P4 D4.
constexpr uint8_t Hamming(int nibble) {
  const int d1 = nibble & 1, d2 = (nibble >> 1) & 1, d3 = (nibble >> 2) & 1, d4 = (nibble >> 3) & 1;
  const int p1 = 1 ^ d1 ^ d3 ^ d4;
  const int p2 = 1 ^ d1 ^ d2 ^ d4;
  const int p3 = 1 ^ d1 ^ d2 ^ d3;
  // Makes the count of ones in the whole byte odd: nibble 0 becomes 0x15 and nibble 1 becomes
  // 0x02.
  const int p4 = 1 ^ p1 ^ d1 ^ p2 ^ d2 ^ p3 ^ d3 ^ d4;
  return static_cast<uint8_t>(p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | p4 << 6 |
                              d4 << 7);
}

// Every byte within one bit of a code word decodes to that word's nibble; -1 otherwise.
struct DecodeTable {
  int8_t nibble[256];
  constexpr DecodeTable() : nibble{} {
    for (int b = 0; b < 256; ++b) {
      nibble[b] = -1;
      for (int n = 0; n < 16; ++n) {
        // Code words differ in at least four bits, so at most one nibble can match: 16 words with
        // 9 bytes each give 144 decodable bytes, and the other 112 stay -1.
        if (std::popcount(static_cast<unsigned>(b ^ Hamming(n))) <= 1)
          nibble[b] = static_cast<int8_t>(n);
      }
    }
  }
};
constexpr DecodeTable kDecode;

}  // namespace

uint8_t EncodeHamming84(int nibble) {
  return Hamming(nibble & 15);
}

std::optional<int> DecodeHamming84(uint8_t byte) {
  const int n = kDecode.nibble[byte];
  if (n < 0) return std::nullopt;
  return n;
}

uint8_t WithOddParity(uint8_t seven_bits) {
  const uint8_t c = seven_bits & 0x7F;
  // 0x41 has two ones and becomes 0xC1; 0x43 has three and stays.
  return (std::popcount(static_cast<unsigned>(c)) % 2 == 0) ? static_cast<uint8_t>(c | 0x80) : c;
}

bool HasOddParity(uint8_t byte) {
  return std::popcount(static_cast<unsigned>(byte)) % 2 == 1;
}

void EncodeAddress(const PacketAddress& address, T42Packet& packet) {
  const int magazine = address.magazine & 7;
  // The row's lowest bit shares this nibble with the magazine: magazine 1, row 25 gives nibbles 9
  // and 12, and DecodeAddress joins the row again as 1 | 24.
  packet[0] = EncodeHamming84(magazine | (address.row & 1) << 3);
  packet[1] = EncodeHamming84((address.row >> 1) & 15);
}

std::optional<PacketAddress> DecodeAddress(const T42Packet& packet) {
  const auto low = DecodeHamming84(packet[0]);
  const auto high = DecodeHamming84(packet[1]);
  if (!low || !high) return std::nullopt;
  PacketAddress address;
  address.magazine = (*low & 7) == 0 ? 8 : (*low & 7);
  address.row = (*low >> 3) | (*high << 1);
  return address;
}

T42Packet EncodeHeader(const PageHeader& h) {
  T42Packet p{};
  EncodeAddress({h.magazine, 0}, p);
  p[2] = EncodeHamming84(h.page_units);
  p[3] = EncodeHamming84(h.page_tens);
  p[4] = EncodeHamming84(h.subcode_units);
  p[5] = EncodeHamming84((h.subcode_tens & 7) | h.erase_page << 3);
  p[6] = EncodeHamming84(h.subcode_hundreds);
  p[7] = EncodeHamming84((h.subcode_thousands & 3) | h.newsflash << 2 | h.subtitle << 3);
  p[8] = EncodeHamming84(h.suppress_header | h.update << 1 | h.interrupted_sequence << 2 |
                         h.inhibit_display << 3);
  // National option 4 with the serial bit set makes 9, from which DecodeHeader takes 9 & 1 = 1 and
  // 9 >> 1 = 4.
  p[9] = EncodeHamming84(h.magazine_serial | (h.national_option & 7) << 1);
  for (int i = 0; i < 32; ++i) p[10 + i] = WithOddParity(h.text[i]);
  return p;
}

std::optional<PageHeader> DecodeHeader(const T42Packet& p) {
  const auto address = DecodeAddress(p);
  if (!address || address->row != 0) return std::nullopt;
  int n[8];
  for (int i = 0; i < 8; ++i) {
    const auto v = DecodeHamming84(p[2 + i]);
    // One lost control byte drops the whole header, since the page number or flags would be
    // unknown; a text byte with bad parity costs one column.
    if (!v) return std::nullopt;
    n[i] = *v;
  }
  PageHeader h;
  h.magazine = address->magazine;
  h.page_units = n[0];
  h.page_tens = n[1];
  h.subcode_units = n[2];
  h.subcode_tens = n[3] & 7;
  h.erase_page = (n[3] >> 3) & 1;
  h.subcode_hundreds = n[4];
  h.subcode_thousands = n[5] & 3;
  h.newsflash = (n[5] >> 2) & 1;
  h.subtitle = (n[5] >> 3) & 1;
  h.suppress_header = n[6] & 1;
  h.update = (n[6] >> 1) & 1;
  h.interrupted_sequence = (n[6] >> 2) & 1;
  h.inhibit_display = (n[6] >> 3) & 1;
  h.magazine_serial = n[7] & 1;
  h.national_option = (n[7] >> 1) & 7;
  for (int i = 0; i < 32; ++i) {
    const uint8_t b = p[10 + i];
    h.text[i] = HasOddParity(b) ? (b & 0x7F) : ' ';
  }
  return h;
}

T42Packet EncodeRow(int magazine, int row, const std::array<uint8_t, 40>& codes) {
  T42Packet p{};
  EncodeAddress({magazine, row}, p);
  for (int i = 0; i < 40; ++i) p[2 + i] = WithOddParity(codes[i]);
  return p;
}

}  // namespace zentar::sim
