// Any pair of database files must load without crashing; afterwards the free space the
// database would hand out never overlaps a block it knows.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/database.h"
#include "db/updates.h"
#include "ui/keys.h"

namespace {

// The directory is made on the first call and kept for the whole process. Later inputs use the
// same two files, so each run has to replace them completely.
std::string Dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/zentar-fuzz-db-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

// Mode "wb" cuts an existing file to nothing first, so no bytes of a longer earlier input stay
// behind. Size 0 leaves an empty file.
void Put(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes give the index length, low byte first, capped at what is left. Bytes 04 01
  // ask for 260, but an input of 10 bytes has only 8 more: all go to the index and the data file
  // is empty.
  size_t index_size = std::min<size_t>(size - 2, data[0] | data[1] << 8);
  const uint8_t* index = data + 2;
  const uint8_t* body = index + index_size;
  size_t body_size = size - 2 - index_size;
  std::string dir = Dir();
  Put(dir + "/ZENTAR.IDX", index, index_size);
  Put(dir + "/ZENTAR.DAT", body, body_size);
  std::remove((dir + "/ZENTASK.001").c_str());

  zentar::Database db;
  db.settings.program_dir = dir;
  db.settings.mtask = 2;
  db.env.report = [](std::string_view, int) {};
  db.env.ask = [](std::string_view, int, bool) { return false; };
  db.env.warning = [](const std::vector<std::string>&) {};
  try {
    zentar::LoadDatabase(db, false);
  } catch (const zentar::ProgramExit&) {
    return 0;  // a write error ends the program: allowed
  }
  int64_t previous = zentar::kDataHeaderSize;
  for (const zentar::Gap& g : db.files.gaps) {
    // Gaps must be non-empty and in ascending order, the first one not before the end of the data
    // header. Two gaps may touch, since a start equal to the previous end passes.
    if (g.pos < previous || g.len <= 0) std::abort();
    previous = g.pos + g.len;
    // Two ranges overlap exactly when each starts before the other ends. A record with block
    // length 0 owns no block and is left out.
    for (const zentar::SecurityRecord& r : db.catalogue.securities)
      if (r.block_len && r.block_pos < g.pos + g.len && g.pos < r.block_pos + r.block_len)
        std::abort();
  }
  for (const zentar::SecurityRecord& r : db.catalogue.securities)
    if (r.block_len && r.block_pos + r.block_len > db.files.end_of_data) std::abort();
  for (int i = 1; i <= db.Count(); ++i) zentar::LoadPrices(db, i);
  // A sound load of a writable database: a change afterwards keeps every rule of the files.
  if (!db.load_failed && !db.overlap && !db.files.read_only && db.files.open) {
    try {
      int i = zentar::InsertSecurity(db, "FUZZ", zentar::kTypeShare);
      if (i) {
        zentar::StoreClose(db, i, zentar::PackDate(3, 1, 1994), 12.5);
        zentar::WriteBackPrices(db, i);
      }
    } catch (const zentar::ProgramExit&) {
      zentar::CloseDatabase(db);
      return 0;
    }
    std::vector<std::string> problems = zentar::CheckDatabaseInvariants(db);
    if (!problems.empty()) {
      std::fprintf(stderr, "invariant: %s\n", problems.front().c_str());
      std::abort();
    }
  }
  zentar::CloseDatabase(db);
  return 0;
}
