// Ranking lists over a generated database: momentum, relative strength, volatility and the
// distance to the 200-day line for every security, as the "Listen" entries compute them
// (series loaded and released one security at a time), next to a vectorised pandas script
// (bench/ranking_lists.py) computing the same four figures from the same closes written out
// as a CSV file.
// Usage: ranking-bench [SECURITIES [CLOSES]]   (default 5000 2500)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/ranking_lists.h"
#include "db_generator.h"
#include "platform/cp437.h"
#include "timing.h"

namespace {

using namespace zentar;
using bench::Since;
using bench::Steady;
using bench::TimeCommand;

constexpr uint32_t kSeed = 7;

// The database is made in a child process, so that its memory does not count here.
bool Generate(const std::string& dir, int n, int m) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::string error;
    bool ok = GenerateDatabase(dir, n, m, kSeed, error);
    if (!ok) std::fprintf(stderr, "ranking-bench: %s\n", error.c_str());
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The closes of every security as date,security,close lines, for pandas.
bool WriteCsv(Database& db, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "day,security,close\n");
  for (int i = 1; i <= db.Count(); ++i) {
    LoadPrices(db, i);
    const SecurityRecord& r = db.Record(i);
    for (const PriceEntry& e : r.closes)
      std::fprintf(f, "%d,%d,%.4f\n", DayNumberFromPackedDate(e.date), i,
                   static_cast<double>(e.close) / r.price_factor);
    UnloadPrices(db, i);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 5000, m = argc > 2 ? std::atoi(argv[2]) : 2500;
  if (n < 1 || m < 250 || n > 16250 || m > 16250) {
    std::fprintf(stderr, "usage: ranking-bench [SECURITIES [CLOSES]]   (CLOSES at least 250)\n");
    return 2;
  }
  InitTradingCalendar();
  std::string dir = (std::filesystem::temp_directory_path() / "zentar-ranking-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  std::printf("ranking-bench: %d securities x %d closes (seed %u)\n", n, m, kSeed);
  std::fflush(stdout);
  if (!Generate(dir, n, m)) return 1;
  Database db;
  db.settings.program_dir = dir;
  db.files.task_file_checked = true;
  db.env.report = [](std::string_view text, int) {
    std::fprintf(stderr, "%s\n", Cp437ToUtf8(text).c_str());
  };
  db.env.ask = [](std::string_view, int, bool) { return false; };
  if (!LoadDatabase(db, false)) return 1;
  std::vector<int> all;
  for (int i = 1; i <= db.Count(); ++i) all.push_back(i);
  // the reference date: the last generated trading day
  std::vector<PackedDate> days = GeneratedTradingDays(m);
  RankingParams p;
  p.date = days.back();
  LastTradingDayPacked = p.date;
  struct Run {
    const char* name;
    int kind, days;
  } runs[] = {{"momentum 20", kListMomentum, 20},
              {"relative strength 14", kListRelativeStrength, 14},
              {"volatility 30", kListVolatility, 30},
              {"distance 200-day", kListAverageDistance, 200}};
  double total = 0;
  for (const Run& r : runs) {
    p.days = r.days;
    auto t = Steady::now();
    RankingList list = ComputeRankingList(db, r.kind, all, p);
    double s = Since(t);
    total += s;
    std::printf("%-22s %8.3f s   %zu listed, first %s %.2f\n", r.name, s, list.size(),
                list.empty() ? "-" : db.Record(list[0].security).name.c_str(),
                list.empty() ? 0.0 : static_cast<double>(list[0].value));
  }
  std::printf("%-22s %8.3f s\n", "four lists", total);
  std::string csv = dir + "/closes.csv";
  if (!WriteCsv(db, csv)) return 1;
  CloseDatabase(db);
  std::fflush(stdout);
  std::string script = std::string(ZENTAR_BENCH_DIR) + "/ranking_lists.py";
  double pandas = TimeCommand("/usr/bin/python3 '" + script + "' '" + csv + "'");
  if (pandas < 0)
    std::printf("pandas                 not available (Debian package python3-pandas)\n");
  return 0;
}
