// Printing the graphics screen as a raster image: Epson 9-pin and 24-pin bit images and HP
// Deskjet raster graphics, to a printer port or to a file or device. Every pixel that is not
// the background colour prints as a dot.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/graphics_surface.h"

namespace zentar {

struct Ui;

enum PrinterType : uint8_t { kEpson9Pin = 0, kHpDeskjet = 1, kEpson24Pin = 2 };

// Status bits of a printer port that fail a print.
constexpr uint8_t kPrinterTimeout = 0x01;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterOutOfPaper = 0x20;

// The port 0..2 that a PRNNAM names ("PRN", "LPT1".."LPT3"); -1 for a file or device name.
int PrinterPortOf(std::string_view prnnam);

// What a print needs of the configuration: PRNTYP, PRNNAM, the byte sequences PRN640, PRN720,
// PRN800, PRN024, PRNABG, PRNABN (in that order) and BACKGR. PrintSettingsFromConfig
// (chart/chart_settings.h) reads them.
struct PrintSettings {
  uint8_t type = kEpson9Pin;
  std::string name = "PRN";
  std::array<std::vector<uint8_t>, 6> sequences;
  uint8_t background = 0;
};

// Sends the screen to the printer: tones of 150 Hz for 500 ms when the port reports trouble
// (or the output cannot be opened or written) and 440 Hz for 150 ms at the end. Esc stops
// after the current row or band; the closing sequences are sent still. True when the whole
// image went out without error and without Esc.
bool PrintChart(Ui& ui, const GraphicsSurface& s, const PrintSettings& settings);

}  // namespace zentar
