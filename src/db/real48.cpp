#include <cmath>

#include "db/layout.h"

namespace zentar {

double Real48ToDouble(const uint8_t r[6]) {
  if (r[0] == 0) return 0.0;
  // 39 mantissa bits: byte 5 bits 0-6 are the highest, byte 1 the lowest
  uint64_t m = static_cast<uint64_t>(r[5] & 0x7F) << 32 | static_cast<uint64_t>(r[4]) << 24 |
               static_cast<uint64_t>(r[3]) << 16 | static_cast<uint64_t>(r[2]) << 8 | r[1];
  double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(m), -39), r[0] - 129);
  return (r[5] & 0x80) ? -v : v;
}

void DoubleToReal48(double v, uint8_t r[6]) {
  for (int i = 0; i < 6; ++i) r[i] = 0;
  if (v == 0 || !std::isfinite(v)) return;
  bool negative = v < 0;
  int exp;
  double frac = std::frexp(std::fabs(v), &exp);  // frac in [0.5, 1): v = frac * 2^exp
  // v = (1 + f) * 2^(exp - 1)
  int biased = exp - 1 + 129;
  double f = frac * 2.0 - 1.0;
  uint64_t m = static_cast<uint64_t>(std::llround(std::ldexp(f, 39)));
  if (m >> 39) {  // rounding carried into the implied bit
    m = 0;
    ++biased;
  }
  if (biased <= 0) return;  // too small: zero
  if (biased > 255) biased = 255, m = (uint64_t{1} << 39) - 1;
  r[0] = static_cast<uint8_t>(biased);
  r[1] = static_cast<uint8_t>(m);
  r[2] = static_cast<uint8_t>(m >> 8);
  r[3] = static_cast<uint8_t>(m >> 16);
  r[4] = static_cast<uint8_t>(m >> 24);
  r[5] = static_cast<uint8_t>((m >> 32) & 0x7F) | (negative ? 0x80 : 0);
}

}  // namespace zentar
