// Builds the demo directory: a configuration with every setting and a database holding the
// daily series of CSV files (date,open,high,low,close,volume), through the program's own
// writers.
// With --optionsschein it adds a call warrant on MICROSOFT whose prices are computed (the
// Black-Scholes value at a fixed volatility), so that the warrant analysis has something to
// show; they are no market prices.
// With --listenbeispiele it adds what the last ranking lists need and the series lack: earnings
// per share of IBM and MICROSOFT, a dividend of IBM and of SBI, and a bond whose prices are
// made from the US-DOLLAR/CHF series. All of them are made up.
// Usage: zentar-demo DIR [--optionsschein] [--listenbeispiele] FILE.csv...
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/warrants.h"
#include "config/config.h"
#include "config/config_writer.h"
#include "db/adjustments.h"
#include "db/database.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui/ui.h"

namespace {

using namespace zentar;

struct DemoSeries {
  const char* stem;  // the file name starts with it
  const char* name;
  SecurityType type;
};

constexpr DemoSeries kSeries[] = {
    {"dax", "DAX", kTypeShare},        {"ftse100", "FTSE 100", kTypeShare},
    {"msft", "MICROSOFT", kTypeShare}, {"usdchf", "US-DOLLAR/CHF", kTypeCurrency},
    {"ibm", "IBM", kTypeShare},        {"sbi", "SBI", kTypeShare},
};

double Field(const std::vector<std::string>& f, std::size_t k) {
  return k < f.size() && !f[k].empty() ? std::atof(f[k].c_str()) : 0.0;
}

bool Import(Database& db, const std::string& path) {
  std::string file = path.substr(path.find_last_of('/') + 1);
  const DemoSeries* series = nullptr;
  for (const DemoSeries& s : kSeries)
    if (file.rfind(s.stem, 0) == 0) series = &s;
  if (!series) {
    std::cerr << "zentar-demo: no name for " << path << "\n";
    return false;
  }
  std::ifstream in(path);
  if (!in) return false;
  int i = InsertSecurity(db, Utf8ToCp437(series->name), series->type);
  if (!i) return false;
  std::string line;
  std::getline(in, line);  // the header
  std::vector<std::vector<std::string>> rows;
  double highest = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
    if (f.size() < 5 || f[0].size() != 10) continue;
    for (std::size_t k = 1; k <= 4; ++k) highest = std::max(highest, Field(f, k));
    rows.push_back(std::move(f));
  }
  // The finest factor under which every price of the series fits (the rule for a first
  // price alone would store the indices without their decimals).
  SecurityRecord& r = db.Record(i);
  for (uint16_t factor : {10000, 1000, 100, 10, 1}) {
    if (highest * factor <= 65535) {
      r.price_factor = factor;
      r.modified = r.head_changed = true;
      break;
    }
  }
  for (const std::vector<std::string>& f : rows) {
    int year = std::atoi(f[0].substr(0, 4).c_str()), month = std::atoi(f[0].substr(5, 2).c_str()),
        day = std::atoi(f[0].substr(8, 2).c_str());
    PackedDate date = PackDate(day, month, year);
    int pos = StoreClose(db, i, date, Field(f, 4)).pos;
    double open = Field(f, 1), high = Field(f, 2), low = Field(f, 3), volume = Field(f, 5);
    if (pos >= 0 && (open || high || low || volume))
      StoreExtendedValues(db, i, static_cast<std::size_t>(pos), date, open, high, low, volume);
  }
  WriteBackPrices(db, i);
  return true;
}

int IndexOfName(const Database& db, std::string_view name) {
  for (int i = 1; i <= db.Count(); ++i)
    if (db.catalogue.Record(i).name == name) return i;
  return 0;
}

// The closes of the named series, its price factor and its number, taken before a new security
// changes the table; false (said) when the demo has no such series.
struct SourceSeries {
  uint16_t number = 0;
  std::vector<PriceEntry> closes;
  double factor = 1;
};
bool CopySeries(Database& db, std::string_view name, std::string_view needed_by, SourceSeries& s) {
  int i = IndexOfName(db, name);
  if (!i) {
    std::cerr << "zentar-demo: the " << needed_by << " needs the " << name << " series\n";
    return false;
  }
  LoadPrices(db, i);
  s.number = db.Record(i).number;
  s.closes = db.Record(i).closes;
  s.factor = db.Record(i).price_factor;
  UnloadPrices(db, i);
  return true;
}

