/*
 * Checks the T42 coding by round trips: nibbles through Hamming 8/4, then a whole header and a row
 * address through their encoders and decoders. Damaged bytes show the limits: Hamming bytes
 * survive one flipped bit, text bytes only reveal it.
 */
#include "sim/t42.h"

#include <gtest/gtest.h>

namespace zentar::sim {
namespace {

TEST(T42, HammingCodeWordsAndSingleBitCorrection) {
  // The code words of the nibbles 0..15 as broadcast.
  const uint8_t words[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                             0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(EncodeHamming84(n), words[n]) << n;
    for (int bit = 0; bit < 8; ++bit) {
      EXPECT_EQ(DecodeHamming84(static_cast<uint8_t>(words[n] ^ (1 << bit))), n)
          << n << " bit " << bit;
    }
    // Two flipped bits, as in 0x15 to 0x16 for nibble 0, must give no value rather than a wrong
    // nibble.
    EXPECT_FALSE(DecodeHamming84(static_cast<uint8_t>(words[n] ^ 0x03)).has_value()) << n;
  }
}

TEST(T42, HeaderRoundTripWithAddressAndParity) {
  PageHeader h;
  h.magazine = 8;
  h.page_tens = 0xA;
  h.page_units = 5;
  h.subcode_units = 3;
  h.subcode_tens = 7;
  h.subcode_hundreds = 2;
  h.subcode_thousands = 3;
  h.magazine_serial = true;
  h.national_option = 4;
  h.text.fill('x');
  T42Packet p = EncodeHeader(h);
  for (int i = 10; i < kPacketSize; ++i) EXPECT_TRUE(HasOddParity(p[i]));
  EXPECT_EQ(p[0] & 0x7F, EncodeHamming84(0) & 0x7F);  // magazine 8 goes out as 0
  auto back = DecodeHeader(p);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->magazine, 8);
  EXPECT_EQ(back->page_tens, 0xA);
  EXPECT_EQ(back->subcode_tens, 7);
  EXPECT_EQ(back->subcode_thousands, 3);
  EXPECT_TRUE(back->magazine_serial);
  EXPECT_EQ(back->national_option, 4);
  // Text starts at byte 10, so byte 12 is text[2].
  p[12] ^= 0x01;  // a parity error blanks the character
  EXPECT_EQ(DecodeHeader(p)->text[2], ' ');
  // The parity error above is still in p but did not lose the header, so the failure comes from
  // byte 4.
  p[4] ^= 0x05;  // two bit errors in the subcode: the header is lost
  EXPECT_FALSE(DecodeHeader(p).has_value());

  std::array<uint8_t, 40> row{};
  row.fill('A');
  // Row 23 exceeds four bits, so the address needs both its bytes.
  auto r = EncodeRow(3, 23, row);
  auto a = DecodeAddress(r);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->magazine, 3);
  EXPECT_EQ(a->row, 23);
}

}  // namespace
}  // namespace zentar::sim
