/*
 * Writes changed content to unused space in the data file and only then points the index at it, so
 * until that switch the index still shows the old block. Space comes from a sorted list of gaps or
 * from the end of the data. ReserveBlock and ReleaseBlock change that list in memory only;
 * CommitGaps puts it on disk. MoveBlock joins the steps for the sector, group and depot blocks:
 * allocate, write, sync, point the index, free the old block. Operating system errors are mapped
 * to database codes, and a failed write leaves through ReportDbError, which throws ProgramExit.
 */
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "db/database.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"
#include "ui/topics.h"

namespace zentar {

int DbCodeOfError(int e) {
  switch (e) {
    case 0:
      return kDbOk;
    case ENOSPC:
    case EDQUOT:
      return kDbDiskFull;
    case ENOENT:
      return kDbFileNotFound;
    case ENOTDIR:
      return kDbPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDbTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return kDbAccessDenied;
    // Not an errno value, as those are positive: it stands for a read that ran past the end of the
    // file.
    case -1:
      return kDbPastEnd;
    default:
      return kDbIoError;
  }
}

// A write error: the change cannot be recorded, so the program ends.
void CheckWrite(Database& db, int e) {
  // With stop set this throws for a nonzero e, so callers go on to the next step without testing
  // the result. The raw e goes along because the IO-Fehler text prints it.
  if (e) ReportDbError(db, DbCodeOfError(e), true, e);
}

namespace {
void Check(Database& db, int e) {
  CheckWrite(db, e);
}

// Eight bytes a gap, in list order. The table has no count of its own; the data header carries it.
std::vector<uint8_t> GapTableBytes(const DbFiles& db) {
  ByteWriter w;
  for (const Gap& g : db.gaps) {
    w.U32(static_cast<uint32_t>(g.pos));
    w.U32(static_cast<uint32_t>(g.len));
  }
  return w.bytes;
}

std::vector<uint8_t> HeaderBytes(const DbFiles& db) {
  return DataHeaderBytes(db.end_of_data, static_cast<int>(db.gaps.size()));
}

// Writes the gap table and the header that counts it. The header (one sector) is the switch:
// the table it counts is never written over. When the new table would cover the old one,
// the header first counts no gaps (their space stays unused until the table is back), then
// the table is written and committed, then the header that counts it.
int WriteGapState(DbFiles& db) {
  std::vector<uint8_t> table = GapTableBytes(db);
  int count = static_cast<int>(db.gaps.size());
  bool header_changed = db.written_end != db.end_of_data || db.written_gap_count != count;
  // The table lies at end_of_data, so when only the end has moved the same bytes must still be
  // written at the new place.
  bool table_changed = header_changed || table != db.written_table;
  if (!table_changed) return 0;
  int64_t old_from = db.written_end,
          old_to = db.written_end +
                   kGapEntrySize * static_cast<int64_t>(std::max(db.written_gap_count, 0));
  int64_t new_from = db.end_of_data, new_to = db.end_of_data + static_cast<int64_t>(table.size());
  // Same end, 3 gaps becoming 2: with the end at 1000 the old table is 1000 to 1024 and the new
  // one 1000 to 1016, so they overlap. If the end grows to 1512 the new table starts beyond the
  // old one and the detour is not needed.
  bool covers =
      db.written_gap_count > 0 && !table.empty() && new_from < old_to && old_from < new_to;
  int e = 0;
  if (covers) {
    // Keeps the old end of data and changes only the count, so the blocks the index shows still
    // lie inside the data.
    std::vector<uint8_t> none = DataHeaderBytes(db.written_end, 0);
    e = WriteAt(db.data, 0, none.data(), none.size());
    if (!e) e = SyncDbFile(db.data);
    if (e) return e;
    // Memory follows what the header on disk now says. If a later step fails, the next call sees a
    // different count and writes the state again.
    db.written_gap_count = 0;
    db.written_table.clear();
  }
  if (!table.empty()) {
    e = WriteAt(db.data, db.end_of_data, table.data(), table.size());
    // The table must be on disk before a header counts it, or a crash could leave a count over
    // bytes that never arrived.
    if (!e) e = SyncDbFile(db.data);
    if (e) return e;
  }
  std::vector<uint8_t> header = HeaderBytes(db);
  e = WriteAt(db.data, 0, header.data(), header.size());
  if (e) return e;
  // Noted only after the header write succeeded; an earlier return leaves the old notes, so the
  // next commit tries again.
  db.written_end = db.end_of_data;
  db.written_gap_count = count;
  db.written_table = std::move(table);
  int64_t table_end = new_to;
  // Cuts the file only when it gets shorter, or when the old table end is unknown (negative).
  if (db.written_table_end < 0 || table_end < db.written_table_end) {
    if (int t = TruncateDbFile(db.data, table_end)) return t;
  }
  db.written_table_end = table_end;
  return SyncDbFile(db.data);
}

int64_t FreeDiskSpace(const DbFiles& db) {
  struct statvfs st;
  // If the free space cannot be asked for, the check in ReserveBlock always passes, and a full
  // disk shows up later as a write error.
  if (fstatvfs(db.data.fd, &st) != 0) return INT64_MAX;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

// Whether the block on disk holds these bytes already (then it needs no write).
bool HoldsBytes(const Database& db, const BlockPointer& block, const std::vector<uint8_t>& bytes) {
  // Length 0 means there is no block yet. A failed read also counts as not holding the bytes, so
  // the caller writes a new block.
  if (block.len == 0 || block.len != bytes.size()) return false;
  std::vector<uint8_t> now(bytes.size());
  return ReadAt(db.files.data, block.pos, now.data(), now.size()) == 0 && now == bytes;
}

void PutPointer(ByteWriter& w, const BlockPointer& p) {
  w.U32(static_cast<uint32_t>(p.pos));
  w.U16(p.len);
}

}  // namespace

// Moves content to a new block of len bytes: the new block is written and committed, the
// index is pointed at it, then the old block is freed.
void MoveBlock(Database& db, BlockPointer& block, const std::vector<uint8_t>& bytes,
               const std::function<void()>& point_index) {
  int64_t pos = 0;
  // Commits the gap state before the content is written: a block taken at the end of the data lies
  // where the old gap table was, so the header must have stopped counting that table first.
  int code = AllocateBlock(db.files, static_cast<int64_t>(bytes.size()), pos);
  if (code) ReportDbError(db, code, true, db.files.last_error);
  Check(db, WriteAt(db.files.data, pos, bytes.data(), bytes.size()));
  Check(db, SyncDbFile(db.files.data));
  BlockPointer old = block;
  // Set before point_index runs, because the callers' lambdas write the pointer out of this same
  // block. The length is kept in 16 bits, so callers check kMaxBlockLength beforehand.
  block = {pos, static_cast<uint16_t>(bytes.size())};
  point_index();
  if (old.len) {
    // Freed last: while the index on disk could still show the old block, its space must not be
    // handed out again.
    code = FreeBlock(db.files, old.pos, old.len);
    if (code) ReportDbError(db, code, true, db.files.last_error);
  }
}

void DbReport(Database& db, std::string_view text, int help_topic) {
  if (db.env.report) db.env.report(text, help_topic);
}

bool DbAsk(Database& db, std::string_view question, bool default_yes, int help_topic) {
  // Without an ask callback the answer is no, even when default_yes is set.
  return db.env.ask && db.env.ask(question, help_topic, default_yes);
}

std::vector<uint8_t> DataHeaderBytes(int64_t end_of_data, int gaps) {
  ByteWriter w;
  w.U16(1);
  w.U16(0);
  w.U32(static_cast<uint32_t>(end_of_data));
  w.U16(static_cast<uint16_t>(gaps));
  return w.bytes;
}

std::string DbErrorText(int code, int os_error) {
  switch (code) {
    case kDbDiskFull:
      return "Zuwenig Speicher auf Platte";
    case kDbTooManyGaps:
      return std::string("Zu viele Lücken in Datenbank"_cp);
    case kDbCreateFailed:
      return "Fehler bei Dateierstellung";
    case kDbInvalid:
      return std::string("Ungültige Datenbank"_cp);
    case kDbFileNotFound:
      return "Datei nicht gefunden";
    case kDbPathNotFound:
      return "Pfad nicht gefunden";
    case kDbInvalidDrive:
      return "Ungueltiges Laufwerk";
    case kDbPastEnd:
      return "Lesen ueber Dateiende";
    case kDbTooManyFiles:
      return "Zu viele offene Dateien";
    case kDbAccessDenied:
      return "Dateizugriff verweigert";
    case kDbIoError:
      return "IO-Fehler " + std::to_string(os_error);
    default:
      return {};
  }
}

// Code 0 does nothing. A code without a text is not reported, but with stop set it still throws.
void ReportDbError(Database& db, int code, bool stop, int os_error) {
  if (code == 0) return;
  std::string text = DbErrorText(code, os_error);
  if (code == kDbIoError && !db.write_context.empty()) text += ": " + db.write_context;
  if (!text.empty() && db.env.report) db.env.report(text, kHelpLoadError);
  if (stop) throw ProgramExit{5};
}

// True means the change was refused and the caller must give up before touching any file.
bool RefuseReadOnly(Database& db) {
  if (!db.files.read_only) return false;
  if (db.env.report) db.env.report("Änderungen im Read-Only-Modus nicht möglich"_cp, kHelpReadOnly);
  return true;
}

std::string DbPath(const Database& db, const std::string& name) {
  std::string path = ResolveDosPath(name);
  // A path that is still relative after resolving is taken from the program directory, if one is
  // set.
  if (!path.empty() && path[0] != '/' && !db.settings.program_dir.empty())
    path = ResolveDosPath(db.settings.program_dir + "/" + name);
  return path;
}

int TableIndexOfNumber(const Database& db, uint16_t number) {
  return number < db.catalogue.number_map.size() ? db.catalogue.number_map[number] : 0;
}

// First fit: takes the front of the first gap that is large enough, otherwise extends the data.
// Only memory changes, so several blocks can be reserved and committed together with one
// CommitGaps.
int ReserveBlock(DbFiles& db, int64_t len, int64_t& pos) {
  for (std::size_t k = 0; k < db.gaps.size(); ++k) {
    Gap& g = db.gaps[k];
    if (g.len < len) continue;
    pos = g.pos;
    g.pos += len;
    g.len -= len;
    if (g.len == 0) db.gaps.erase(db.gaps.begin() + static_cast<std::ptrdiff_t>(k));
    return kDbOk;
  }
  if (db.free_space < 0) db.free_space = FreeDiskSpace(db);
  // Leaves a margin on the disk: a block of 1024 bytes needs more than 9216 free.
  if (db.free_space <= len + 8192) {
    db.free_space = -1;  // asked again next time: space may have been freed
    return kDbDiskFull;
  }
  // Several reservations before one commit share a single disk query, so each is deducted here.
  // CommitGaps drops the figure.
  db.free_space -= len;
  pos = db.end_of_data;
  db.end_of_data += len;
  return kDbOk;
}

// Needs the gaps sorted by position and keeps them so, merging neighbours that touch. Memory only,
// like ReserveBlock.
int ReleaseBlock(DbFiles& db, int64_t pos, int64_t len) {
  auto& gaps = db.gaps;
  // only space inside the data can become a gap
  if (len <= 0 || pos < kDataHeaderSize || pos + len > db.end_of_data) return kDbOk;
  // Space at the end shortens the data instead of becoming a gap. With the end at 5000 and a gap
  // from 3000 to 4000, freeing 4000 to 5000 drops the gap and moves the end to 3000.
  if (pos + len == db.end_of_data) {
    db.end_of_data = pos;
    if (!gaps.empty() && gaps.back().pos + gaps.back().len == pos) {
      db.end_of_data = gaps.back().pos;
      gaps.pop_back();
    }
  } else {
    std::size_t k = 0;
    while (k < gaps.size() && gaps[k].pos < pos) ++k;
    // Gaps 1000+500 and 2000+300 with 1500+500 freed between them become one gap 1000+1300.
    bool joins_before = k > 0 && gaps[k - 1].pos + gaps[k - 1].len == pos;
    bool joins_after = k < gaps.size() && gaps[k].pos == pos + len;
    if (joins_before) {
      gaps[k - 1].len += len;
      if (joins_after) {
        gaps[k - 1].len += gaps[k].len;
        gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(k));
      }
    } else if (joins_after) {
      gaps[k].pos = pos;
      gaps[k].len += len;
    } else {
      // Only a separate new gap can exceed the limit; joining never adds an entry. The list is
      // unchanged when this is returned.
      if (static_cast<int>(gaps.size()) >= kMaxGaps) return kDbTooManyGaps;
      gaps.insert(gaps.begin() + static_cast<std::ptrdiff_t>(k), Gap{pos, len});
    }
  }
  return kDbOk;
}

int CommitGaps(DbFiles& db) {
  db.free_space = -1;
  int e = WriteGapState(db);
  // Keeps the errno beside the returned database code, since callers pass it to ReportDbError.
  db.last_error = e;
  return e ? DbCodeOfError(e) : kDbOk;
}

int AllocateBlock(DbFiles& db, int64_t len, int64_t& pos) {
  int code = ReserveBlock(db, len, pos);
  return code ? code : CommitGaps(db);
}

int FreeBlock(DbFiles& db, int64_t pos, int64_t len) {
  int code = ReleaseBlock(db, pos, len);
  return code ? code : CommitGaps(db);
}

void WritePointer(Database& db, int64_t at, const BlockPointer& p) {
  WritePointers(db, {{at, p}});
}

// Pointers that each lie in one sector are written where they are (a sector is written
// whole or not at all); when one would straddle two sectors the index is replaced whole.
void WritePointers(Database& db, const std::vector<std::pair<int64_t, BlockPointer>>& pointers) {
  // All pointers are checked before any is written. A 6-byte pointer at 510 ends at 515 and so
  // straddles the boundary at 512. WriteIndex takes its pointers from the catalogue, not from this
  // list, so callers must have updated their records already.
  for (const auto& [at, p] : pointers)
    if (at / 512 != (at + kPointerSize - 1) / 512) {
      WriteIndex(db, 0);
      return;
    }
  for (const auto& [at, p] : pointers) {
    ByteWriter w;
    PutPointer(w, p);
    Check(db, WriteAt(db.files.index, at, w.bytes.data(), w.bytes.size()));
  }
  Check(db, SyncDbFile(db.files.index));
}

// Index order is head, securities, depots, sector block, group block. With 10 securities, 2
// depots, a 6-byte head and 6-byte pointers this gives 78, and the group pointer follows at 84.
int64_t SectorPointerOffset(const Database& db) {
  return kIndexHeadSize +
         kPointerSize * static_cast<int64_t>(db.Count() + db.catalogue.depots.size());
}

BlockPointer IndexPointerOf(const SecurityRecord& r) {
  // a block the load could not use keeps its pointer until the record gets a new block
  return r.kept_pointer ? BlockPointer{r.index_pos, r.index_len}
                        : BlockPointer{r.block_pos, r.block_len};
}

// Builds the whole index in a temporary file and renames it over the old one. On an error the
// temporary file is removed and the open index handle stays as it was.
int WriteIndexFile(Database& db) {
  ByteWriter w;
  w.U16(static_cast<uint16_t>(db.catalogue.securities.size()));
  w.U16(static_cast<uint16_t>(db.catalogue.depots.size()));
  w.U16(static_cast<uint16_t>(db.catalogue.sectors.size()));
  for (const SecurityRecord& r : db.catalogue.securities) PutPointer(w, IndexPointerOf(r));
  for (const DepotRecord& d : db.catalogue.depots)
    PutPointer(w, d.kept_pointer ? d.index_pointer : d.block);
  PutPointer(w, db.catalogue.sector_block);
  PutPointer(w, db.catalogue.group_block);
  std::string path = DbPath(db, db.settings.index_name);
  // In the directory of the index, because a rename cannot cross file systems.
  std::string temp = DirectoryOf(path) + kIndexTempName;
  std::remove(temp.c_str());
  DbFile f;
  int e = OpenDbFile(f, temp, true, true);
  if (e) return e;
  try {
    e = WriteAt(f, 0, w.bytes.data(), w.bytes.size());
    // Synced before the rename, so that the index name does not come to stand for bytes not yet on
    // disk.
    if (!e) e = SyncDbFile(f);
    if (!e) e = RenameDbFile(temp, path);
  } catch (...) {  // a test's simulated stop: the files stay as they are
    CloseDbFile(f);
    throw;
  }
  if (e) {
    CloseDbFile(f);
    std::remove(temp.c_str());
    return e;
  }
  SyncDirectory(DirectoryOf(path));
  // The old handle still refers to the replaced file; later pointer writes must go to the new one.
  CloseDbFile(db.files.index);
  f.path = path;
  db.files.index = f;
  return 0;
}

void WriteIndex(Database& db, int /*from*/) {
  Check(db, WriteIndexFile(db));
  DebugCheckInvariants(db);
}

std::vector<uint8_t> SectorBlockBytes(const Database& db) {
  ByteWriter w;
  for (const std::string& s : db.catalogue.sectors) w.Str(s);
  w.PadTo(static_cast<std::size_t>(RoundedBlockLength(static_cast<int32_t>(w.bytes.size()))));
  return w.bytes;
}

std::vector<uint8_t> GroupBlockBytes(const Database& db) {
  ByteWriter w;
  w.U16(static_cast<uint16_t>(db.catalogue.groups.size()));
  for (const Group& g : db.catalogue.groups) {
    w.Str(g.name);
    // The member count is stored negated: 3 members give -3, written as 0xFFFD. All numbers
    // follow, then all colours in the same order.
    w.U16(static_cast<uint16_t>(-static_cast<int16_t>(g.members.size())));
    for (auto [number, colour] : g.members) w.U16(number);
    for (auto [number, colour] : g.members) w.U8(colour);
  }
  w.PadTo(static_cast<std::size_t>(RoundedBlockLength(static_cast<int32_t>(w.bytes.size()))));
  return w.bytes;
}

bool WriteSectorBlock(Database& db) {
  if (RefuseReadOnly(db)) return false;
  ByteWriter w;
  w.bytes = SectorBlockBytes(db);
  int64_t len = static_cast<int64_t>(w.bytes.size());
  if (len > kMaxBlockLength) return false;  // the callers check their limits first
  // While rewriting is set the block must keep its length; a different one is refused before
  // anything is written.
  if (len != db.catalogue.sector_block.len && db.rewriting) {
    db.env.report("Error 15", kHelpLoadError);
    return false;
  }
  // a new place even at the same size: the names the index shows are never overwritten
  if (!HoldsBytes(db, db.catalogue.sector_block, w.bytes))
    MoveBlock(db, db.catalogue.sector_block, w.bytes,
              [&] { WritePointer(db, SectorPointerOffset(db), db.catalogue.sector_block); });
  // the count of sectors, once the names it counts are in place
  ByteWriter count;
  count.U16(static_cast<uint16_t>(db.catalogue.sectors.size()));
  // Offset 4 is the third 16-bit count in the index head, after those of securities and depots.
  Check(db, WriteAt(db.files.index, 4, count.bytes.data(), count.bytes.size()));
  Check(db, SyncDbFile(db.files.index));
  return true;
}

bool WriteGroupBlock(Database& db, bool release) {
  if (RefuseReadOnly(db)) return false;
  ByteWriter w;
  w.bytes = GroupBlockBytes(db);
  int64_t len = static_cast<int64_t>(w.bytes.size());
  if (len > kMaxBlockLength) {
    db.env.report("Maximale Anzahl der Gruppen erreicht", kHelpGeneral);
    return false;
  }
  if (len != db.catalogue.group_block.len && db.rewriting && db.catalogue.has_group_block) {
    db.env.report("Error 16", kHelpLoadError);
    return false;
  }
  // Without a group block there is nothing to compare with, so one is written in any case.
  if (!db.catalogue.has_group_block || !HoldsBytes(db, db.catalogue.group_block, w.bytes)) {
    db.catalogue.has_group_block = true;
    MoveBlock(db, db.catalogue.group_block, w.bytes, [&] {
      WritePointer(db, SectorPointerOffset(db) + kPointerSize, db.catalogue.group_block);
    });
  }
  // Reached only after the groups are on disk, so a refused write keeps them in memory.
  if (release) {
    db.catalogue.groups.clear();
    db.catalogue.groups_loaded = false;
  }
  return true;
}

}  // namespace zentar