// The demo warrant: a CALL on MICROSOFT, strike 60, ratio 1 : 1, expiring 21.12.2001, priced
// every day of the share's series at 45 % volatility and 5 % interest.
bool AddDemoWarrant(Database& db) {
  SourceSeries share;
  if (!CopySeries(db, "MICROSOFT", "warrant", share)) return false;
  const double kStrike = 60, kVolatility = 0.45, kInterest = 5;
  const PackedDate expiry = PackDate(21, 12, 2001);
  int w = InsertSecurity(db, "MICROSOFT CALL 60", kTypeOption);
  if (!w) return false;
  SecurityRecord& r = db.Record(w);
  r.option.base = share.number;
  r.option.strike = kStrike;
  r.option.put = false;
  r.option.ratio_numerator = r.option.ratio_denominator = 1;
  r.option.expiry = expiry;
  r.modified = r.head_changed = true;
  for (const PriceEntry& e : share.closes) {
    double years = YearsToExpiry(expiry, e.date);
    double value =
        BlackScholesUnit(false, e.close / share.factor, kStrike, years, kVolatility, kInterest);
    value = std::max(std::round(value * 100) / 100, 0.01);
    StoreClose(db, w, e.date, value);
  }
  WriteBackPrices(db, w);
  return true;
}

// Made-up figures for the lists of dividend yields, meeting dates, price/earnings ratios and
// bond yields (the demo's own README says so).
bool AddListExamples(Database& db) {
  struct Figures {
    const char* name;
    float eps;
    PackedDate dividend_date;
    double dividend;
  } const figures[] = {{"IBM", 4.44f, PackDate(8, 2, 2001), 0.52},
                       {"MICROSOFT", 1.81f, 0, 0},
                       {"SBI", 0, PackDate(15, 5, 2000), 2.50}};
  for (const Figures& f : figures) {
    int i = IndexOfName(db, f.name);
    if (!i) {
      std::cerr << "zentar-demo: the list examples need the " << f.name << " series\n";
      return false;
    }
    SecurityRecord& r = db.Record(i);
    if (f.eps) r.eps = f.eps;
    if (f.dividend_date) {
      AdjustmentEntry a;
      a.date = f.dividend_date;
      a.flags = 0;  // ex Dividende
      SetAdjustmentAmount(a, f.dividend);
      r.adjustments.push_back(a);
    }
    r.modified = r.head_changed = true;
    if (!WriteSecurity(db, i, false, true)) return false;
  }
  // a 6 % bond due 15.07.2008, its price moving against the dollar around par
  SourceSeries dollar;
  if (!CopySeries(db, "US-DOLLAR/CHF", "bond", dollar)) return false;
  int b = InsertSecurity(db, "ANLEIHE 6% 2008", kTypeBond);
  if (!b) return false;
  SecurityRecord& r = db.Record(b);
  r.bond.coupon = 6;
  r.bond.coupon_date = PackDate(15, 7, 2008);
  r.bond.coupons_per_year = 1;
  r.bond.maturity = PackDate(15, 7, 2008);
  r.modified = r.head_changed = true;
  for (const PriceEntry& e : dollar.closes) {
    double percent = 100 + (1.45 - e.close / dollar.factor) * 25;
    StoreClose(db, b, e.date, std::round(std::clamp(percent, 90.0, 110.0) * 100) / 100);
  }
  WriteBackPrices(db, b);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zentar-demo DIR [--wertpapier NAME]... [--optionsschein] [FILE.csv]...\n"
                 "  --wertpapier NAME  a share of that name (UTF-8) without prices\n"
                 "  --optionsschein    a call warrant on MICROSOFT with computed prices\n"
                 "  --listenbeispiele  made-up dividends, earnings and a bond for the lists\n";
    return 2;
  }
  std::vector<std::string> files, names;
  bool warrant = false, list_examples = false;
  for (int k = 2; k < argc; ++k) {
    if (std::string(argv[k]) == "--listenbeispiele") {
      list_examples = true;
      continue;
    }
    if (std::string(argv[k]) == "--optionsschein") {
      warrant = true;
      continue;
    }
    if (std::string(argv[k]) == "--wertpapier" && k + 1 < argc) {
      names.push_back(argv[++k]);
      continue;
    }
    char* full = realpath(argv[k], nullptr);
    files.push_back(full ? full : argv[k]);
    std::free(full);
  }
  if (chdir(argv[1]) != 0) {
    std::cerr << "zentar-demo: cannot enter " << argv[1] << "\n";
    return 2;
  }
  HeadlessDisplay display;
  ScriptedKeys keys;
  Ui ui;
  InitUi(ui, &display, &keys, nullptr);
  ResetConfig(ConfigSettings);
  ReadConfig(ConfigSettings, [](std::string_view) {});
  WriteConfig(ConfigSettings, ui);

  Database db;
  db.settings.mtask = 2;  // no task file for this one-off run
  db.env.ask = [](std::string_view, int, bool) { return true; };
  db.env.report = [](std::string_view text, int) { std::cerr << Cp437ToUtf8(text) << "\n"; };
  if (!LoadDatabase(db, false)) return 1;
  bool ok = true;
  for (const std::string& f : files) ok &= Import(db, f);
  for (const std::string& n : names) ok &= InsertSecurity(db, Utf8ToCp437(n), kTypeShare) > 0;
  if (warrant) ok &= AddDemoWarrant(db);
  if (list_examples) ok &= AddListExamples(db);
  CloseDatabase(db);
  return ok ? 0 : 1;
}
