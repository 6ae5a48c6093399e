// The teletext decoder driver: the decoder card's I2C bus driven bit by bit through I/O ports
// (three ways of wiring the two lines), the decoder's register sequences, the page status row
// and the conversion of a captured page into code page 437 text.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/port_io.h"

namespace zentar {

// One captured page, row-major, 40 bytes a row: rows 0..23, then the two extra rows of the page
// (bytes 960..999 and 1000..1039). Bytes 0..6 hold the PageHeaderInfo until ConvertPageText.
constexpr int kTeletextPageSize = 1040;
using TeletextPage = std::array<uint8_t, kTeletextPageSize>;

// The page header information decoded from row 25, columns 0..9, of the page's chapter.
using PageHeaderInfo = std::array<uint8_t, 7>;
constexpr int kRow25Bytes = 10;
bool PageHeaderInfoValid(const uint8_t* row25);
PageHeaderInfo DecodePageHeaderInfo(const uint8_t* row25);
// Magazine digit ("8" for 0) and the tens and units as hexadecimal digits, e.g. "1A5".
std::string PageNumberText(const TeletextPage& page);

constexpr uint8_t kDecoderWriteAddress = 0x22;
constexpr uint8_t kDecoderReadAddress = 0x23;
constexpr int kCircuitCount = 4;

// A teletext signal is present when bits 0 and 1 of the status byte are both set.
inline bool SignalPresent(uint8_t status) {
  return (status & 3) == 3;
}

struct Subcode {
  uint16_t number = 0;
  std::string text;  // four digits, "0".."9" or from 10 on "A".."F"
  bool decimal = false;
};

// Page processing after ReadPage; no bus access.
void StripParity(TeletextPage& page);
Subcode DecodeSubcode(const TeletextPage& page);
void ConvertPageText(TeletextPage& page);

// What setting the system clock from the teletext clock came to.
enum class ClockOutcome {
  kSet,
  kRefused,   // the system did not let the program set its clock
  kNotATime,  // the clock text was no valid time of day
  kNoAnswer,  // the request for the running header was not sent
};
inline constexpr std::string_view kClockRefusedText =
    "Systemzeit konnte nicht gestellt werden (keine Berechtigung)";

// Busy-wait loops after every line access once a run has started. The simulated card needs none.
constexpr int kDefaultBusDelayLoops = 40;

class DecoderDriver {
 public:
  DecoderDriver(PortIo& port, Clock& clock) : port_(port), clock_(clock) {}

  // The start of a capture run: copies the settings VTIO, VTSER, VTPAR, VTMIN and VTMAX, switches
  // the bus delay on, sets the settle delay and frees all circuits.
  void StartRun(uint16_t vtio, bool vtser, bool vtpar, int vtmin, int vtmax);
  void SetBusDelayLoops(int loops) { bus_delay_loops_ = loops; }

  // Line primitives: one port access each, then the bus delay.
  void DataHigh();
  void DataLow();
  void ClockHigh();
  void ClockLow();
  bool SampleData();

  void BusStart();
  void BusStop();
  bool BusWriteByte(uint8_t byte);
  uint8_t BusReadByte(bool last);
  bool BusWrite(uint8_t address, int count, const uint8_t* bytes);
  bool BusRead(uint8_t address, int count, uint8_t* buffer);

  bool InitDecoder();
  bool ReadDecoderStatus(uint8_t& status);
  bool ClearChapter(int chapter);
  void ReadDecoderMemory(int chapter, int row, int column, int count, uint8_t* buffer);
  // text: three digits ("000" for any page); selector: bit 7 set picks the circuit in its low
  // bits, else the first free one is taken. The circuit used is written back.
  bool RequestPage(std::string_view text, uint8_t& selector);
  bool PageArrived(int circuit);
  void ReadPage(int circuit, TeletextPage& page);

  // Requests the running header, reads its clock text (hh:mm:ss) and sets the system time.
  ClockOutcome SetClockFromTeletext();

  // Driver state.
  uint16_t PortBase = 0;
  PortWiring Wiring = PortWiring::kPortRead;
  uint8_t LatchShadow = 0;
  int FirstCircuit = 0;
  int LastCircuit = 3;
  static constexpr int HeaderCircuit = 3;
  std::array<bool, 5> CircuitInUse{};  // the fifth is spare
  int SettleDelay = 500;               // ms
  bool InRetry = false;

 private:
  void BusDelay();
  void SetLine(bool data_line, bool high);
  bool WriteRegisters(std::initializer_list<uint8_t> bytes);
  bool ReadMemory(int chapter, int row, int column, int count, uint8_t* buffer);
  bool ReadPageSteps(int circuit, TeletextPage& page);

  PortIo& port_;
  Clock& clock_;
  bool bus_delay_on_ = false;
  int bus_delay_loops_ = kDefaultBusDelayLoops;
};

}  // namespace zentar
