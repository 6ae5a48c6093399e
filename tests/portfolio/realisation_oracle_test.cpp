// Realisation against beancount: purchases and sales at the real closes of the IBM demo
// series, booked by beancount with FIFO and LIFO (the system's python3 with the Debian
// package python3-beancount); the realised gain of every sale agrees to the cent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "calendar/calendar.h"
#include "portfolio/trades.h"
#include "portfolio/valuation.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace zentar {
namespace {

struct Close {
  int day, month, year;
  double price;
};

// Reads date and close from the price file without the program's own import, so the trades do not
// depend on the code under test. Lines with fewer than five fields or no date are passed over.
std::vector<Close> IbmCloses() {
  std::ifstream in(ZENTAR_DEMO_PRICES "/ibm-1991-2000.csv");
  std::vector<Close> closes;
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    Close c{};
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (f.size() < 5 || std::sscanf(f[0].c_str(), "%d-%d-%d", &c.year, &c.month, &c.day) != 3)
      continue;
    c.price = std::atof(f[4].c_str());
    closes.push_back(c);
  }
  return closes;
}

// A fixed pseudo-random sequence, so that every run books the same trades.
struct Sequence {
  uint32_t state;
  uint32_t Next(uint32_t n) {
    // The low bits of such a generator repeat after a short period, so they are shifted away
    // before the remainder is taken. n must not be 0.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

// Builds up to 40 trades in ascending date order, 5 to 84 rows apart. The same seed gives the same
// trades, so FIFO and LIFO are compared on identical input.
Holding Trades(const std::vector<Close>& closes, uint32_t seed) {
  Sequence r{seed};
  Holding h;
  int64_t held = 0;
  std::size_t at = r.Next(200);
  for (int n = 0; n < 40 && at < closes.size(); ++n, at += 5 + r.Next(80)) {
    const Close& c = closes[at];
    TradeEntry t;
    t.date = PackDate(c.day, c.month, c.year);
    t.price = static_cast<float>(c.price);
    // A sale is possible only while something is held, and it takes from 1 to held pieces. The
    // held quantity thus stays at 0 or more and each sale is fully covered.
    bool sell = held > 0 && r.Next(10) < 4;
    t.kind = sell ? kSale : kPurchase;
    t.quantity =
        static_cast<int32_t>(sell ? 1 + r.Next(static_cast<uint32_t>(held)) : 1 + r.Next(500));
    // The fee is 10 plus one percent, rounded to the cent: 100 pieces at 50 give 60.
    t.fee = static_cast<float>(std::round((10 + 0.01 * t.quantity * c.price) * 100) / 100);
    held += sell ? -t.quantity : t.quantity;
    h.trades.push_back(t);
  }
  return h;
}

std::string Iso(PackedDate p) {
  CalendarDate d = UnpackDate(p);
  char buf[40];  // wide enough for any three ints
  // UnpackDate counts years from 1900.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year + 1900, d.month, d.day);
  return buf;
}

class RealisationOracle : public testing::InTempDir {};

TEST_F(RealisationOracle, FifoAndLifoGainsAgreeWithBeancount) {
  if (std::system("/usr/bin/python3 -c 'import beancount' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-beancount is not installed: the comparison with beancount is "
                    "skipped (tools/install-deps.sh installs it)";
  std::vector<Close> closes = IbmCloses();
  ASSERT_GT(closes.size(), 2000u);
  std::ofstream req("requests.txt");
  std::map<std::string, std::vector<double>> ours;
  int sales = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    for (int order : {kFifo, kLifo}) {
      std::string name = "s" + std::to_string(seed) + (order == kFifo ? "F" : "L");
      Holding h = Trades(closes, seed);
      req << "scenario " << name << (order == kFifo ? " FIFO\n" : " LIFO\n");
      char line[160];
      // The trades are written out before Realise, which splits purchases into lots; beancount
      // must get the original bookings. Nine significant digits reproduce a float exactly.
      for (const TradeEntry& t : h.trades) {
        std::snprintf(line, sizeof line, "%s %s %d %.9g %.9g\n", t.kind == kSale ? "sell" : "buy",
                      Iso(t.date).c_str(), t.quantity, static_cast<double>(t.price),
                      static_cast<double>(t.fee));
        req << line;
      }
      req << "end\n";
      Realise(h, order, 1);
      SecurityContext c;
      ValuationSettings s;
      FeeSchedule fees;
      for (std::size_t k = 0; k < h.trades.size(); ++k) {
        if (h.trades[k].kind != kSale) continue;
        Accumulators acc;
        EntryValue v = ValueEntry(fees, h, k, c, s, acc);
        ASSERT_TRUE(v.has);
        // Gains are kept per scenario in the order of the sales, so the position in the vector is
        // the sale index the script reports.
        ours[name].push_back(v.balance);
        ++sales;
      }
    }
  }
  // Closing the file flushes it before the script reads it.
  req.close();
  ASSERT_GT(sales, 50);
  std::string command =
      "/usr/bin/python3 '" ZENTAR_PORTFOLIO_ORACLE "/beancount_realise.py' requests.txt gains.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in("gains.txt");
  std::string name;
  std::size_t k = 0;
  double gain = 0;
  int compared = 0;
  while (in >> name >> k >> gain) {
    // An unknown scenario name yields an empty list here, so it fails this check too.
    ASSERT_LT(k, ours[name].size()) << name;
    EXPECT_NEAR(ours[name][k], gain, 0.005) << name << " sale " << k;
    ++compared;
  }
  // Fails if the script left out a sale, which the loop alone would not notice.
  EXPECT_EQ(compared, sales);
}

}  // namespace
}  // namespace zentar
