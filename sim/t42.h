// Teletext packets in the T42 form: two Hamming 8/4 address bytes (MRAG) and 40 data bytes.
// Data bytes of display rows carry 7 bits with odd parity; the header's page address and control
// bytes are Hamming 8/4 coded. These are the building blocks of both sides: the broadcast
// (stream files, the page tool) and the simulated card that receives it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zentar::sim {

constexpr int kPacketSize = 42;
using T42Packet = std::array<uint8_t, kPacketSize>;

// Hamming 8/4: the code byte of a nibble, and the nibble of a code byte. A single bit error is
// corrected; two or more give nullopt.
uint8_t EncodeHamming84(int nibble);
std::optional<int> DecodeHamming84(uint8_t byte);

// Seven bits plus the parity bit that makes the number of ones odd.
uint8_t WithOddParity(uint8_t seven_bits);
bool HasOddParity(uint8_t byte);

// Magazine 1..8 (8 is sent as 0) and packet number 0..31.
struct PacketAddress {
  int magazine = 8;
  int row = 0;
};
void EncodeAddress(const PacketAddress& address, T42Packet& packet);
std::optional<PacketAddress> DecodeAddress(const T42Packet& packet);

// The page header (packet X/0): page number within the magazine (tens and units, each 0..15),
// subcode (S1..S4: units 0..15, tens 0..7, hundreds 0..15, thousands 0..3), control bits C4..C14
// and the 32 text bytes of columns 8..39.
struct PageHeader {
  int magazine = 8;
  int page_tens = 0, page_units = 0;
  int subcode_units = 0, subcode_tens = 0, subcode_hundreds = 0, subcode_thousands = 0;
  bool erase_page = false;            // C4
  bool newsflash = false;             // C5
  bool subtitle = false;              // C6
  bool suppress_header = false;       // C7
  bool update = false;                // C8
  bool interrupted_sequence = false;  // C9
  bool inhibit_display = false;       // C10
  bool magazine_serial =
      false;                // C11: every header ends the page being sent, not only its magazine's
  int national_option = 0;  // C12 + 2*C13 + 4*C14; 4 is the German set
  std::array<uint8_t, 32> text{};  // columns 8..39, 7-bit codes (parity added when encoding)
};
T42Packet EncodeHeader(const PageHeader& header);
// Hamming errors in the address or control bytes give nullopt; the text is returned with the
// parity bits removed (a byte with bad parity becomes a space, as a decoder would blank it).
std::optional<PageHeader> DecodeHeader(const T42Packet& packet);

// A display row X/1..X/24 (or any packet with 40 parity-coded bytes): 40 7-bit codes.
T42Packet EncodeRow(int magazine, int row, const std::array<uint8_t, 40>& codes);

}  // namespace zentar::sim
