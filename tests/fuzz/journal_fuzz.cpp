// A journal beside sound database files, whatever it holds, must load without crashing. Its
// bytes as they come (a record whose checksum does not match is never applied: the files stay
// as they were and keep every rule), or read as appends that the target turns into records
// with the right checksums (the replay then writes what they say where the counts they name
// fit, which a journal of other files may do: only no crash is asked there).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/database.h"
#include "db/journal.h"
#include "db/updates.h"
#include "platform/program_exit.h"

namespace {

std::string Dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/zentar-fuzz-jnl-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

std::string Slurp(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

void Put(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

zentar::Database Prepared() {
  zentar::Database db;
  db.settings.program_dir = Dir();
  db.settings.mtask = 2;
  db.env.report = [](std::string_view, int) {};
  db.env.ask = [](std::string_view, int, bool) { return true; };
  db.env.warning = [](const std::vector<std::string>&) {};
  return db;
}

// Two securities with a few closes each, made once; their files' bytes.
const std::pair<std::string, std::string>& Files() {
  static std::pair<std::string, std::string> files = [] {
    zentar::Database db = Prepared();
    if (!zentar::LoadDatabase(db, false)) std::abort();
    for (const char* name : {"A", "B"}) {
      int i = zentar::InsertSecurity(db, name, zentar::kTypeShare);
      for (int d = 3; d <= 9; ++d) zentar::StoreClose(db, i, zentar::PackDate(d, 1, 1994), 10 + d);
      zentar::WriteBackPrices(db, i);
    }
    zentar::CloseDatabase(db);
    return std::make_pair(Slurp(Dir() + "/ZENTAR.DAT"), Slurp(Dir() + "/ZENTAR.IDX"));
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& [dat, idx] = Files();
  const std::string dir = Dir();
  Put(dir + "/ZENTAR.DAT", dat.data(), dat.size());
  Put(dir + "/ZENTAR.IDX", idx.data(), idx.size());
  const bool raw = data[0] & 1;
  std::vector<uint8_t> journal;
  if (raw) {
    journal.assign(data + 1, data + size);
  } else {
    // entries of 8 bytes (position of a count, count before, after) and their closes
    std::vector<zentar::AppendedCloses> appends;
    std::vector<std::vector<uint8_t>> closes;
    closes.reserve(size);
    for (size_t at = 1; at + 8 <= size && appends.size() < 64;) {
      zentar::AppendedCloses a;
      a.count_at = (data[at] | data[at + 1] << 8) % (dat.size() + 8);
      a.old_count = static_cast<uint16_t>(data[at + 2] | data[at + 3] << 8);
      a.new_count =
          static_cast<uint16_t>(a.old_count + std::min(data[at + 4] % 8, 65535 - a.old_count));
      at += 8;
      std::size_t n = 4 * std::size_t(a.new_count - a.old_count);
      closes.emplace_back(n);
      for (std::size_t k = 0; k < n && at < size; ++k) closes.back()[k] = data[at++];
      a.closes = closes.back().data();
      appends.push_back(a);
    }
    journal = zentar::JournalRecordBytes(static_cast<int64_t>(dat.size()), appends);
  }
  Put(dir + "/ZENTAR.JNL", journal.data(), journal.size());

  zentar::Database db = Prepared();
  try {
    zentar::LoadDatabase(db, false);
  } catch (const zentar::ProgramExit&) {
    return 0;  // a write error ends the program: allowed
  }
  for (int i = 1; i <= db.Count(); ++i) zentar::LoadPrices(db, i);
  if (raw && zentar::SummariseJournal(journal).records == 0) {
    // nothing whole in it: the data file is as it was, the journal emptied
    if (Slurp(dir + "/ZENTAR.DAT") != dat) std::abort();
    if (!Slurp(dir + "/ZENTAR.JNL").empty()) std::abort();
    if (!zentar::CheckDatabaseInvariants(db).empty()) std::abort();
  }
  zentar::CloseDatabase(db);
  return 0;
}
