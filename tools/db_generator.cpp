/*
 * Fills a new database directory with invented securities by driving the program's own insert,
 * store and write calls. GenerateDatabase checks its limits and the directory first, then makes
 * one security at a time: a random type, a first price, a bounded random walk for the closes, at
 * intervals extended values and dividends. One seeded generator feeds the draws in sequence, so an
 * added or removed draw changes what follows it. Messages from the database land in a list, and
 * the first one ends the run and becomes the error text.
 */
#include "db_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "db/database.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "ui/keys.h"

namespace zentar {

namespace {

constexpr int kExtendedEvery = 5;
constexpr int kDividendEvery = 250;

// mt19937 is the same everywhere; the distributions of the standard library are not.
double Uniform(std::mt19937& rng) {
  // The added half keeps the result strictly between 0 and 1: the smallest draw gives 0.5 / 2^32,
  // the largest 1 - 0.5 / 2^32.
  return (rng() + 0.5) / 4294967296.0;
}

// Roughly normal (sum of twelve uniforms).
double Normal(std::mt19937& rng) {
  // Twelve uniforms have mean 6 and variance 1, so starting at -6 centres the sum on 0 with
  // deviation 1, and no result lies beyond -6 or 6.
  double s = -6;
  for (int k = 0; k < 12; ++k) s += Uniform(rng);
  return s;
}

int Below(std::mt19937& rng, int n) {
  return static_cast<int>(rng() % static_cast<uint32_t>(n));
}

// The block of a security with this many closes (the largest type data, a dividend a year).
int64_t LargestContent(int closes) {
  // An upper bound: 10 covers the nine-character name and one byte more, 18 the option fields
  // (2+4+2+4+4+2), 4 the two 16-bit counts. The dividend term rounds up, so 300 closes reserve
  // room for two though only day 125 pays one.
  return kSecurityHeadSize + 10 + 18 + 4 + kAdjustmentSize * (closes / kDividendEvery + 1) +
         kCloseEntrySize * static_cast<int64_t>(closes) +
         kExtendedEntrySize * static_cast<int64_t>(closes / kExtendedEvery);
}

struct Walk {
  double x = 0;  // display units (a bond's in percent)
  double low = 0, high = 0;
  double sigma = 0;

