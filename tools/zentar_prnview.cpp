// Turns a printer file that chart printing wrote (Epson 9-pin, Epson 24-pin or HP Deskjet)
// back into PNG pictures: black dots on white.
// Usage: zentar-prnview [-t 0|1|2] [-c ZENTAR.CFG] PRINTFILE OUT.png
//   -t  printer type as PRNTYP: 0 Epson 9 pin, 1 HP Deskjet, 2 Epson 24 pin (default: HP when
//       the file holds HP raster graphics, else the configuration's PRNTYP, else 0)
//   -c  the configuration whose PRNTYP and byte sequences (PRN640 ... PRNABN) made the file
// A file printed to several times gives OUT.png, OUT-2.png, ...; Epson prints with an empty
// PRNABN cannot be told apart and come out as one picture.
// Exit codes: 0 done, 1 wrong command line, 2 file not readable or not a print, 3 PNG not
// written.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config.h"
#include "prn_raster.h"

namespace {

using namespace zentar;

int Usage() {
  std::fprintf(stderr, "usage: zentar-prnview [-t 0|1|2] [-c ZENTAR.CFG] PRINTFILE OUT.png\n");
  return 1;
}

bool WritePng(const DotImage& img, const std::string& path) {
  std::vector<uint8_t> grey(img.dots.size());
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = img.dots[i] ? 0 : 255;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(img.width);
  png.height = static_cast<png_uint_32>(img.height);
  png.format = PNG_FORMAT_GRAY;
  bool ok = png_image_write_to_file(&png, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

std::string NumberedName(const std::string& out, std::size_t k) {
  if (k == 0) return out;
  std::size_t dot = out.rfind('.');
  std::size_t slash = out.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
  return out.substr(0, dot) + "-" + std::to_string(k + 1) + out.substr(dot);
}

}  // namespace

int main(int argc, char** argv) {
  int type = -1;
  std::string config_file, input, output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-t" && i + 1 < argc) {
      std::string t = argv[++i];
      if (t != "0" && t != "1" && t != "2") return Usage();
      type = t[0] - '0';
    } else if (a == "-c" && i + 1 < argc) {
      config_file = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (input.empty()) {
      input = a;
    } else if (output.empty()) {
      output = a;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zentar-prnview: cannot read %s\n", input.c_str());
    return 2;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  RasterSettings settings;
  int config_type = -1;
  if (!config_file.empty()) {
    std::FILE* f = std::fopen(config_file.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "zentar-prnview: cannot read %s\n", config_file.c_str());
      return 2;
    }
    Config c;
    ResetConfig(c);
    ParseConfig(c, f, [](std::string_view message) {
      std::fprintf(stderr, "zentar-prnview: %.*s\n", static_cast<int>(message.size()),
                   message.data());
    });
    std::fclose(f);
    config_type = c.Byte(kPrntyp);
    for (int k = 0; k < kPrinterKeyCount; ++k)
      settings.sequences[static_cast<std::size_t>(k)] = c.printer[static_cast<std::size_t>(k)];
  }
  settings.type = type >= 0                              ? type
                  : GuessPrinterType(bytes) == 1         ? 1
                  : config_type >= 0 && config_type <= 2 ? config_type
                                                         : 0;
  std::vector<DotImage> images;
  std::string error;
  if (!DecodePrinterFile(bytes, settings, images, error)) {
    std::fprintf(stderr, "zentar-prnview: %s: %s\n", input.c_str(), error.c_str());
    return 2;
  }
  for (std::size_t k = 0; k < images.size(); ++k) {
    std::string name = NumberedName(output, k);
    if (!WritePng(images[k], name)) {
      std::fprintf(stderr, "zentar-prnview: cannot write %s\n", name.c_str());
      return 3;
    }
    std::printf("%s: %d x %d\n", name.c_str(), images[k].width, images[k].height);
  }
  return 0;
}
