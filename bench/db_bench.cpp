// zentar-db-bench: how long loading a large database takes next to plainly reading its files,
// the memory the loaded database holds, and what storing one day's closes writes.
// Usage: zentar-db-bench [N M] (default 5000 securities of 2500 closes)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/updates.h"
#include "db_generator.h"
#include "platform/cp437.h"
#include "ui/keys.h"

namespace zentar {
namespace {

// Passed to the generator and printed with the sizes, so a result can be matched to its input.
constexpr uint32_t kSeed = 1;

// Seconds on a clock that never goes back; only the difference of two calls means anything.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A value of /proc/self/status (kB) or /proc/self/io; -1 when missing.
long ProcValue(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  // The key must start the line and be followed by a colon. strtol then skips the blanks and stops
  // at the unit, so "VmRSS:   1234 kB" gives 1234.
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0)
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

double Mb(double bytes) {
  return bytes / (1024.0 * 1024.0);
}

// Reads the file once with read() in 1 MiB pieces; the bytes read.
long PlainRead(const std::string& path, std::vector<char>& buf) {
  // The size of buf sets the piece size, and each piece overwrites the one before, since only the
  // count matters. A file that cannot be opened gives -1.
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  long total = 0;
  ssize_t n;
  while ((n = read(fd, buf.data(), buf.size())) > 0) total += n;
  close(fd);
  return total;
}

// The database is made in a child process, so that its memory does not count here.
bool Generate(const std::string& dir, int n, int m) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::string error;
    bool ok = GenerateDatabase(dir, n, m, kSeed, error);
    if (!ok) std::fprintf(stderr, "zentar-db-bench: %s\n", error.c_str());
    std::fflush(stderr);
    // Ends the child here. Returning would let it carry on with Run as a second process and remove
    // the directory the parent still needs.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child killed by a signal counts as failed too, not only one with a nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Run(int n, int m) {
  std::string base = std::filesystem::temp_directory_path().string() + "/zentar-bench-XXXXXX";
  // mkdtemp writes the final name into its argument, so it needs a writable copy with a closing
  // zero.
  std::vector<char> tmpl(base.begin(), base.end());
  tmpl.push_back(0);
  if (!mkdtemp(tmpl.data())) {
    std::perror("zentar-db-bench: mkdtemp");
    return 1;
  }
  std::string dir = tmpl.data();
  std::string data_path = dir + "/ZENTAR.DAT", index_path = dir + "/ZENTAR.IDX";
  // Removes the directory on every return from Run. It is declared before the database, so it is
  // destroyed after it.
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};

  std::printf("zentar-db-bench: %d securities x %d closes (seed %u) in %s\n", n, m, kSeed,
              dir.c_str());
  // Empties the output buffer before the fork, so that the child does not inherit a pending line.
  std::fflush(stdout);
  double t0 = Now();
  if (!Generate(dir, n, m)) return 1;
  double generate = Now() - t0;
  long data_size = FileSize(data_path), index_size = FileSize(index_path);
  std::printf("generate        %8.3f s   ZENTAR.DAT %.1f MiB, ZENTAR.IDX %.1f KiB\n", generate,
              Mb(static_cast<double>(data_size)), static_cast<double>(index_size) / 1024.0);

  // (a) loading against one plain read of both files
  std::vector<char> buf(1 << 20);
  // The files were just written and are read here before the load, so both timings usually draw on
  // the page cache rather than the disk.
  t0 = Now();
  long read_bytes = PlainRead(data_path, buf) + PlainRead(index_path, buf);
  double plain = Now() - t0;
  // Drops the 1 MiB buffer before the first memory reading; freed later, it would make the growth
  // caused by the load look smaller.
  buf = {};
  buf.shrink_to_fit();
  long rss_before = ProcValue("/proc/self/status", "VmRSS");

