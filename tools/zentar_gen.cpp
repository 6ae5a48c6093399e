// zentar-gen: a new database of made-up securities and prices, for trying things out and for
// measurements.
// Usage: zentar-gen [--closes-only] DIR N M [SEED]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db_generator.h"

namespace {

// Accepts plain decimal numbers only. strtoul itself would skip leading blanks and take a sign,
// turning "-1" into a huge value, so the first character must be a digit; that also refuses an
// empty text. Trailing characters such as "12x" fail at *end. errno is cleared first because
// strtoul sets it on overflow but never resets it.
bool ParseNumber(const char* text, unsigned long max, unsigned long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == 0 && errno == 0 && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long n = 0, m = 0, seed = 1;
  bool with_extended = true;
  // The option counts only as the first argument. Shifting argc and argv past it leaves DIR, N, M
  // and SEED at argv[1] to argv[4] in both forms.
  if (argc > 1 && std::string(argv[1]) == "--closes-only") {
    with_extended = false;
    --argc;
    ++argv;
  }
  // The limits make the later casts lossless: 65535 fits an int, and 0xFFFFFFFF fits uint32_t.
  // Without SEED the seed stays 1.
  if (argc < 4 || argc > 5 || !ParseNumber(argv[2], 65535, n) || !ParseNumber(argv[3], 65535, m) ||
      (argc == 5 && !ParseNumber(argv[4], 0xFFFFFFFFul, seed))) {
    std::fprintf(stderr,
                 "usage: zentar-gen [--closes-only] DIR N M [SEED]\n"
                 "  makes ZENTAR.DAT and ZENTAR.IDX in DIR with N securities of M closes each\n"
                 "  (and open, high, low and volume on every 5th day, unless --closes-only)\n");
    return 2;
  }
  std::string error;
  zentar::GeneratedCounts counts;
  if (!zentar::GenerateDatabase(argv[1], static_cast<int>(n), static_cast<int>(m),
                                static_cast<uint32_t>(seed), error, &counts, with_extended)) {
    std::fprintf(stderr, "zentar-gen: %s\n", error.c_str());
    return 1;
  }
  std::printf(
      "%s: %d shares, %d bonds, %d currencies, %d options; %ld closes, %ld extended entries, "
      "%ld dividends\n",
      argv[1], counts.shares, counts.bonds, counts.currencies, counts.options, counts.closes,
      counts.extended, counts.adjustments);
  return 0;
}
