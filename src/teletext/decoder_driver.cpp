/*
 * Drives a teletext decoder over an I2C bus made of single port accesses and turns what it returns
 * into page text. Register writes and memory reads are framed by BusWrite and BusRead, which send
 * and fetch bytes through SetLine and SampleData, where the wiring matters. StartRun comes first,
 * since it sets port, wiring and circuit range. RequestPage then marks a circuit as in use,
 * PageArrived polls it, and ReadPage fetches the page and frees the circuit. StripParity and
 * DecodeSubcode need the header bytes that ConvertPageText blanks, so the conversion comes last.
 */
#include "teletext/decoder_driver.h"

#include <algorithm>

namespace zentar {

// ---- Line primitives ----

void DecoderDriver::BusDelay() {
  if (!bus_delay_on_) return;
  volatile unsigned sink = 1;
  for (int i = 0; i < bus_delay_loops_; ++i) sink = sink * 3u + static_cast<unsigned>(i);
}

// One line to a level. Port-read wiring: the card decodes reads of base+0 (SCL released),
// base+1 (SCL low), base+2 (SDA released), base+3 (SDA low). Serial card: read-modify-write of
// base+12, where bit 0 set pulls SCL low and bit 1 set pulls SDA low. Latch: bit 0 is SDA and
// bit 1 SCL, 1 = released.
void DecoderDriver::SetLine(bool data_line, bool high) {
  switch (Wiring) {
    case PortWiring::kPortRead: {
      const int offset = (data_line ? 2 : 0) + (high ? 0 : 1);
      port_.In(static_cast<uint16_t>(PortBase + offset));
      break;
    }
    case PortWiring::kSerialCard: {
      const uint16_t reg = static_cast<uint16_t>(PortBase + 12);
      const uint8_t bit = data_line ? 2 : 1;
      const uint8_t v = port_.In(reg);
      port_.Out(reg, static_cast<uint8_t>(high ? (v & ~bit) : (v | bit)));
      break;
    }
    case PortWiring::kLatch: {
      const uint8_t bit = data_line ? 1 : 2;
      // The shadow carries the level of the other line, which would otherwise change with each
      // write.
      LatchShadow = static_cast<uint8_t>(high ? (LatchShadow | bit) : (LatchShadow & ~bit));
      port_.Out(PortBase, LatchShadow);
      break;
    }
  }
  BusDelay();
}

void DecoderDriver::DataHigh() {
  SetLine(true, true);
}
void DecoderDriver::DataLow() {
  SetLine(true, false);
}
void DecoderDriver::ClockHigh() {
  SetLine(false, true);
}
void DecoderDriver::ClockLow() {
  SetLine(false, false);
}

// Callers release SDA first, or they would read back their own level. The serial card and the
// latch report the line inverted, so a clear bit means high.
bool DecoderDriver::SampleData() {
  bool high = false;
  switch (Wiring) {
    case PortWiring::kPortRead:
      high = (port_.In(static_cast<uint16_t>(PortBase + 2)) & 0x01) != 0;
      break;
    case PortWiring::kSerialCard:
      high = (port_.In(static_cast<uint16_t>(PortBase + 14)) & 0x40) == 0;
      break;
    case PortWiring::kLatch:
      high = (port_.In(static_cast<uint16_t>(PortBase + 1)) & 0x20) == 0;
      break;
  }
  BusDelay();
  return high;
}

// ---- I2C framing ----

void DecoderDriver::BusStart() {
  // SDA falling while SCL is high is the start condition, so both lines must be high on entry, as
  // BusStop leaves them. SCL then goes low so that data bits may change.
  DataLow();
  ClockLow();
}

void DecoderDriver::BusStop() {
  // SDA has to be low before SCL rises, so that its own rise under a high clock makes the stop
  // condition.
  DataLow();
  ClockHigh();
  DataHigh();
}

bool DecoderDriver::BusWriteByte(uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    if ((byte >> bit) & 1) {
      DataHigh();
    } else {
      DataLow();
    }
    ClockHigh();
    ClockLow();
  }
  // SDA is released so that the receiver can pull it low during the ninth clock; low means
  // acknowledged.
  DataHigh();
  ClockHigh();
  const bool acknowledged = !SampleData();
  ClockLow();
  return acknowledged;
}

uint8_t DecoderDriver::BusReadByte(bool last) {
  DataHigh();
  int value = 0;
  ClockLow();
  for (int i = 0; i < 8; ++i) {
    ClockHigh();
    value = value * 2 + (SampleData() ? 1 : 0);
    ClockLow();
  }
  // Low asks the decoder for another byte. High after the last one makes it let go of SDA, without
  // which BusStop could not raise the line.
  if (last) {
    DataHigh();
  } else {
    DataLow();
  }
  ClockHigh();
  ClockLow();
  DataHigh();
  return static_cast<uint8_t>(value);
}

