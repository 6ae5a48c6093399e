// Reading printer files back: the Epson 9-pin and 24-pin bit images and the HP Deskjet raster
// graphics that chart printing writes, decoded into pictures of dots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zentar {

// One printed image: width x height dots, row by row, 1 for a dot.
struct DotImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;
  bool At(int x, int y) const {
    return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)] != 0;
  }
};

// What the decoder must know of the printer settings: PRNTYP (0 Epson 9 pin, 1 HP Deskjet,
// 2 Epson 24 pin) and the sequences PRN640, PRN720, PRN800, PRN024, PRNABG, PRNABN.
struct RasterSettings {
  int type = 0;
  std::array<std::vector<uint8_t>, 6> sequences;
};

// The images of a printer file, in order (a file printed to several times holds several).
// False with a reason when the bytes are not what the printer type makes.
bool DecodePrinterFile(const std::vector<uint8_t>& bytes, const RasterSettings& settings,
                       std::vector<DotImage>& images, std::string& error);

// The printer type a file looks like: 1 when it holds HP raster graphics, else -1 (Epson files
// carry no mark of their own).
int GuessPrinterType(const std::vector<uint8_t>& bytes);

}  // namespace zentar
