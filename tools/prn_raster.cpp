/*
 * Turns the bytes of a printer file back into dot images with a cursor that only moves forward.
 * DecodePrinterFile picks the Deskjet or the Epson decoder by the printer type, and both consume
 * the same Reader, so the position in an error text is where matching stopped. Dots are appended
 * row by row at a width fixed by the first row or band of an image. After a failure the images
 * finished before it stay in the output vector.
 */
#include "prn_raster.h"

#include <algorithm>
#include <cstring>

namespace zentar {

namespace {

constexpr uint8_t kEsc = 27;

struct Reader {
  const std::vector<uint8_t>& b;
  std::size_t pos = 0;
  bool AtEnd() const { return pos >= b.size(); }
  // True and past them when the bytes at the position are these.
  bool Take(const void* bytes, std::size_t n) {
    // An empty sequence never matches, so a setting left empty is passed over. The subtraction
    // cannot wrap, because the position is moved only after a check that the bytes are there.
    if (n == 0 || b.size() - pos < n) return false;
    if (std::memcmp(b.data() + pos, bytes, n) != 0) return false;
    pos += n;
    return true;
  }
  bool Take(const std::vector<uint8_t>& seq) { return Take(seq.data(), seq.size()); }
  bool Take(const std::string& text) { return Take(text.data(), text.size()); }
  // A decimal number; false when there is no digit.
  bool Number(int& n) {
    std::size_t start = pos;
    // Digits are taken only while n is below 100000, so n ends at 999999 at most and 8 * n fits an
    // int. A digit left over makes the caller's next Take fail.
    n = 0;
    while (!AtEnd() && b[pos] >= '0' && b[pos] <= '9' && n < 100000) n = 10 * n + (b[pos++] - '0');
    return pos > start;
  }
};

std::string Esc(const char* rest) {
  return std::string(1, static_cast<char>(kEsc)) + rest;
}

bool DecodeDeskjet(Reader& r, const RasterSettings& s, std::vector<DotImage>& images,
                   std::string& error) {
  while (!r.AtEnd()) {
    r.Take(s.sequences[4]);
    int dpi = 0;
    // The parts are matched in file order and a part that matched stays consumed, so the error
    // names the byte of the first part that did not fit.
    if (!r.Take(Esc("*t")) || !r.Number(dpi) || !r.Take(std::string("R")) || !r.Take(Esc("*r0A"))) {
      error = "no start of raster graphics at byte " + std::to_string(r.pos);
      return false;
    }
    DotImage img;
    while (!r.Take(Esc("*rB"))) {
      int n = 0;
      if (!r.Take(Esc("*b")) || !r.Number(n) || !r.Take(std::string("W"))) {
        error = "no raster row at byte " + std::to_string(r.pos);
        return false;
      }
      // The first row sets the width, 8 dots a byte: n = 80 gives 640, and later rows must agree.
      if (img.height == 0) img.width = 8 * n;
      if (8 * n != img.width || r.b.size() - r.pos < static_cast<std::size_t>(n)) {
        error = "a raster row of another width, or cut short, at byte " + std::to_string(r.pos);
        return false;
      }
      for (int i = 0; i < n; ++i) {
        uint8_t byte = r.b[r.pos++];
        // The highest bit is the leftmost dot: 0x81 gives 1, six zeros, 1.
        for (int bit = 0; bit < 8; ++bit) img.dots.push_back((byte >> (7 - bit)) & 1);
      }
      ++img.height;
    }
    r.Take(s.sequences[5]);
    images.push_back(std::move(img));
  }
  return true;
}

bool DecodeEpson(Reader& r, const RasterSettings& s, std::vector<DotImage>& images,
                 std::string& error) {
  bool pins24 = s.type == 2;
  // the pins of each row in the three bytes of a 24-pin column
  constexpr uint8_t kPin24[8][3] = {{0xE0, 0, 0}, {0x1C, 0, 0},    {0x03, 0x80, 0}, {0, 0x70, 0},
                                    {0, 0x0E, 0}, {0, 0x01, 0xC0}, {0, 0, 0x38},    {0, 0, 0x07}};
  bool in_image = false;
  DotImage img;
  auto finish = [&] {
    if (in_image) images.push_back(std::move(img));
    img = DotImage{};
    in_image = false;
  };
  while (!r.AtEnd()) {
    if (!in_image) {
      r.Take(s.sequences[4]);
      in_image = true;
    }
    // the bit-image sequence of the width, the column count, the columns, CR LF
    for (int k = 0; k < 4; ++k)
      if (r.Take(s.sequences[static_cast<std::size_t>(k)])) break;
    if (r.b.size() - r.pos < 2) {
      error = "a band cut short at byte " + std::to_string(r.pos);
      return false;
    }
    int columns = r.b[r.pos] + 256 * r.b[r.pos + 1];
    r.pos += 2;
    std::size_t per = pins24 ? 3 : 1;
    if (columns == 0 || (img.height && columns != img.width) ||
        r.b.size() - r.pos < per * static_cast<std::size_t>(columns) + 2) {
      error = "a band of another width, or cut short, at byte " + std::to_string(r.pos);
      return false;
    }
    img.width = columns;
    // Adding 8 rows at the end keeps the earlier dots in place, since the width is fixed. With 3
    // columns and height 8, row 2 of the new band at x = 1 goes to (8 + 2) * 3 + 1 = 31.
    img.dots.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(img.height + 8));
    for (int x = 0; x < columns; ++x) {
      const uint8_t* c = &r.b[r.pos + per * static_cast<std::size_t>(x)];
      for (int row = 0; row < 8; ++row) {
        bool dot;
        if (pins24) {
          // One dot row is three neighbouring pins, which may straddle two bytes: row 2 is 0x03 of
          // the first and 0x80 of the second. Either none or all three must be set.
          int set = 0, all = 0;
          for (int k = 0; k < 3; ++k) {
            set += __builtin_popcount(c[k] & kPin24[row][k]);
            all += __builtin_popcount(kPin24[row][k]);
          }
          if (set != 0 && set != all) {
            error = "the three pins of a row differ at byte " + std::to_string(r.pos);
            return false;
          }
          dot = set != 0;
        } else {
          dot = (c[0] >> (7 - row)) & 1;
        }
        img.dots[static_cast<std::size_t>(img.height + row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(x)] = dot;
      }
    }
    r.pos += per * static_cast<std::size_t>(columns);
    img.height += 8;
    if (!r.Take(std::string("\r\n"))) {
      error = "no line end after a band at byte " + std::to_string(r.pos);
      return false;
    }
    if (r.Take(s.sequences[5])) finish();
  }
  finish();
  return true;
}

}  // namespace

bool DecodePrinterFile(const std::vector<uint8_t>& bytes, const RasterSettings& settings,
                       std::vector<DotImage>& images, std::string& error) {
  images.clear();
  Reader r{bytes};
  bool ok = settings.type == 1 ? DecodeDeskjet(r, settings, images, error)
                               : DecodeEpson(r, settings, images, error);
  if (ok && images.empty()) {
    error = "no image in the file";
    ok = false;
  }
  return ok;
}

int GuessPrinterType(const std::vector<uint8_t>& bytes) {
  const std::string mark = Esc("*r0A");
  return std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end()) != bytes.end() ? 1 : -1;
}

}  // namespace zentar