bool DecoderDriver::BusWrite(uint8_t address, int count, const uint8_t* bytes) {
  BusStart();
  bool ok = BusWriteByte(address);
  for (int i = 0; ok && i < count; ++i) ok = BusWriteByte(bytes[i]);
  BusStop();
  return ok;
}

bool DecoderDriver::BusRead(uint8_t address, int count, uint8_t* buffer) {
  BusStart();
  if (!BusWriteByte(address)) {
    BusStop();
    return false;
  }
  DataHigh();
  for (int i = 0; i < count; ++i) buffer[i] = BusReadByte(i == count - 1);
  BusStop();
  return true;
}

// ---- Decoder registers ----

bool DecoderDriver::WriteRegisters(std::initializer_list<uint8_t> bytes) {
  return BusWrite(kDecoderWriteAddress, static_cast<int>(bytes.size()), bytes.begin());
}

void DecoderDriver::StartRun(uint16_t vtio, bool vtser, bool vtpar, int vtmin, int vtmax) {
  PortBase = vtio;
  Wiring = vtser ? PortWiring::kSerialCard : vtpar ? PortWiring::kLatch : PortWiring::kPortRead;
  // The upper limit is clamped first because it bounds the lower one, so the range holds at least
  // one circuit: vtmin 3 with vtmax 1 gives 1 to 1.
  LastCircuit = std::clamp(vtmax, 0, 3);
  FirstCircuit = std::clamp(vtmin, 0, LastCircuit);
  bus_delay_on_ = true;
  SettleDelay = 500;
  CircuitInUse.fill(false);
  InRetry = false;
}

bool DecoderDriver::InitDecoder() {
  BusStop();
  const bool mode_ok = WriteRegisters({0, 0});
  // The write stands left of && so that it is sent even if the one before failed.
  const bool ok = WriteRegisters({1, 20}) && mode_ok;
  for (int chapter = 0; chapter < 8; ++chapter) {
    clock_.SleepMs(50);
    ClearChapter(chapter);
  }
  return ok;
}

bool DecoderDriver::ClearChapter(int chapter) {
  return WriteRegisters({8, static_cast<uint8_t>(chapter + 8)});
}

bool DecoderDriver::ReadDecoderStatus(uint8_t& status) {
  return WriteRegisters({0, 1}) && WriteRegisters({1, 20}) && WriteRegisters({11}) &&
         BusRead(kDecoderReadAddress, 1, &status) && WriteRegisters({0, 0});
}

bool DecoderDriver::ReadMemory(int chapter, int row, int column, int count, uint8_t* buffer) {
  return WriteRegisters({8, static_cast<uint8_t>(chapter), static_cast<uint8_t>(row),
                         static_cast<uint8_t>(column)}) &&
         BusRead(kDecoderReadAddress, count, buffer);
}

void DecoderDriver::ReadDecoderMemory(int chapter, int row, int column, int count,
                                      uint8_t* buffer) {
  ReadMemory(chapter, row, column, count, buffer);
}

// ---- Page requests ----

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

bool DecoderDriver::RequestPage(std::string_view text, uint8_t& selector) {
  text = text.substr(0, std::min<size_t>(text.size(), 3));
  const bool any_page = text == "000";
  int circuit;
  if (any_page) {
    circuit = HeaderCircuit;
  } else if (selector & 0x80) {
    circuit = selector & 0x7F;
  } else {
    // If all circuits are taken this ends at LastCircuit + 1, which the range check below refuses.
    circuit = FirstCircuit;
    while (circuit <= LastCircuit && CircuitInUse[circuit]) ++circuit;
  }
  selector = static_cast<uint8_t>(circuit);
  if (circuit < FirstCircuit || circuit > LastCircuit) return false;

  CircuitInUse[circuit] = true;
  const int care = any_page ? 0 : 16;
  auto digit = [&](size_t i) { return i < text.size() ? DigitValue(text[i]) : 0; };
  // "201" on circuit 1 sends 2, 16, 26, 16, 17 and four zeros: the first digit is 16 + 2 + 8. A
  // leading 8 is sent as 0 because only three bits are kept.
  const uint8_t request[9] = {2,
                              static_cast<uint8_t>(circuit * 16),
                              static_cast<uint8_t>(care + (digit(0) & 7) + 8),
                              static_cast<uint8_t>(care + digit(1)),
                              static_cast<uint8_t>(care + digit(2)),
                              0,
                              0,
                              0,
                              0};
  if (BusWrite(kDecoderWriteAddress, 9, request)) return true;
  if (InRetry) return false;
  // One repeat, circuit choice included (the selector now holds the circuit number alone).
  CircuitInUse[circuit] = false;
  // Stops the nested call from repeating again, so a request is sent at most twice.
  InRetry = true;
  const bool repeated = RequestPage(text, selector);
  InRetry = false;
  return repeated;
}

