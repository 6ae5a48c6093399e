/*
 * Converts text between UTF-8 and code page 437 at run time, character by character, with the
 * table and decoder of the header. The converters return new strings, while AppendUtf8 adds to the
 * caller's. No state is kept between calls.
 */
#include "platform/cp437.h"

namespace zentar {

const std::array<char32_t, 256> kCp437ToUnicode = kCp437Table;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes hold 5 + 6 bits: ä, U+00E4, gives 0xC0 | 3 = 0xC3, then 0x80 | 0x24 = 0xA4.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // DecodeUtf8 moves i on by at least one byte even for a malformed sequence, so the loop ends;
    // its U+FFFD has no table entry and becomes '?'.
    int b = Cp437FromUnicode(DecodeUtf8(utf8, i));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

std::string VisibleControls(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\r' && c != '\n') || b == 0x7F) {
      out += '^';
      // Flipping bit 6 gives the caret letter both ways: 0x1B becomes 0x5B '[', 0x7F becomes 0x3F
      // '?'.
      out += static_cast<char>(b ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) {
    unsigned char b = static_cast<unsigned char>(c);
    // Control bytes in text stay control bytes (line ends); only the screen shows their glyphs.
    if (b < 0x20)
      out += c;
    else
      AppendUtf8(out, kCp437Table[b]);
  }
  return out;
}

uint8_t UpperCp437(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  switch (c) {
    case 0x84:
      return 0x8E;  // ä
    case 0x94:
      return 0x99;  // ö
    case 0x81:
      return 0x9A;  // ü
    default:
      return c;
  }
}

}  // namespace zentar
