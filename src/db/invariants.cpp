// The rules the database files and the tables in memory keep between any two operations.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/database.h"

namespace zentar {

namespace {

// A stretch of the data file in use, by a block or a gap; what names it in messages.
struct Extent {
  int64_t pos, len;
  std::string what;
};

std::string Where(int64_t pos, int64_t len) {
  return std::to_string(pos) + "+" + std::to_string(len);
}

// Compares the index file with the tables in memory: three counts, then one pointer for each
// security, each depot, the sector block and, if there is one, the group block.
void CheckIndexFile(const Database& db, std::vector<std::string>& problems) {
  if (!db.files.index.IsOpen()) return;
  int64_t size = DbFileSize(db.files.index);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max<int64_t>(size, 0)));
  if (ReadAt(db.files.index, 0, bytes.data(), bytes.size()) != 0) {
    problems.push_back("index file unreadable");
    return;
  }
  ByteReader rd{bytes.data(), bytes.size()};
  // The declarators are evaluated left to right, so the three reads follow the order in the file.
  int n = rd.U16(), d = rd.U16(), b = rd.U16();
  // Stops here on a mismatch, since the loops below use these counts to index the tables.
  if (n != db.Count() || d != static_cast<int>(db.catalogue.depots.size()) ||
      b != static_cast<int>(db.catalogue.sectors.size())) {
    problems.push_back("index counts " + std::to_string(n) + "/" + std::to_string(d) + "/" +
                       std::to_string(b) + " differ from the tables");
    return;
  }
  // Each call consumes the next six bytes, four of position and two of length, so the calls must
  // keep the file's order.
  auto pointer = [&](const BlockPointer& want, const std::string& what) {
    int64_t pos = static_cast<int32_t>(rd.U32());
    uint16_t len = rd.U16();
    if (rd.overrun)
      problems.push_back("index ends before the pointer of " + what);
    else if (pos != want.pos || len != want.len)
      problems.push_back("index points " + what + " at " + Where(pos, len) + ", memory at " +
                         Where(want.pos, want.len));
  };
  for (int i = 1; i <= n; ++i) {
    const SecurityRecord& r = db.catalogue.securities[static_cast<std::size_t>(i - 1)];
    // A record with a kept pointer is compared with the pointer remembered from the index, not
    // with its block in memory.
    pointer(r.kept_pointer ? BlockPointer{r.index_pos, r.index_len}
                           : BlockPointer{r.block_pos, r.block_len},
            "security #" + std::to_string(i));
  }
  for (int j = 1; j <= d; ++j) {
    const DepotRecord& depot = db.catalogue.depots[static_cast<std::size_t>(j - 1)];
    pointer(depot.kept_pointer ? depot.index_pointer : depot.block, "depot #" + std::to_string(j));
  }
  pointer(db.catalogue.sector_block, "the sector block");
  if (db.catalogue.has_group_block) pointer(db.catalogue.group_block, "the group block");
}

}  // namespace

