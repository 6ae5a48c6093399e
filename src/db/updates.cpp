/*
 * Keeps the table of securities, the identifiers and numbers that refer to it, and the blocks in
 * the data file in step. A security is named by its 1-based table index, which moves whenever
 * another one is inserted or removed, so both operations run through ShiftTableIndexes. Closes and
 * extended values change only the loaded series and set the record's modified flag; the write-back
 * functions later carry them to disk. Throughout, a block is on disk before the index refers to
 * it, and the index lets go of a block before its space is freed. The rewrite builds a second pair
 * of files and swaps it in by renaming, in an order that the recovery step at the next start
 * depends on.
 */
#include "db/updates.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "calendar/texts.h"
#include "db/identifiers.h"
#include "db/journal.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/topics.h"

namespace zentar {

namespace {

// Without a report callback in the environment the message is dropped and the caller carries on.
void Report(Database& db, const std::string& text, int topic = kHelpGeneral) {
  if (db.env.report) db.env.report(text, topic);
}

}  // namespace

// Index 0 means "no security" and never moves. An insertion at 3 calls this with k 3 and delta 1,
// so owner 3 becomes 4 while 2 stays; a removal passes the index after the removed one and delta
// -1. The securities vector itself is left to the caller.
void ShiftTableIndexes(Database& db, int k, int delta) {
  auto& pool = db.catalogue.identifiers;
  for (uint32_t p : pool.index) {
    uint16_t owner = pool.Owner(p);
    if (owner >= k && owner != 0) pool.SetOwner(p, static_cast<uint16_t>(owner + delta));
  }
  // The map is indexed by a security's permanent number and holds its current table index, so the
  // values shift while the slots stay.
  for (uint16_t& t : db.catalogue.number_map)
    if (t >= k && t != 0) t = static_cast<uint16_t>(t + delta);
  if (db.catalogue.reference >= k && db.catalogue.reference != 0) db.catalogue.reference += delta;
  if (db.working_security >= k && db.working_security > 0) db.working_security += delta;
}

namespace {

// Two separate limits apply: the table may be full, or the 16-bit numbers may be used up. Removing
// a security does not lower highest_number, so the second can be reached with room left in the
// table.
bool RoomForSecurity(Database& db) {
  if (RefuseReadOnly(db)) return false;
  if (db.Count() >= kMaxSecurities || db.catalogue.highest_number == UINT16_MAX) {
    Report(db, "Max. Anzahl Aktien erreicht");
    return false;
  }
  return true;
}

// Gives the code to the new security, then puts the record at its place and writes it. The
// type is chosen between the two (it may ask the user).
int CreateSecurity(Database& db, const std::string& code,
                   const std::function<SecurityType()>& choose_type) {
  IdentifierAssignment a = AssignIdentifier(db, code, 0);
  if (!a.ok) return 0;
  SecurityType type = choose_type();
  int k = AlphabeticalPosition(db, code);
  // The shift comes before the new owner is set and before the record is inserted. In the other
  // order the new identifier's owner k would itself be moved to k + 1.
  ShiftTableIndexes(db, k, 1);
  db.catalogue.identifiers.SetOwner(a.pool_pos, static_cast<uint16_t>(k));
  SecurityRecord r;
  r.name = code;
  r.identifiers.push_back(a.pool_pos);
  r.type = type;
  if (r.type == kTypeOption) r.option = OptionData{};
  // RoomForSecurity has refused the highest 16-bit value, so this increment cannot wrap to 0.
  r.number = ++db.catalogue.highest_number;
  r.series_loaded = true;
  r.modified = true;
  // Table index k lives at vector position k - 1. The insertion may move all records in memory, so
  // references to records taken earlier must not be used after it.
  db.catalogue.securities.insert(db.catalogue.securities.begin() + (k - 1), std::move(r));
  if (db.catalogue.number_map.size() <= db.catalogue.highest_number)
    db.catalogue.number_map.resize(db.catalogue.highest_number + 1u, 0);
  db.catalogue.number_map[db.catalogue.highest_number] = static_cast<uint16_t>(k);
  // The new block exists before the index counts it.
  SecurityRecord& added = db.Record(k);
  std::vector<uint8_t> bytes = SecurityBlockBytes(db, added);
  int64_t pos = 0;
  int code_alloc = AllocateBlock(db.files, static_cast<int64_t>(bytes.size()), pos);
  if (code_alloc) ReportDbError(db, code_alloc, true, db.files.last_error);
  CheckWrite(db, WriteAt(db.files.data, pos, bytes.data(), bytes.size()));
  // The sync puts the block on disk before WriteIndex can refer to it; a crash in between leaves
  // the old index, which knows nothing of the block.
  CheckWrite(db, SyncDbFile(db.files.data));
  added.block_pos = pos;
  added.block_len = static_cast<uint16_t>(bytes.size());
  added.price_offset = static_cast<uint16_t>(SecurityContentSize(added, db));  // no prices yet
  added.version = kBlockVersion;
  // The block just written holds the current state, so the flag is cleared before the still empty
  // series is released.
  added.modified = false;
  WriteIndex(db, k);
  UnloadPrices(db, k);
  return k;
}

}  // namespace

// The code is cut to the maximum length before it is trimmed, so leading blanks count towards that
// length. A code with nothing left gives 0 without a message.
int InsertSecurity(Database& db, std::string_view code_in, SecurityType type) {
  if (!RoomForSecurity(db)) return 0;
  std::string code(code_in.substr(0, kMaxNameLength));
  TrimText(code);
  if (code.empty()) return 0;
  return CreateSecurity(db, code, [type] { return type == 0 ? kTypeShare : type; });
}

int AddSecurityWithCode(Database& db, std::string_view text_in, std::string_view code_in, int mode,
                        const std::function<SecurityType()>& choose_type) {
  if (!RoomForSecurity(db)) return 0;
  std::string text(text_in);
  TrimText(text);
  std::string code(code_in.substr(0, kMaxNameLength));
  TrimText(code);
  if (code.empty()) return 0;
  int k = CreateSecurity(db, code, choose_type);
  // From here on the security exists and is written. A refused question or a failed second
  // identifier still returns k; nothing is undone.
  if (k == 0 || text.empty() || text == code) return k;
  std::string question = "\"" + text + "\"";
  question += " auch aufnehmen?";
  // Outside mode 2, a missing ask callback counts as a no.
  if (mode != 2 && !(db.env.ask && db.env.ask(question, kHelpGeneral, true))) return k;
  IdentifierAssignment a = AssignIdentifier(db, text, k);
  if (a.ok && AppendIdentifier(db, k, a.pool_pos, false)) WriteSecurity(db, k, false, true);
  return k;
}

bool CanAddSecurity(Database& db) {
  return RoomForSecurity(db);
}

bool ConfirmRemoveSecurity(Database& db, int i) {
  // The range is checked here as well as in RemoveSecurity because the question below already
  // reads the record's name.
  if (RefuseReadOnly(db) || i < 1 || i > db.Count()) return false;
  std::string question = "Alle Daten zu " + db.Record(i).name;
  question += " löschen. Sind Sie sicher?"_cp;
  if (!db.env.ask || !db.env.ask(question, kHelpConfirm, false)) return false;
  return RemoveSecurity(db, i);
}

bool RemoveSecurity(Database& db, int i) {
  if (RefuseReadOnly(db) || i < 1 || i > db.Count()) return false;
  // The record is moved out because its identifiers, number and block position are still needed
  // after its table slot is erased.
  SecurityRecord r = std::move(db.Record(i));
  // Owner 0 takes these identifiers out of the shift below, and clearing the number's map slot
  // does the same for the number.
  for (uint32_t p : r.identifiers) db.catalogue.identifiers.SetOwner(p, 0);
  if (r.number < db.catalogue.number_map.size()) db.catalogue.number_map[r.number] = 0;
  db.catalogue.securities.erase(db.catalogue.securities.begin() + (i - 1));
  // The stored indexes still count the erased record, so the shift starts at i + 1: after removing
  // 3, owner 4 becomes 3.
  ShiftTableIndexes(db, i + 1, -1);
  if (db.catalogue.reference == i) db.catalogue.reference = 0;
  // The index forgets the security before its block becomes free space.
  WriteIndex(db, i);
  if (r.block_len) {
    int code = FreeBlock(db.files, r.block_pos, r.block_len);
    if (code) ReportDbError(db, code, true, db.files.last_error);
  }
  // Remembers whether the groups were in memory before, so that groups read only for this cleanup
  // can be released again afterwards.
  bool had_groups = db.catalogue.groups_loaded;
  if (db.catalogue.has_group_block && ReadGroups(db)) {
    bool changed = false;
    for (Group& g : db.catalogue.groups) {
      // Members are held by permanent number, not by table index, so the shift does not touch
      // them. A member is dropped when its number no longer leads to a security.
      auto gone = [&](const std::pair<uint16_t, uint8_t>& m) {
        return TableIndexOfNumber(db, m.first) == 0;
      };
      auto end = std::remove_if(g.members.begin(), g.members.end(), gone);
      changed |= end != g.members.end();
      g.members.erase(end, g.members.end());
    }
    if (changed)
      WriteGroupBlock(db, !had_groups);
    else if (!had_groups) {
      db.catalogue.groups.clear();
      db.catalogue.groups_loaded = false;
    }
  }
  return true;
}

// A bond's percent value is stored as a fraction: 102.5 becomes 1.025, and with factor 1000 the
// integer 1025. The record is only read here; StoreClose applies the factor and the rescaling.
CloseScale ScaleClose(const SecurityRecord& r, double x) {
  CloseScale c;
  double value = r.type == kTypeBond ? x / 100.0 : x;
  // Written as a negated comparison so that not-a-number is caught too. The returned status is
  // then the default, kNotPositive.
  if (!(value > 0) || !std::isfinite(value)) return c;
  c.factor = r.price_factor ? r.price_factor : ChoosePriceFactor(r.type, value);
  // A bond below 2 moves to factor 10000 only if each stored close and extended high is also below
  // 2 in the old factor. Such values stay below 20000 after the change and so fit 16 bits. One
  // higher value keeps the old factor.
  if (r.price_factor && r.type == kTypeBond && value < 2 && c.factor < 10000) {
    c.rescale = true;
    for (const PriceEntry& p : r.closes) c.rescale &= p.close < 2 * c.factor;
    for (const ExtendedPriceEntry& e : r.extended) c.rescale &= e.high < 2 * c.factor;
    if (c.rescale) c.factor = 10000;
  }
  // checked before rounding: a huge price must not wrap into a small one
  double exact = value * c.factor;
  // 65535.5 is the first value that would round to 65536. With factor 100 a price of 700 gives
  // 70000, which as a 16-bit value would turn into 4464.
  if (exact >= 65535.5) {
    c.status = StoreStatus::kTooLarge;
    return c;
  }
  c.scaled = std::lround(exact);
  // A positive price can still round to 0: 0.004 with factor 100 gives 0.4. It is refused because
  // 0 is no valid stored price.
  c.status = c.scaled < 1 ? StoreStatus::kNotPositive : StoreStatus::kStored;
  return c;
}

// Refusals come first and the record is changed only after them. The closes stay in ascending date
// order with one entry per date, which the binary search relies on.
StoreOutcome StoreClose(Database& db, int i, PackedDate date, double x, ClosePolicy policy) {
  SecurityRecord& r = db.Record(i);
  // The series must be loaded before ScaleClose, whose bond rule looks through the stored closes
  // and highs.
  if (!LoadPrices(db, i)) return {StoreStatus::kUnreadable};
  CloseScale c = ScaleClose(r, x);
  if (c.status != StoreStatus::kStored) return {c.status};
  const uint16_t factor = c.factor;
  const bool rescale = c.rescale;
  const long scaled = c.scaled;
  // a new close is nearly always the last one: the search only for one inside the series
  auto at = r.closes.empty() || r.closes.back().date < date
                ? r.closes.end()
                : std::lower_bound(r.closes.begin(), r.closes.end(), date,
                                   [](const PriceEntry& p, PackedDate d) { return p.date < d; });
  bool same_date = at != r.closes.end() && at->date == date;
  // A full series refuses only new dates; the close of a date already present can still be
  // replaced.
  if (!same_date && r.closes.size() >= kMaxCloses) return {StoreStatus::kTableFull};
  if (same_date && r.price_factor == factor && at->close != scaled && policy == ClosePolicy::kKeep)
    return {StoreStatus::kConflict, static_cast<int>(at - r.closes.begin())};
  if (r.price_factor == 0) {
    // the factor goes to the disk with the first prices, in the same block write
    r.price_factor = factor;
    r.modified = true;
    r.head_changed = true;
  } else if (rescale) {
    // Stored integers are multiplied in place: from factor 1000 m is 10, so 1025 becomes 10250 and
    // still means 1.025. No entry moves, so the iterator found above stays valid.
    unsigned m = 10000u / r.price_factor;
    for (PriceEntry& p : r.closes) p.close = static_cast<uint16_t>(p.close * m);
    for (ExtendedPriceEntry& e : r.extended) {
      e.open = static_cast<uint16_t>(e.open * m);
      e.high = static_cast<uint16_t>(e.high * m);
      e.low = static_cast<uint16_t>(e.low * m);
    }
    r.price_factor = 10000;
    r.modified = true;
    r.head_changed = true;  // the factor lives in the head
  }
  StoreStatus status = StoreStatus::kStored;
  if (same_date) {
    // Both sides are in the new factor by now, as any rescaling has already been applied to the
    // stored close.
    if (at->close != scaled) {
      at->close = static_cast<uint16_t>(scaled);
      r.modified = true;
    } else {
      status = StoreStatus::kUnchanged;
    }
  } else {
    // Insertion may reallocate the vector, so the iterator is taken anew; the returned position is
    // computed from it.
    at = r.closes.insert(at, PriceEntry{date, static_cast<uint16_t>(scaled)});
    r.modified = true;
  }
  r.close_count = static_cast<uint16_t>(r.closes.size());
  return {status, static_cast<int>(at - r.closes.begin())};
}

// Uses the price factor the record already has, so StoreClose for the same date has to come first.
// With factor 0 each price would scale to 0 and be left out.
void StoreExtendedValues(Database& db, int i, std::size_t close_pos, PackedDate date, double open,
                         double high, double low, double volume) {
  SecurityRecord& r = db.Record(i);
  if (!LoadPrices(db, i)) return;
  std::size_t pos;
  // When the date has no entry, pos is the place where the new one is inserted.
  if (!FindExtendedEntry(r, date, pos)) {
    r.extended.insert(r.extended.begin() + static_cast<std::ptrdiff_t>(pos),
                      ExtendedPriceEntry{date});
    r.modified = true;
  }
  ExtendedPriceEntry& e = r.extended[pos];
  double unit = r.type == kTypeBond ? 100.0 : 1.0;
  auto store = [&](uint16_t& field, double v) {
    long s = std::lround(v / unit * r.price_factor);
    // A value that does not scale into 1 to 65535 leaves the field as it was; 0 in a new entry
    // therefore means that no value is known.
    if (s >= 1 && s <= 65535 && s != field) {
      field = static_cast<uint16_t>(s);
      r.modified = true;
    }
  };
  store(e.open, open);
  store(e.high, high);
  store(e.low, low);
  // The bounds keep the cast within 32 bits. Fractions are dropped, and a volume below 1 leaves
  // the old one.
  if (volume >= 1 && volume < 2147483647.0 && static_cast<int32_t>(volume) != e.volume) {
    e.volume = static_cast<int32_t>(volume);
    r.modified = true;
  }
  uint16_t c = close_pos < r.closes.size() ? r.closes[close_pos].close : 0;
  // High is raised to cover open, close and low, then low is lowered to open and close; fields at
  // 0 are left alone. With open 105, high 100, low 98 and close 107, high goes to 105, then 107,
  // and low stays 98.
  if (e.high && e.high < e.open) e.high = e.open;
  if (e.high && e.high < c) e.high = c;
  if (e.high && e.high < e.low) e.high = e.low;
  if (e.low && e.open && e.low > e.open) e.low = e.open;
  if (e.low && c && e.low > c) e.low = c;
  r.extended_count = static_cast<uint16_t>(r.extended.size());
}

void WriteBackPrices(Database& db, int i) {
  if (db.Record(i).modified)
    WriteSecurity(db, i, true, true);
  else
    UnloadPrices(db, i);
}

void WriteBackAll(Database& db) {
  std::vector<int> modified;
  for (int i = 1; i <= db.Count(); ++i)
    if (db.Record(i).modified) modified.push_back(i);
  WriteSecurities(db, modified, true);
}

// Counts capacity rather than size, since that is the memory the vectors really hold.
std::size_t LoadedSeriesBytes(const Database& db) {
  std::size_t bytes = 0;
  for (const SecurityRecord& r : db.catalogue.securities)
    if (r.series_loaded)
      bytes += r.closes.capacity() * sizeof(PriceEntry) +
               r.extended.capacity() * sizeof(ExtendedPriceEntry);
  return bytes;
}

bool BoundLoadedSeries(Database& db, std::size_t limit) {
  if (limit > 0 && LoadedSeriesBytes(db) <= limit) return false;
  bool any = false;
  std::vector<int> modified;
  for (int i = 1; i <= db.Count(); ++i) {
    const SecurityRecord& r = db.Record(i);
    // The working security is passed over even when modified, so its changes stay in memory until
    // something else writes them.
    if (!r.series_loaded || i == db.working_security) continue;
    if (r.modified)
      modified.push_back(i);
    else
      UnloadPrices(db, i);
    any = true;
  }
  // under the bound the commit may wait for the run's last call, which commits everything
  if (!db.files.read_only) WriteSecurities(db, modified, true, limit > 0);
  return any;
}

namespace {
constexpr const char* kNewDataName = "D$$$$$$$.DA$";
constexpr const char* kNewIndexName = "I$$$$$$$.ID$";
}  // namespace

// The two temporary names tell how far RewriteDatabase came, because it finishes both files before
// renaming and renames the data file first. A new index alone therefore means that the data file
// has already been swapped.
void FinishPendingRewrite(const Database& db) {
  std::string data = DbPath(db, db.settings.data_name);
  std::string dir = DirectoryOf(data);
  std::string new_data = dir + kNewDataName, new_index = dir + kNewIndexName;
  if (!FileExists(new_index)) {
    if (FileExists(new_data)) std::remove(new_data.c_str());  // a rewrite that never finished
    return;
  }
  if (FileExists(new_data)) {  // stopped before the new data file took over: old state stays
    std::remove(new_data.c_str());
    std::remove(new_index.c_str());
    return;
  }
  // the new data file is in place; its index must follow
  std::rename(new_index.c_str(), DbPath(db, db.settings.index_name).c_str());
  SyncDirectory(dir);
}

namespace {

// Where every block went in the new data file.
struct NewLayout {
  // Also the place of the next block; the first one follows the header directly.
  int64_t end = kDataHeaderSize;
  std::vector<BlockPointer> securities, depots;
  BlockPointer sectors, groups;
};

// Writes every block one after the other into the new file; false on the first error.
bool WriteNewDataFile(Database& db, DbFile& out, NewLayout& at) {
  bool failed = false;
  // After a failure nothing more is written, but pointers are still handed out; the caller then
  // discards the whole layout.
  auto put = [&](const std::vector<uint8_t>& bytes) {
    BlockPointer p{at.end, static_cast<uint16_t>(bytes.size())};
    if (!failed && WriteAt(out, at.end, bytes.data(), bytes.size())) failed = true;
    at.end += static_cast<int64_t>(bytes.size());
    return p;
  };
  std::vector<uint8_t> head = DataHeaderBytes(kDataHeaderSize, 0);
  // A provisional header for an empty file; the real one, with the final end of data, replaces it
  // after all blocks are written.
  if (WriteAt(out, 0, head.data(), head.size())) failed = true;
  for (int i = 1; i <= db.Count() && !failed; ++i) {
    SecurityRecord& r = db.Record(i);
    bool was_loaded = r.series_loaded;
    if (!was_loaded && !r.series_unreadable) LoadPrices(db, i);
    if (r.series_unreadable) {  // moved as it is, damaged counts or dates and all
      std::vector<uint8_t> raw(r.block_len);
      std::size_t got = 0;
      ReadAt(db.files.data, r.block_pos, raw.data(), raw.size(), &got);
      at.securities.push_back(put(raw));
      continue;
    }
    at.securities.push_back(put(SecurityBlockBytes(db, r)));
    // Releases a series that was loaded only for the copy, so the rewrite does not gather the
    // whole database in memory.
    if (!was_loaded) UnloadPrices(db, i);
  }
  for (int j = 1; j <= static_cast<int>(db.catalogue.depots.size()) && !failed; ++j) {
    LoadDepotBody(db, j);
    at.depots.push_back(put(DepotBlockBytes(db.catalogue.depots[static_cast<std::size_t>(j - 1)])));
  }
  at.sectors = put(SectorBlockBytes(db));
  ReadGroups(db);
  at.groups = put(GroupBlockBytes(db));
  head = DataHeaderBytes(at.end, 0);
  return !failed && !WriteAt(out, 0, head.data(), head.size()) && !SyncDbFile(out);
}

// Three 16-bit counts are followed by 6-byte pointers, a 32-bit position and a 16-bit length each.
// Two securities and one depot make five pointers with sectors and groups, so 6 + 30 = 36 bytes.
// The order must stay as it is, since only the counts tell where a kind ends.
bool WriteNewIndex(const Database& db, const std::string& path, const NewLayout& at) {
  ByteWriter w;
  w.U16(static_cast<uint16_t>(db.Count()));
  w.U16(static_cast<uint16_t>(at.depots.size()));
  w.U16(static_cast<uint16_t>(db.catalogue.sectors.size()));
  auto pointer = [&](const BlockPointer& p) {
    w.U32(static_cast<uint32_t>(p.pos));
    w.U16(p.len);
  };
  for (const BlockPointer& p : at.securities) pointer(p);
  for (const BlockPointer& p : at.depots) pointer(p);
  pointer(at.sectors);
  pointer(at.groups);
  DbFile idx;
  std::remove(path.c_str());
  bool ok = !OpenDbFile(idx, path, true, true) &&
            !WriteAt(idx, 0, w.bytes.data(), w.bytes.size()) && !SyncDbFile(idx);
  CloseDbFile(idx);
  return ok;
}

// After the swap the records point into the new files, which hold no gaps.
bool AdoptNewFiles(Database& db, DbFile& data, const NewLayout& at) {
  for (std::size_t k = 0; k < at.securities.size(); ++k) {
    SecurityRecord& r = db.catalogue.securities[k];
    r.block_pos = at.securities[k].pos;
    r.block_len = at.securities[k].len;
    r.kept_pointer = false;
    // This block was copied byte for byte, so its version and price offset still describe it.
    if (r.series_unreadable) continue;
    r.version = kBlockVersion;
    // The prices are at the end of the block, so their offset is the full content size less the
    // space of both kinds of entries.
    r.price_offset =
        static_cast<uint16_t>(SecurityContentSize(r, db) - kCloseEntrySize * r.close_count -
                              kExtendedEntrySize * r.extended_count);
  }
  for (std::size_t k = 0; k < at.depots.size(); ++k) db.catalogue.depots[k].block = at.depots[k];
  db.catalogue.sector_block = at.sectors;
  db.catalogue.group_block = at.groups;
  db.catalogue.has_group_block = true;
  db.files.data = data;  // still open, locked, and now under the database's name
  // The handle now belongs to the database; emptying the source leaves a single owner.
  data = DbFile{};
  if (OpenDbFile(db.files.index, DbPath(db, db.settings.index_name), true, false)) return false;
  db.files.open = true;
  db.files.end_of_data = at.end;
  db.files.gaps.clear();
  db.files.written_end = at.end;
  db.files.written_gap_count = 0;
  db.files.written_table_end = at.end;
  db.files.written_table.clear();
  return true;
}

}  // namespace

bool RewriteDatabase(Database& db) {
  if (RefuseReadOnly(db)) return false;
  std::string data_path = DbPath(db, db.settings.data_name);
  std::string dir = DirectoryOf(data_path);
  std::string new_data = dir + kNewDataName, new_index = dir + kNewIndexName;
  // Pending changes go to the old files first, so these are complete if the rewrite fails later.
  WriteBackAll(db);
  // the journal's offsets are the old file's: what it holds is committed there first
  if (CheckpointJournal(db.files) != 0) {
    Report(db, "Plattenfehler");
    return false;
  }
  DbFile out;
  std::remove(new_data.c_str());
  if (OpenDbFile(out, new_data, true, true)) {
    Report(db, "Plattenfehler");
    return false;
  }
  // the new file is this copy's from its first byte: no other copy can take it over
  LockDbFile(out);
  NewLayout at;
  bool ok = WriteNewDataFile(db, out, at);
  // the new index is complete on disk before the new data file takes over
  ok = ok && WriteNewIndex(db, new_index, at);
  if (!ok) {
    CloseDbFile(out);
    std::remove(new_data.c_str());
    std::remove(new_index.c_str());
    Report(db, "Plattenfehler (kein Platz mehr?)");
    return false;
  }
  // Makes the names of both finished temporary files durable before the first rename, since
  // recovery decides by which of them exist.
  SyncDirectory(dir);
  CloseDatabase(db);
  // The data file must be renamed before the index: FinishPendingRewrite takes a lone new index as
  // the sign that the data file is in place.
  if (RenameDbFile(new_data, data_path) ||
      RenameDbFile(new_index, DbPath(db, db.settings.index_name)))
    Report(db, "Plattenfehler");
  SyncDirectory(dir);
  out.path = data_path;
  if (!AdoptNewFiles(db, out, at)) {
    Report(db, "Plattenfehler");
    return false;
  }
  return true;
}

}  // namespace zentar
