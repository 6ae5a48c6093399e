// Small broadcasts for the card and driver tests: pages as T42 packets and filler.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sim/t42.h"

namespace zentar::sim {

struct TestPage {
  int magazine = 1, tens = 5, units = 0;
  int subcode = 0;  // four decimal digits: thousands, hundreds, tens, units
  int national_option = 4;
  bool magazine_serial = false;
  std::string clock = "12:34:56";
  std::vector<std::pair<int, std::string>> rows;  // packet number and text (7-bit codes)
};

inline std::array<uint8_t, 40> RowCodes(const std::string& text) {
  std::array<uint8_t, 40> codes;
  codes.fill(' ');
  for (size_t i = 0; i < text.size() && i < 40; ++i) codes[i] = static_cast<uint8_t>(text[i]);
  return codes;
}

inline PageHeader HeaderOf(const TestPage& p) {
  PageHeader h;
  h.magazine = p.magazine;
  h.page_tens = p.tens;
  h.page_units = p.units;
  h.subcode_thousands = p.subcode / 1000 % 10;
  h.subcode_hundreds = p.subcode / 100 % 10;
  h.subcode_tens = p.subcode / 10 % 10;
  h.subcode_units = p.subcode % 10;
  h.magazine_serial = p.magazine_serial;
  h.national_option = p.national_option;
  // columns 8..31 the service's name and date, 32..39 the clock
  std::string text = "ZENTAR TEXT  Mo 14.12.";
  text.resize(24, ' ');
  text += p.clock;
  const auto codes = RowCodes(text);
  std::copy(codes.begin(), codes.begin() + 32, h.text.begin());
  return h;
}

inline std::vector<T42Packet> PagePackets(const TestPage& p) {
  std::vector<T42Packet> packets = {EncodeHeader(HeaderOf(p))};
  for (const auto& [row, text] : p.rows)
    packets.push_back(EncodeRow(p.magazine, row, RowCodes(text)));
  return packets;
}

// Rows of another magazine: on air, but in no page the tests ask for.
inline std::vector<T42Packet> Filler(int count, int magazine = 7) {
  return std::vector<T42Packet>(count, EncodeRow(magazine, 1, RowCodes("filler")));
}

inline void Append(std::vector<T42Packet>& to, const std::vector<T42Packet>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace zentar::sim
