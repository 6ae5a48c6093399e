// The configuration file ZENTAR.CFG: every setting with its built-in default, the reader and
// the ten stored price-file layouts. Writing it back is config/config_writer.h, putting the
// display settings on the screen config/display_settings.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"

namespace zentar {

// Text keys, in table order.
enum TextKey : int {
  kDaten,
  kIndex,
  kLog,
  kMindat,
  kMaxdat,
  kAdline,
  kBilanz,
  kHilow,
  kAllow,
  kInput,
  kKrsext,
  kKrssq1,
  kKrssq2,
  kVt,
  kKordef,
  kPrnnam,
  kAddrss,
  kVtio,
  kVtquel,  // what the simulated teletext card receives: a recording or a live source
  kTextKeyCount
};
constexpr int kFirstDateKey = kMindat;
constexpr int kLastDateKey = kHilow;

// Number keys, in table order: 0..75 bytes, 76..83 16-bit integers, 84..91 reals.
enum NumberKey : int {
  kGrafik,
  kTextMode,
  kDisply,
  kMarke,
  kForegr,
  kBackgr,
  kChart,
  kDraw,
  kHotkey,
  kExCum,
  kLogcha,
  kHoriz,
  kVert,
  kStapel,
  kYZoom,
  kDaycha,
  kGldc1,
  kGldc2,
  kGldc3,
  kVtmin,
  kVtmax,
  kVttry,
  kVtrep,
  kVtall,
  kVttemp,
  kVttime,
  kVtser,
  kVtpar,
  kWpkn,
  kDatum,
  kKurs,
  kBezsp1,
  kBezsp2,
  kSpalte,
  kSpAlt,
  kDatanz,
  kXline,
  kDatzl,
  kVortag,
  kKrsmrk,
  kWarnb,
  kWarnc,
  kWarna,
  kWarnd,
  kWarne,
  kWarnf,
  kWarng,
  kLernen,
  kLrntyp,
  kSmart,
  kSpaces,
  kFrac,
  kFilsym,
  kFildat,
  kLinfrm,
  kDatart,
  kDatdel,
  kAktdat,
  kViele,
  kPrntyp,
  kPfbox,
  kSaldo,
  kZinsen,
  kZzins,
  kDep000,
  kDepdat,
  kDepIo,
  kLoglev,
  kGdbez,
  kBrsort,
  kBrgrp,
  kDivdum,
  kMtask,
  kMaus,
  kProt,
  kGraftm,  // how the terminal shows charts: 0 automatic, 1 symbols, 2 sixel, 3 kitty, 4 iTerm2
  kKorrel,
  kGld1,
  kGld2,
  kGld3,
  kMoment,
  kRsi,
  kVolat,
  kStocha,
  kSteuer,
  kSt93,
  kEkst,
  kZins,
  kSoll,
  kAnlgeb,
  kMinfak,
  kUmsfak,
  kNumberKeyCount
};
constexpr int kFirstWordKey = kKorrel;
constexpr int kFirstRealKey = kSteuer;
// The parameters of price lines that a layout stores: DATUM through AKTDAT.
constexpr int kFirstLayoutParam = kDatum;
constexpr int kLayoutParams = kAktdat - kDatum + 1;  // 29

enum PrinterKey : int { kPrn640, kPrn720, kPrn800, kPrn024, kPrnabg, kPrnabn, kPrinterKeyCount };

constexpr int kLayoutSlots = 10;
constexpr std::size_t kMaxTextValue = 79;
constexpr std::size_t kMaxSourceValue = 255;  // VTQUEL
constexpr std::size_t kMaxLayoutText = 50;
constexpr std::size_t kMaxPrinterBytes = 10;

// A stored price-file layout: the price-line parameters under a name.
struct PriceFileLayout {
  bool used = false;
  std::string name;
  uint16_t line = 0;
  std::array<uint8_t, kLayoutParams> params{};  // DATUM .. AKTDAT
  float volume_factor = 1.0f;                   // UMSFAK
  std::array<std::string, 5> texts;             // ALLOW, INPUT, KRSEXT, KRSSQ1, KRSSQ2
};

struct Config {
  std::array<std::string, kTextKeyCount> text;
  std::array<double, kNumberKeyCount> number{};  // bytes, words and reals, by key type
  std::array<std::vector<uint8_t>, kPrinterKeyCount> printer;
  std::array<PriceFileLayout, kLayoutSlots> layouts;
  // Line of the file each key was found on (0: not in the file).
  std::array<uint16_t, kTextKeyCount> text_line{};
  std::array<uint16_t, kNumberKeyCount> number_line{};
  std::array<uint16_t, kPrinterKeyCount> printer_line{};
  // Derived when reading.
  std::array<PackedDate, kTextKeyCount> date{};  // the date keys as dates
  uint16_t fido_net = 0, fido_node = 0, fido_point = 0;
  uint16_t vtio_port = 0;
  std::string start_directory;  // where the program started, with a trailing "/"
  std::string input_path;       // the price-file directory, full path without a trailing "/"
  bool shared_files = false;    // MTASK: other programs may read the database files

  uint8_t Byte(NumberKey k) const { return static_cast<uint8_t>(number[k]); }
  int16_t Word(NumberKey k) const { return static_cast<int16_t>(number[k]); }
  float Real(NumberKey k) const { return static_cast<float>(number[k]); }
};

extern Config ConfigSettings;

std::string_view TextKeyName(int k);
std::string_view NumberKeyName(int k);
std::string_view PrinterKeyName(int k);

// Everything back to the built-in defaults.
void ResetConfig(Config& c);

// Where problems of the file go: the message box, or the log in a batch run.
using ConfigReporter = std::function<void(std::string_view message)>;

// Reads ZENTAR.CFG from the current directory into c. Problems are reported and reading goes
// on; a missing file leaves the defaults.
void ReadConfig(Config& c, const ConfigReporter& report);
// The reading without the directory check: lines from f (may be null), then the derived values.
void ParseConfig(Config& c, std::FILE* f, const ConfigReporter& report);
// Checks INPUT and makes input_path of it; an INPUT that is no directory is reported and
// input_path becomes the start directory. False then.
bool CheckInputDirectory(Config& c, const ConfigReporter& report);
// A printer key's value: decimal bytes separated by ",". The valid bytes go to bytes; the
// text of the first problem is returned (empty when there was none).
std::string ParsePrinterBytes(const std::string& value, std::vector<uint8_t>& bytes);

}  // namespace zentar