  Database db;
  std::vector<std::string> reports;
  db.settings.program_dir = dir;
  db.files.task_file_checked = true;
  // Reports are collected instead of shown; a single one makes the run fail, here or at the end.
  db.env.report = [&](std::string_view text, int) { reports.push_back(Cp437ToUtf8(text)); };
  db.env.ask = [](std::string_view, int, bool) { return false; };
  db.env.warning = [&](const std::vector<std::string>&) { reports.emplace_back("warning"); };
  t0 = Now();
  bool loaded = LoadDatabase(db, false);
  double load = Now() - t0;
  long rss_after = ProcValue("/proc/self/status", "VmRSS");
  if (!loaded || !reports.empty() || db.Count() != n) {
    std::fprintf(stderr, "zentar-db-bench: the load failed: %s\n",
                 reports.empty() ? "" : reports[0].c_str());
    CloseDatabase(db);
    return 1;
  }
  std::printf("read()          %8.3f s   both files, %.1f MiB in 1 MiB pieces\n", plain,
              Mb(static_cast<double>(read_bytes)));
  std::printf("LoadDatabase    %8.3f s   %.2f x the plain read\n", load,
              plain > 0 ? load / plain : 0.0);
  // VmRSS is in kB: a growth of 102400 kB over 5000 securities prints as +100.0 MiB and 20972
  // bytes a security.
  std::printf(
      "VmRSS           %8.1f MiB before the load, %.1f MiB after (+%.1f MiB, %.0f bytes "
      "a security)\n",
      rss_before / 1024.0, rss_after / 1024.0, (rss_after - rss_before) / 1024.0,
      n > 0 ? (rss_after - rss_before) * 1024.0 / n : 0.0);

  // (c) one new close in every security, written back
  PackedDate next = GeneratedTradingDays(m + 1).back();
  // wchar counts the bytes this process hands to write calls, whether or not they have reached the
  // disk.
  long wchar_before = ProcValue("/proc/self/io", "wchar");
  int moved = 0, in_place = 0;
  long block_bytes = 0;
  t0 = Now();
  try {
    for (int i = 1; i <= db.Count(); ++i) {
      LoadPrices(db, i);
      SecurityRecord& r = db.Record(i);
      double x = 100;
      if (!r.closes.empty() && r.price_factor) {
        // The new close is 0.1 percent above the last one, turned from the stored number into a
        // price: 5000 with factor 100 gives 50.05, and 5005 for a bond. Without closes or a factor
        // it stays 100.
        x = r.closes.back().close * 1.001 / r.price_factor;
        if (r.type == kTypeBond) x *= 100;
      }
      // Kept from before the write, because a changed position afterwards is what tells a moved
      // block from one written in place.
      int64_t pos = r.block_pos;
      StoreClose(db, i, next, x);
      WriteBackPrices(db, i);
      if (r.block_pos != pos) {
        ++moved;
        block_bytes += r.block_len;
      } else {
        ++in_place;
        // A moved block counts in full, this one only from four bytes before price_offset: length
        // 10000 and offset 200 give 9804.
        block_bytes += r.block_len - (r.price_offset - 4);  // from the price counts on
      }
    }
  } catch (const ProgramExit&) {
    std::fprintf(stderr, "zentar-db-bench: writing failed: %s\n",
                 reports.empty() ? "" : reports[0].c_str());
    CloseDatabase(db);
    return 1;
  }
  // Time and write counter are both taken before CloseDatabase, so what closing writes is in
  // neither; the file size is read after it.
  double store = Now() - t0;
  long wchar_after = ProcValue("/proc/self/io", "wchar");
  CloseDatabase(db);
  long new_size = FileSize(data_path);
  std::printf(
      "new close       %8.3f s   %d securities: %d written in place, %d moved (%.3f ms a "
      "security)\n",
      store, n, in_place, moved, n > 0 ? store * 1000 / n : 0.0);
  std::printf(
      "                           block bytes written %.1f MiB, all writes %.1f MiB, "
      "ZENTAR.DAT %+ld bytes\n",
      Mb(static_cast<double>(block_bytes)),
      wchar_before >= 0 ? Mb(static_cast<double>(wchar_after - wchar_before)) : -1.0,
      new_size - data_size);
  // Catches reports that came up while storing without ending the loop; the figures are printed by
  // then, but the exit code is 1.
  if (!reports.empty()) {
    std::fprintf(stderr, "zentar-db-bench: %s\n", reports[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zentar

int main(int argc, char** argv) {
  int n = 5000, m = 2500;
  if (argc == 3) {
    n = std::atoi(argv[1]);
    m = std::atoi(argv[2]);
  }
  // Either both sizes or none may be given. atoi turns text that is no number into 0, which is
  // refused here as well.
  if ((argc != 1 && argc != 3) || n < 1 || m < 1) {
    std::fprintf(stderr, "usage: zentar-db-bench [N M]\n");
    return 2;
  }
  return zentar::Run(n, m);
}