bool DecoderDriver::PageArrived(int circuit) {
  if (circuit < 0 || circuit >= static_cast<int>(CircuitInUse.size()) || !CircuitInUse[circuit]) {
    return false;
  }
  uint8_t row25[kRow25Bytes];
  // Bit 5 of byte 9 still set means the page is not there yet; a failed read counts as not arrived
  // too.
  if (!ReadMemory(circuit, 25, 0, kRow25Bytes, row25) || (row25[9] & 0x20)) return false;
  clock_.SleepMs(SettleDelay);
  return true;
}

// The circuit is freed even after a failed read, and the caller is not told of the failure.
void DecoderDriver::ReadPage(int circuit, TeletextPage& page) {
  if (circuit < 0 || circuit >= kCircuitCount) return;
  ReadPageSteps(circuit, page);
  CircuitInUse[circuit] = false;
}

// Stops at the first transfer that fails; the page keeps what it held.
bool DecoderDriver::ReadPageSteps(int circuit, TeletextPage& page) {
  uint8_t* p = page.data();
  // Row 25 is parked at byte 960 only for decoding; the extra rows overwrite it below.
  if (!ReadMemory(circuit, 0, 0, 960, p) || !ReadMemory(circuit, 25, 0, kRow25Bytes, p + 960)) {
    return false;
  }
  if (!PageHeaderInfoValid(p + 960)) {
    page.fill(' ');
    return true;
  }
  const PageHeaderInfo info = DecodePageHeaderInfo(p + 960);
  std::copy(info.begin(), info.end(), p);
  if (!ReadMemory(circuit + 4, 20, 0, 40, p + 960) ||
      !ReadMemory(circuit + 4, 16, 0, 40, p + 1000)) {
    return false;
  }
  // The running clock of chapter 0 replaces the clock of the stored header.
  return circuit == 0 || ReadMemory(0, 0, 32, 8, p + 32);
}

// ---- The system clock ----

namespace {

// Two digits as a number, -1 when they are not.
int TwoDigits(const uint8_t* s) {
  if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return -1;
  return (s[0] - '0') * 10 + (s[1] - '0');
}

}  // namespace

ClockOutcome DecoderDriver::SetClockFromTeletext() {
  uint8_t selector = 0x80 | HeaderCircuit;
  if (!RequestPage("000", selector)) return ClockOutcome::kNoAnswer;
  clock_.SleepMs(50);
  uint8_t text[8];
  // ReadDecoderMemory drops its result, so the blanks make a failed read come out as kNotATime:
  // TwoDigits gives -1 for them.
  std::fill(std::begin(text), std::end(text), ' ');
  ReadDecoderMemory(0, 0, 32, 8, text);
  const int hour = TwoDigits(text), minute = TwoDigits(text + 3), second = TwoDigits(text + 6);
  if (hour < 0 || minute < 0 || second < 0 || hour >= 24 || minute >= 60 || second >= 60) {
    return ClockOutcome::kNotATime;
  }
  return clock_.SetTime(hour, minute, second, 10) ? ClockOutcome::kSet : ClockOutcome::kRefused;
}

// ---- The page status row ----

bool PageHeaderInfoValid(const uint8_t* c) {
  for (int i = 0; i < 8; ++i) {
    if (c[i] >= 16) return false;
  }
  return (c[8] & 0xE8) == 0 && (c[9] & 0xDF) == 0;
}

PageHeaderInfo DecodePageHeaderInfo(const uint8_t* c) {
  // The casts drop what is shifted past bit 7. With c[8] = 2 and c[0] = 1 byte 0 is 65: magazine
  // 2, units 1.
  return {static_cast<uint8_t>(c[8] * 32 + c[0]),
          static_cast<uint8_t>(c[7] * 32 + c[1]),
          static_cast<uint8_t>((c[7] & 0x18) * 8 + c[2]),
          c[3],
          c[4],
          c[5],
          c[6]};
}

namespace {

char HexDigit(int v) {
  return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
}

}  // namespace

std::string PageNumberText(const TeletextPage& page) {
  const int magazine = page[0] >> 5;
  return {static_cast<char>('0' + (magazine == 0 ? 8 : magazine)), HexDigit(page[1] & 15),
          HexDigit(page[0] & 15)};
}

// The header row is stripped from column 7, behind the PageHeaderInfo. The other rows follow only
// if the page number is all digits; a page such as "1A5" keeps its bytes. The row from byte 1000
// on is left alone either way.
void StripParity(TeletextPage& page) {
  for (int i = 7; i < 40; ++i) page[i] &= 0x7F;
  const std::string number = PageNumberText(page);
  if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    for (int i = 40; i < 1000; ++i) page[i] &= 0x7F;
  }
}