  // Bounds so that every scaled value stays well inside 16 bits with the factor the first
  // price gets.
  void Start(SecurityType type, double first, double spread, double daily) {
    x = first;
    sigma = daily;
    // The factor applies to a bond's price as a fraction, so percent is divided by 100 here and
    // the bounds are multiplied back. With a factor of 10000 a bond could go no higher than 600
    // percent and no lower than 0.2.
    double unit = type == kTypeBond ? 100.0 : 1.0;
    double factor = ChoosePriceFactor(type, first / unit);
    high = std::min(first * spread, 60000.0 / factor * unit);
    low = std::max(first / spread, 20.0 / factor * unit);
  }
  double Step(std::mt19937& rng) {
    x *= 1 + sigma * Normal(rng);
    // Reflects at the bounds: with high 100 a step to 103 comes back as 97. The max and min stop a
    // large step from being thrown past the opposite bound.
    if (x > high) x = std::max(low, 2 * high - x);
    if (x < low) x = std::min(high, 2 * low - x);
    return x;
  }
};

std::vector<std::string> SectorNames() {
  std::vector<std::string> names = {"Automobil",    "Banken",   "Bau",
                                    "Chemie",       "Elektro",  std::string("Konsumgüter"_cp),
                                    "Maschinenbau", "Versorger"};
  std::sort(names.begin(), names.end());
  return names;
}

double Round(double v, double step) {
  return std::round(v / step) * step;
}

}  // namespace

std::vector<PackedDate> GeneratedTradingDays(int count) {
  InitTradingCalendar();
  std::vector<PackedDate> days;
  days.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (DayNumber d = DayNumberFromDate(2, 1, 1990); static_cast<int>(days.size()) < count; ++d)
    if (IsTradingDay(d)) days.push_back(PackedDateFromDayNumber(d));
  return days;
}

bool GenerateDatabase(const std::string& dir, int securities, int closes, uint32_t seed,
                      std::string& error, GeneratedCounts* counts, bool with_extended) {
  if (securities < 0 || securities > kMaxSecurities) {
    error = "between 0 and " + std::to_string(kMaxSecurities) + " securities";
    return false;
  }
  int max_closes = 0;
  // Searches upwards for the largest close count whose fullest block still fits. The bound counts
  // extended values even when they are turned off, so the limit does not depend on with_extended.
  while (RoundedBlockLength(static_cast<int32_t>(LargestContent(max_closes + 1))) <=
         kMaxBlockLength)
    ++max_closes;
  if (closes < 0 || closes > max_closes) {
    error = "between 0 and " + std::to_string(max_closes) + " closes per security";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  for (const char* name : {"ZENTAR.DAT", "ZENTAR.IDX"}) {
    if (std::filesystem::exists(std::filesystem::path(dir) / name)) {
      error = dir + " already holds " + name;
      return false;
    }
  }

  std::vector<PackedDate> days = GeneratedTradingDays(closes);
  std::vector<std::string> messages;
  Database db;
  db.settings.program_dir = dir;
  db.files.task_file_checked = true;  // nobody else uses a database that is being made
  // These callbacks hold references to messages, which is declared before db and therefore
  // outlives it.
  db.env.report = [&](std::string_view text, int) { messages.push_back(Cp437ToUtf8(text)); };
  db.env.ask = [](std::string_view, int, bool) { return true; };
  db.env.warning = [&](const std::vector<std::string>& lines) {
    if (!lines.empty()) messages.push_back(Cp437ToUtf8(lines[0]));
  };
  // Besides answering, this copies the first message into error, so later messages do not replace
  // the cause.
  auto failed = [&] {
    if (messages.empty()) return false;
    error = messages[0];
    return true;
  };

  std::mt19937 rng(seed);
  GeneratedCounts made;
  // numbers and first prices of the shares so far: the bases of option warrants
  std::vector<std::pair<uint16_t, double>> shares;
  try {
    if (!LoadDatabase(db, false) || failed()) {
      if (error.empty()) error = "cannot create the database in " + dir;
      CloseDatabase(db);
      return false;
    }
    db.catalogue.sectors = SectorNames();
    WriteSectorBlock(db);
    // 120 days past the last close, so options are still running at the end of the series. Without
    // closes the list is empty and back() must not be called, hence the fixed start date.
    PackedDate expiry = PackedDateFromDayNumber(
        (closes > 0 ? DayNumberFromPackedDate(days.back()) : DayNumberFromDate(2, 1, 1990)) + 120);

    for (int k = 1; k <= securities && !failed(); ++k) {
      int roll = Below(rng, 100);
      SecurityType type = roll < 70   ? kTypeShare
                          : roll < 85 ? kTypeBond
                          : roll < 90 ? kTypeCurrency
                                      : kTypeOption;
      if (type == kTypeOption && shares.empty()) type = kTypeShare;
      char name[16];
      std::snprintf(name, sizeof name, "WERT%05d", k);
      int i = InsertSecurity(db, name, type);
      if (i == 0 || failed()) break;
      SecurityRecord& r = db.Record(i);
      Walk walk;
      double volume_scale = 0;
      switch (type) {
        case kTypeShare:
          walk.Start(type, Round(20 + 480 * Uniform(rng), 0.5), 3, 0.015);
          r.eps = static_cast<float>(Round(0.5 + 15 * Uniform(rng), 0.1));
          // Sectors count from 1 and 0 means none. Eight names give draws of 0 to 9, and 9 is
          // turned into 0, so about two shares in ten have no sector.
          r.sector =
              static_cast<uint8_t>(Below(rng, static_cast<int>(db.catalogue.sectors.size()) + 2));
          if (r.sector > db.catalogue.sectors.size()) r.sector = 0;
          volume_scale = 500000;
          shares.push_back({r.number, walk.x});
          ++made.shares;
          break;
        case kTypeBond:
          walk.Start(type, Round(95 + 10 * Uniform(rng), 0.05), 1.25, 0.002);
          r.bond.coupon = static_cast<float>(5 + 0.25 * Below(rng, 17));
          r.bond.coupon_date = PackDate(1 + Below(rng, 28), 1 + Below(rng, 12), 1990);
          r.bond.coupons_per_year = 1;
          r.bond.maturity = PackDate(1 + Below(rng, 28), 1 + Below(rng, 12), 1995 + Below(rng, 15));
          ++made.bonds;
          break;
        case kTypeCurrency: {
          bool per_hundred = Below(rng, 2) == 0;
          r.eps = per_hundred ? 100 : 1;
          walk.Start(type, per_hundred ? 20 + 100 * Uniform(rng) : 1.2 + Uniform(rng), 1.5, 0.005);
          ++made.currencies;
          break;
        }
        case kTypeOption: {
          auto [base, base_price] =
              shares[static_cast<std::size_t>(Below(rng, static_cast<int>(shares.size())))];
          r.option.base = base;
          r.option.put = Below(rng, 4) == 0;
          // The strike is the base's first price to the nearest 5: 47.5 becomes 50.
          r.option.strike = static_cast<float>(Round(base_price, 5));
          r.option.ratio_numerator = 1;
          r.option.ratio_denominator = Below(rng, 2) == 0 ? 1 : 10;
          r.option.expiry = expiry;
          walk.Start(type, Round(1 + 24 * Uniform(rng), 0.01), 4, 0.04);
          volume_scale = 100000;
          ++made.options;
          break;
        }
      }
      r.modified = true;

      double previous = walk.x;
      for (int d = 0; d < closes; ++d) {
        double x = d == 0 ? walk.x : walk.Step(rng);
        int pos = StoreClose(db, i, days[static_cast<std::size_t>(d)], x).pos;
        if (pos < 0 && messages.empty())
          messages.push_back(std::string(name) + ": close " + std::to_string(x) + " refused");
        if (failed()) break;
        ++made.closes;
        if (with_extended && d % kExtendedEvery == kExtendedEvery - 1) {
          // The previous close serves as the open, so the high and low enclose both it and today's
          // close.
          double top = std::max(previous, x) * (1 + 0.01 * Uniform(rng));
          double bottom = std::min(previous, x) * (1 - 0.01 * Uniform(rng));
          double volume = volume_scale > 0 ? std::floor(1000 + volume_scale * Uniform(rng)) : 0;
          StoreExtendedValues(db, i, static_cast<std::size_t>(pos),
                              days[static_cast<std::size_t>(d)], previous, top, bottom, volume);
          ++made.extended;
        }
        // Falls on closes 125, 375 and so on, counted from 0, which stays within the dividend
        // count LargestContent allows.
        if (type == kTypeShare && d % kDividendEvery == kDividendEvery / 2) {
          AdjustmentEntry a;
          a.date = days[static_cast<std::size_t>(d)];
          // The extra 0.1 keeps the amount above zero: for a price of 1 the rounded part is 0 and
          // 0.1 is paid, for a price of 100 it is 3.1.
          DoubleToReal48(Round(x * 0.03, 0.1) + 0.1, a.amount.data());
          a.flags = kAdjustDividend;
          r.adjustments.push_back(a);
          ++made.adjustments;
        }
        previous = x;
      }
      if (failed()) break;
      // the head changed after the first close wrote it: WriteSecurity sees that and writes all
      if (closes > 0)
        WriteBackPrices(db, i);
      else
        WriteSecurity(db, i, false, true);
    }
    if (!failed()) {
      Group favourites{"Favoriten", {}}, bonds{"Renten", {}};
      for (const SecurityRecord& r : db.catalogue.securities) {
        Group& g = r.type == kTypeBond ? bonds : favourites;
        if (r.type != kTypeCurrency && r.type != kTypeOption && g.members.size() < 8)
          g.members.push_back({r.number, static_cast<uint8_t>(g.members.size() + 1)});
      }
      db.catalogue.groups = {favourites, bonds};
      db.catalogue.groups_loaded = true;
      WriteGroupBlock(db, false);
    }
  } catch (const ProgramExit& e) {
    if (messages.empty())
      messages.push_back("write failed (exit code " + std::to_string(e.code) + ")");
  }
  // Closing comes before the last failed(), so a message raised while closing also makes the
  // result false.
  CloseDatabase(db);
  if (failed()) return false;
  if (counts) *counts = made;
  return true;
}

}  // namespace zentar
