// Reading per-date price files (one file a trading day, one line a security) into a database
// that knows the securities, next to the floor of touching the bytes (wc -l) and to pandas
// parsing the same files.
// Usage: zentar-day-files-bench [DAYS SECURITIES]   (default 250 5000)
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "db/database.h"
#include "db/updates.h"
#include "teletext/price_capture.h"
#include "timing.h"

namespace {

using namespace zentar;
using bench::Since;
using bench::Steady;
using bench::TimeCommand;

}  // namespace

// Writes the files, times the two comparison commands and then the import on them, and exits with
// 0 only when the number of stored closes equals days times securities.
int main(int argc, char** argv) {
  int days = argc > 1 ? std::atoi(argv[1]) : 250;
  int securities = argc > 2 ? std::atoi(argv[2]) : 5000;
  char tmpl[] = "/tmp/zentar-days-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  // Later file names and the *.KRS patterns are relative, so the change of directory must come
  // before files are written or read.
  if (chdir(dir.c_str()) != 0) return 2;
  InitTradingCalendar();
  FixToday({2026, 12, 14, 12, 0, 0, 0});
  ResetConfig(ConfigSettings);
  CheckInputDirectory(ConfigSettings, [](std::string_view) {});
  ConfigSettings.number[kWarnb] = 0;

  Database db;
  db.settings.mtask = 2;
  // Every question is answered with yes and messages are dropped, so no prompt can hold up the
  // run.
  db.env.ask = [](std::string_view, int, bool) { return true; };
  db.env.report = [](std::string_view, int) {};
  if (!LoadDatabase(db, false)) return 1;
  std::vector<std::string> names;
  for (int k = 1; k <= securities; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "W%05d", k);
    names.push_back(name);
    InsertSecurity(db, name, kTypeShare);
  }
  std::vector<DayNumber> trading;
  // Counts trading days, not calendar days: the loop walks on from 2.1.2020 until the list holds
  // the wanted number.
  for (DayNumber d = DayNumberFromDate(2, 1, 2020); static_cast<int>(trading.size()) < days; ++d)
    if (IsTradingDay(d)) trading.push_back(d);
  // The fixed seed gives the same prices on every run with the same arguments.
  unsigned seed = 1;
  std::vector<double> price(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) price[k] = 50 + k % 100;
  for (DayNumber d : trading) {
    PackedDate date = PackedDateFromDayNumber(d);
    std::string text = DateText(date);
    // Takes the three two-character fields and skips the separators: a text such as 02.01.20 gives
    // 02-01-20.KRS.
    std::string file =
        text.substr(0, 2) + "-" + text.substr(3, 2) + "-" + text.substr(6, 2) + ".KRS";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fprintf(f, "Datum %s\r\n", text.c_str());
    for (std::size_t k = 0; k < names.size(); ++k) {
      seed = seed * 1103515245u + 12345u;
      // The remainder runs from 0 to 2000, so a step is at most 1 percent either way: a price of
      // 50 moves to between 49.50 and 50.50.
      price[k] *= 1.0 + (static_cast<int>((seed >> 16) % 2001) - 1000) / 100000.0;
      if (price[k] < 5) price[k] = 5;
      std::fprintf(f, "%s  %8.2f\r\n", names[k].c_str(), price[k]);
    }
    std::fprintf(f, "\r\n");
    std::fclose(f);
  }
  std::printf("zentar-day-files-bench: %d files x %d lines in %s\n", days, securities, dir.c_str());

  double wc = TimeCommand("cat *.KRS | wc -l > /dev/null");
  double pandas = TimeCommand(
      "/usr/bin/python3 -c \"import glob, pandas as pd\n"
      "for f in sorted(glob.glob('*.KRS')): pd.read_csv(f, sep=r'\\s+', skiprows=1, header=None,"
      " names=['name', 'close'])\" 2>/dev/null");

  WarningSwitches switches;
  PriceCapture c;
  c.db = &db;
  c.switches = &switches;
  c.settings = PriceTextSettingsFromConfig(ConfigSettings);
  int reports = 0;
  c.hooks.report = [&](std::string_view text, int category) {
    // The counter rises only for categories above 1, and only the first three such reports are
    // printed.
    if (category > 1 && ++reports <= 3)
      std::printf("report: %.*s\n", static_cast<int>(text.size()), text.data());
  };
  auto t = Steady::now();
  ReadPriceText(c, "*.KRS");
  double import = Since(t);
  // Counted after the clock has stopped, and before the database is closed because it reads the
  // records.
  long stored = 0;
  for (int i = 1; i <= db.Count(); ++i) stored += db.Record(i).close_count;
  CloseDatabase(db);

  std::printf("wc -l            %8.3f s\n", wc);
  // A negative time means the command failed; its error output is discarded above.
  if (pandas >= 0)
    std::printf("pandas read_csv  %8.3f s\n", pandas);
  else
    std::printf("pandas read_csv  not available (Debian package python3-pandas)\n");
  std::printf("import           %8.3f s   %d files, %ld closes stored, database written\n", import,
              c.files_read, stored);
  if (wc > 0) std::printf("import / wc -l   %8.1f x\n", import / wc);
  if (pandas > 0) std::printf("import / pandas  %8.2f x\n", import / pandas);
  std::system(("rm -rf " + dir).c_str());
  // The cast makes the product a long: 250 days and 5000 securities must give 1,250,000 closes.
  return stored == static_cast<long>(days) * securities ? 0 : 1;
}