// Digits above 9 carry in the number: 0, 0, 1, 10 gives 20 like "0020", while the text "001A" and
// the cleared decimal flag tell them apart. The largest, 3, 15, 7, 15, gives 4585 and fits 16
// bits.
Subcode DecodeSubcode(const TeletextPage& page) {
  const int digits[4] = {page[5] & 3, page[4] & 15, page[3] & 7, page[2] & 15};
  Subcode s;
  s.decimal = true;
  int number = 0;
  for (int d : digits) {
    number = number * 10 + d;
    s.text += HexDigit(d);
    if (d > 9) s.decimal = false;
  }
  s.number = static_cast<uint16_t>(number);
  return s;
}

// ---- Conversion to code page 437 ----

namespace {

constexpr uint8_t kNationalCodes[13] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E,
                                        0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
// Per code above, the code page 437 byte for national options 0..7 (7 has no set: a shade).
constexpr uint8_t kNationalTable[13][8] = {
    {0x9C, 0x82, 0x23, 0x4C, 0x23, 0x87, 0x9C, 0xB2},  // #
    {0x24, 0x8B, 0x0F, 0x67, 0x24, 0x24, 0x24, 0xB2},  // $
    {0x40, 0x85, 0x90, 0x49, 0x15, 0xAD, 0x82, 0xB2},  // @
    {0xAE, 0x89, 0x8E, 0x53, 0x8E, 0xA0, 0xF8, 0xB2},  // [
    {0xAB, 0x88, 0x99, 0x99, 0x99, 0x82, 0x87, 0xB2},  // backslash
    {0xAF, 0x97, 0x8F, 0x80, 0x9A, 0xA1, 0xAF, 0xB2},  // ]
    {0x5E, 0x8C, 0x9A, 0x9A, 0x5E, 0xA2, 0x5E, 0xB2},  // ^
    {0x23, 0x23, 0x5F, 0x47, 0x5F, 0xA3, 0x23, 0xB2},  // _
    {0xC4, 0x8A, 0x82, 0x69, 0xF8, 0xA8, 0x97, 0xB2},  // `
    {0xAC, 0x83, 0x84, 0x73, 0x84, 0x81, 0x85, 0xB2},  // {
    {0xBA, 0x93, 0x94, 0x94, 0x94, 0xA4, 0x95, 0xB2},  // |
    {0xB0, 0x96, 0x86, 0x87, 0x81, 0x8A, 0x8A, 0xB2},  // }
    {0xF6, 0x87, 0x81, 0x81, 0xE1, 0x85, 0x8D, 0xB2},  // ~
};

uint8_t National(uint8_t c, int option) {
  for (int i = 0; i < 13; ++i) {
    if (kNationalCodes[i] == c) return kNationalTable[i][option];
  }
  return c;
}

// Control codes and bytes with bit 7 still set become blanks, which is why parity has to be
// stripped first. In mosaic mode only 64 to 95 survive; 127 as text is the full block, 219.
uint8_t TextForm(uint8_t c, int option, bool mosaic) {
  if (c < 32 || c >= 128) return ' ';
  if (c < 64) return mosaic ? ' ' : (c == 0x23 || c == 0x24) ? National(c, option) : c;
  if (c < 96) return National(c, option);  // letters also in mosaic mode
  if (mosaic) return ' ';
  return c == 127 ? 219 : National(c, option);
}

}  // namespace

void ConvertPageText(TeletextPage& page) {
  // Read before the fill below erases the header bytes. DecodePageHeaderInfo spread c[7] over two
  // of them: a value of 10 sets bit 6 in byte 1 and in byte 2, giving 1 + 4 = option 5.
  const int option = (page[2] & 0x80) ? 0 : (page[1] >> 6) + (page[2] & 64) / 16;
  std::fill(page.begin(), page.begin() + 7, ' ');
  bool blank_row = false;
  for (int row = 0; row < 25; ++row) {
    uint8_t* r = page.data() + row * 40;
    // A row under one holding code 13 is blanked unread, so a code 13 in it has no effect on the
    // row after.
    if (blank_row) {
      std::fill(r, r + 40, ' ');
      blank_row = false;
      continue;
    }
    // Each row starts as text. Codes 0 to 7 and 16 to 23 switch the state, and their own cell
    // turns blank.
    bool mosaic = false;
    for (int i = 0; i < 40; ++i) {
      const uint8_t c = r[i];
      if (c <= 7) mosaic = false;
      if (c >= 16 && c <= 23) mosaic = true;
      if (c == 13) blank_row = true;
      r[i] = TextForm(c, option, mosaic);
    }
  }
}

}  // namespace zentar
