// Reading per-security price files into an empty database, next to the floor of touching the
// bytes (wc -l) and to pandas parsing the same files.
// Usage: zentar-import-bench [FILES LINES]   (default 1000 2500)
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/calendar.h"
#include "config/config.h"
#include "db/database.h"
#include "db/updates.h"
#include "prices/price_files.h"
#include "prices/price_reader.h"
#include "timing.h"

namespace {

using namespace zentar;
using bench::Since;
using bench::Steady;
using bench::TimeCommand;

// Bytes this process handed to write calls so far (wchar of /proc/self/io), 0 when unknown.
long WrittenBytes() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return 0;
  // The scan takes at most 31 characters up to the colon, which leaves room in key for the closing
  // zero. The loop ends at the first line that is not a name and a number.
  char key[32];
  long value = 0, written = 0;
  while (std::fscanf(f, "%31[^:]: %ld\n", key, &value) == 2)
    if (std::string(key) == "wchar") written = value;
  std::fclose(f);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  int lines = argc > 2 ? std::atoi(argv[2]) : 2500;
  // mkdtemp writes the final name over the six X, so this has to be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/zentar-import-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  if (chdir(dir.c_str()) != 0) return 2;
  InitTradingCalendar();
  ResetConfig(ConfigSettings);

  Database db;
  db.settings.mtask = 2;
  // Questions are answered with yes and messages dropped, so the run never stops for input and
  // prints nothing in between.
  db.env.ask = [](std::string_view, int, bool) { return true; };
  db.env.report = [](std::string_view, int) {};
  if (!LoadDatabase(db, false)) return 1;
  // the securities exist; their files are written like the program writes them
  std::vector<DayNumber> days;
  // Collects the first trading days from 2 January 1990 on until there are as many as lines asked
  // for; all files share them.
  for (DayNumber d = DayNumberFromDate(2, 1, 1990); static_cast<int>(days.size()) < lines; ++d)
    if (IsTradingDay(d)) days.push_back(d);
  // A fixed start value gives the same prices on every run, so timings of different runs compare.
  unsigned seed = 1;
  for (int k = 1; k <= files; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "W%05d", k);
    InsertSecurity(db, name, kTypeShare);
    std::FILE* f = std::fopen((std::string(name) + ".KRS").c_str(), "wb");
    std::fprintf(f, "%s\r\n", name);
    double price = 50 + k % 100;
    for (DayNumber d : days) {
      seed = seed * 1103515245u + 12345u;
      // The factor lies between 0.99 and 1.01. For the first close of W00001 the seed becomes
      // 1103527590, its upper bits 16838, modulo 2001 that is 830, so the factor is 0.9983 and 51
      // becomes 50.91.
      price *= 1.0 + (static_cast<int>((seed >> 16) % 2001) - 1000) / 100000.0;
      if (price < 5) price = 5;
      CalendarDate c = DateFromDayNumber(d);
      std::fprintf(f, "%02d.%02d.%02d  %8.2f\r\n", c.day, c.month, c.year % 100, price);
    }
    std::fclose(f);
  }
  struct stat st;
  // The columns have fixed widths, so the size of the first file times the number of files gives
  // the total.
  stat((dir + "/W00001.KRS").c_str(), &st);
  std::printf("zentar-import-bench: %d files x %d lines (%.1f MiB) in %s\n", files, lines,
              static_cast<double>(st.st_size) * files / 1048576.0, dir.c_str());

  sync();  // the files' pages on disk: the import's commits do not pay for their write-back
  double wc = TimeCommand("cat *.KRS | wc -l > /dev/null");
  double pandas = TimeCommand(
      "/usr/bin/python3 -c \"import glob, pandas as pd\n"
      "for f in sorted(glob.glob('*.KRS')): pd.read_csv(f, sep=r'\\s+', skiprows=1, header=None,"
      " names=['date', 'close'])\" 2>/dev/null");

  PriceFileFormat format = PriceFileFormatFromConfig(ConfigSettings);
  PriceReadHooks hooks;
  int reports = 0;
  hooks.report = [&](std::string_view text, int) {
    if (++reports <= 3) std::printf("report: %.*s\n", static_cast<int>(text.size()), text.data());
  };
  // Both counters run for the whole process; only their growth across the import is reported.
  long syncs_before = g_fault_plan.syncs, written_before = WrittenBytes();
  auto t = Steady::now();
  int read = ReadSecurityPriceFiles(db, format, "*.KRS", hooks);
  double import = Since(t);
  // Read before CloseDatabase, so that writes made while closing do not count as the import's.
  long syncs = g_fault_plan.syncs - syncs_before, written = WrittenBytes() - written_before;
  long stored = 0;
  for (int i = 1; i <= db.Count(); ++i) stored += db.Record(i).close_count;
  CloseDatabase(db);

  std::printf("wc -l            %8.3f s\n", wc);
  if (pandas >= 0)
    std::printf("pandas read_csv  %8.3f s\n", pandas);
  else
    std::printf("pandas read_csv  not available (Debian package python3-pandas)\n");
  std::printf("import           %8.3f s   %d files, %ld closes stored, database written\n", import,
              read, stored);
  std::printf("commits          %8ld     fsyncs of the import, %.1f MiB handed to write calls\n",
              syncs, static_cast<double>(written) / 1048576.0);
  // TimeCommand gives -1 for a failed command; the test keeps that out of the ratio and a division
  // by zero too.
  if (wc > 0) std::printf("import / wc -l   %8.1f x\n", import / wc);
  if (pandas > 0) std::printf("import / pandas  %8.2f x\n", import / pandas);
  std::system(("rm -rf " + dir).c_str());
  // The exit code tells a script whether every generated file was read.
  return read == files ? 0 : 1;
}
