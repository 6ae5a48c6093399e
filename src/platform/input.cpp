/*
 * Finds the PC keyboard scan code for a character, from a table for letters and by single cases
 * for the other keys. Nothing is stored, and 0 stands for a character without a known key.
 */
#include "platform/input.h"

namespace zentar {

namespace {
// Scan codes of the letters A..Z on a PC keyboard.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
}  // namespace

uint8_t LetterScanCode(uint8_t letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<uint8_t>(letter - 32);
  if (letter < 'A' || letter > 'Z') return 0;
  return kLetterScan[letter - 'A'];
}

uint8_t ScanCodeOfChar(uint8_t ch) {
  if (uint8_t s = LetterScanCode(ch)) return s;
  if (ch >= 1 && ch <= 26) {
    switch (ch) {
      case key::kBackspace:
        return 0x0E;
      case key::kTab:
        return 0x0F;
      case key::kEnter:
        return 0x1C;
      default:
        // Ctrl+C is character 3, which reads entry 2, the scan code 0x2E of C.
        return kLetterScan[ch - 1];  // Ctrl+letter
    }
  }
  // The digit row starts at scan code 2 for '1' and reaches 10 for '9'; '0' follows the 9 and so
  // has its own case.
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(ch - '1' + 2);
  switch (ch) {
    case '0':
      return 0x0B;
    case key::kEsc:
      return 0x01;
    case ' ':
      return 0x39;
    case 127:
      return 0x0E;
    case '-':
      return 0x0C;
    case '=':
      return 0x0D;
    case ',':
      return 0x33;
    case '.':
      return 0x34;
    case '/':
      return 0x35;
    default:
      return 0;
  }
}

}  // namespace zentar