// Reads the files and changes nothing. Problems are collected rather than stopping at the first,
// and the list is also empty when no database is open.
std::vector<std::string> CheckDatabaseInvariants(const Database& db) {
  std::vector<std::string> problems;
  if (!db.files.open || !db.files.data.IsOpen()) return problems;
  int64_t file_size = DbFileSize(db.files.data);
  uint8_t head[kDataHeaderSize];
  if (ReadAt(db.files.data, 0, head, sizeof head) != 0) {
    problems.push_back("data file shorter than its header");
    return problems;
  }
  // (a load that corrected the header's values writes them with its next change)
  bool header_current = db.files.written_end == db.files.end_of_data &&
                        db.files.written_gap_count == static_cast<int>(db.files.gaps.size());
  // The header is compared only if the values last written equal those in memory; otherwise a
  // difference is expected until the next write.
  if (header_current &&
      (GetI32(head + 4) != db.files.end_of_data || GetU16(head + 8) != db.files.gaps.size()))
    problems.push_back("header says end " + std::to_string(GetI32(head + 4)) + " with " +
                       std::to_string(GetU16(head + 8)) + " gaps, memory " +
                       std::to_string(db.files.end_of_data) + " with " +
                       std::to_string(db.files.gaps.size()));
  // The gap table lies directly behind the end of data, so the file must be long enough for both.
  if (db.files.end_of_data + kGapEntrySize * static_cast<int64_t>(db.files.gaps.size()) > file_size)
    problems.push_back("gap table runs past the end of the file");

  std::vector<Extent> used;
  for (int i = 1; i <= db.Count(); ++i) {
    const SecurityRecord& r = db.catalogue.securities[static_cast<std::size_t>(i - 1)];
    // Kept pointers and empty blocks claim no space in the extent checks.
    if (!r.kept_pointer && r.block_len > 0)
      used.push_back({r.block_pos, r.block_len, "security " + r.name});
  }
  for (std::size_t j = 0; j < db.catalogue.depots.size(); ++j)
    if (db.catalogue.depots[j].block.len > 0)
      used.push_back({db.catalogue.depots[j].block.pos, db.catalogue.depots[j].block.len,
                      "depot #" + std::to_string(j + 1)});
  if (db.catalogue.sector_block.len > 0)
    used.push_back({db.catalogue.sector_block.pos, db.catalogue.sector_block.len, "sectors"});
  if (db.catalogue.has_group_block)
    used.push_back({db.catalogue.group_block.pos, db.catalogue.group_block.len, "groups"});
  // Starting at the header's end also catches a first gap that reaches into the header.
  int64_t previous_end = kDataHeaderSize;
  for (const Gap& g : db.files.gaps) {
    // Gaps must be sorted and disjoint: after 200+50, a gap at 240 is reported because 240 is
    // below 250, while one at 250 may follow.
    if (g.len <= 0 || g.pos < previous_end)
      problems.push_back("gap " + Where(g.pos, g.len) + " empty, unsorted or overlapping");
    previous_end = g.pos + g.len;
    // Gaps join the blocks in the list, so a gap that covers a live block shows up as an overlap
    // below.
    used.push_back({g.pos, g.len, "gap"});
  }
  if (previous_end > db.files.end_of_data) problems.push_back("a gap reaches past the end of data");
  for (const Extent& e : used)
    if (e.pos < kDataHeaderSize || e.pos + e.len > db.files.end_of_data)
      problems.push_back(e.what + " at " + Where(e.pos, e.len) + " lies outside the data");
  // Skipped for a database marked as overlapping, where shared space is not reported.
  if (!db.overlap) {
    std::sort(used.begin(), used.end(),
              [](const Extent& a, const Extent& b) { return a.pos < b.pos; });
    // After sorting, comparing neighbours is enough to detect overlap: an extent reaching a later
    // one also reaches the one next to it. Extents that merely touch, such as 100+50 and 150+20,
    // pass.
    for (std::size_t k = 1; k < used.size(); ++k)
      if (used[k - 1].pos + used[k - 1].len > used[k].pos)
        problems.push_back(used[k - 1].what + " and " + used[k].what + " overlap");
  }
  for (int i = 1; i <= db.Count(); ++i) {
    const SecurityRecord& r = db.catalogue.securities[static_cast<std::size_t>(i - 1)];
    // Number 0 means none. Two securities with the same number cannot both pass, as the number
    // maps to one index.
    if (r.number && TableIndexOfNumber(db, r.number) != i)
      problems.push_back("number " + std::to_string(r.number) + " does not map to #" +
                         std::to_string(i));
  }
  // Runs last, so index problems come after those of the data file; DebugCheckInvariants reports
  // only the first entry.
  CheckIndexFile(db, problems);
  return problems;
}

// Does nothing when NDEBUG is defined. Otherwise it throws on the first problem, so callers must
// have files and tables in agreement by then.
void DebugCheckInvariants(const Database& db) {
#ifndef NDEBUG
  // While loading, the tables are only partly filled and would not match the files.
  if (!db.check_invariants || db.loading) return;
  std::vector<std::string> problems = CheckDatabaseInvariants(db);
  if (!problems.empty()) throw std::logic_error("database invariant: " + problems.front());
#else
  (void)db;
#endif
}

}  // namespace zentar
