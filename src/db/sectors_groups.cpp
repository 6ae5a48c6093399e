/*
 * Edits the sector list and the groups held in db.catalogue and writes the result to the files. A
 * record refers to its sector by 1-based position, so inserting or removing a sector writes the
 * list first, then shifts and writes the records behind it. Groups refer to their members by
 * security number and share one block, so their size is checked before they grow. The group
 * functions work on the list ReadGroups provides; AddGroupMember neither calls it nor writes the
 * block, so its caller does both.
 */
#include "db/sectors_groups.h"

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/texts.h"
#include "db/identifiers.h"
#include "platform/cp437.h"
#include "ui/topics.h"

namespace zentar {

namespace {

// Bytes of the group block before it is rounded up to whole blocks.
int64_t GroupContentSize(const Database& db) {
  int64_t n = 2;
  // A member takes 3 bytes, its 16-bit number and its colour. One group with a 4-letter name and
  // two members gives 2 + (1 + 4 + 2 + 6) = 15.
  for (const Group& g : db.catalogue.groups)
    n += 1 + static_cast<int64_t>(g.name.size()) + 2 + 3 * static_cast<int64_t>(g.members.size());
  return n;
}

bool GroupBlockTakes(const Database& db, int64_t more) {
  // Rounding decides the limit: content of 65499 bytes becomes 65500 and fits, 65500 becomes 65600
  // and does not.
  return RoundedBlockLength(static_cast<int32_t>(GroupContentSize(db) + more)) <= kMaxBlockLength;
}

// The first position in a sorted list whose name is not below name (1-based).
template <typename T, typename Name>
int SortedPosition(const std::vector<T>& list, std::string_view name, Name name_of) {
  int k = 1;
  // An equal name stops the scan, so a duplicate goes before the existing one; when every name is
  // below, the result is the size plus 1.
  while (k <= static_cast<int>(list.size()) &&
         std::string_view(name_of(list[static_cast<std::size_t>(k - 1)])) < name)
    ++k;
  return k;
}

void WriteChangedRecords(Database& db, const std::vector<int>& changed) {
  // The last argument is the one ReleaseMemory sets to give a series back; here it is set just for
  // records whose series was not loaded before.
  for (int i : changed) WriteSecurity(db, i, false, !db.Record(i).series_loaded);
}

}  // namespace

bool SetSector(Database& db, int i, int n) {
  if (i < 1 || i > db.Count() || n < 0 || n > static_cast<int>(db.catalogue.sectors.size()))
    return false;
  SecurityRecord& r = db.Record(i);
  // An unchanged sector counts as success even on a read-only database, because this test comes
  // first.
  if (r.sector == n) return true;
  if (RefuseReadOnly(db)) return false;
  r.sector = static_cast<uint8_t>(n);
  r.modified = true;
  return WriteSecurity(db, i, false, !r.series_loaded);
}

bool RoomForSector(Database& db) {
  if (static_cast<int>(db.catalogue.sectors.size()) >= kMaxSectors) {
    DbReport(db, "Maximale Anzahl der Branchen erreicht");
    return false;
  }
  return !RefuseReadOnly(db);
}

int InsertSector(Database& db, std::string_view name_in, int position) {
  if (!RoomForSector(db)) return 0;
  std::string name(name_in);
  if (name.size() > kMaxSectorName) name.resize(kMaxSectorName);
  TrimText(name);
  if (name.empty()) return 0;
  int count = static_cast<int>(db.catalogue.sectors.size());
  // Must precede the clamp, which would turn 0 into 1.
  if (position == 0)
    position = SortedPosition(db.catalogue.sectors, name,
                              [](const std::string& s) -> const std::string& { return s; });
  position = std::clamp(position, 1, count + 1);
  db.catalogue.sectors.insert(db.catalogue.sectors.begin() + (position - 1), name);
  WriteSectorBlock(db);
  std::vector<int> changed;
  for (int i = 1; i <= db.Count(); ++i) {
    SecurityRecord& r = db.Record(i);
    // Position is at least 1 here, so records without a sector stay at 0. Inserting at 2 turns 2
    // into 3 and leaves 1.
    if (r.sector >= position) {
      ++r.sector;
      r.modified = true;
      changed.push_back(i);
    }
  }
  WriteChangedRecords(db, changed);
  return position;
}

bool RemoveSector(Database& db, int n) {
  if (n < 1 || n > static_cast<int>(db.catalogue.sectors.size())) return false;
  if (RefuseReadOnly(db)) return false;
  db.catalogue.sectors.erase(db.catalogue.sectors.begin() + (n - 1));
  WriteSectorBlock(db);
  std::vector<int> changed;
  for (int i = 1; i <= db.Count(); ++i) {
    SecurityRecord& r = db.Record(i);
    if (r.sector < n) continue;
    // Removing 2 turns 2 into 0 and 3 into 2.
    r.sector = r.sector == n ? 0 : static_cast<uint8_t>(r.sector - 1);
    r.modified = true;
    changed.push_back(i);
  }
  WriteChangedRecords(db, changed);
  return true;
}

bool RoomForGroup(Database& db) {
  ReadGroups(db);
  if (static_cast<int>(db.catalogue.groups.size()) >= kMaxGroups) {
    DbReport(db, "Maximale Anzahl der Gruppen erreicht");
    return false;
  }
  return !RefuseReadOnly(db);
}

int InsertGroup(Database& db, std::string_view name_in, int position) {
  if (!RoomForGroup(db)) return 0;
  std::string name(name_in.substr(0, kMaxSectorName));
  TrimText(name);
  if (name.empty()) return 0;
  // An empty group adds 3 bytes and its name, as GroupContentSize counts it.
  if (!GroupBlockTakes(db, 3 + static_cast<int64_t>(name.size()))) {
    DbReport(db, "Maximale Anzahl der Gruppen erreicht");
    return 0;
  }
  int count = static_cast<int>(db.catalogue.groups.size());
  // Without brsort a position of 0 is clamped to 1, not placed alphabetically as InsertSector
  // does.
  if (db.settings.brsort)
    position = SortedPosition(db.catalogue.groups, name,
                              [](const Group& g) -> const std::string& { return g.name; });
  position = std::clamp(position, 1, count + 1);
  db.catalogue.groups.insert(db.catalogue.groups.begin() + (position - 1), Group{name, {}});
  WriteGroupBlock(db, false);
  return position;
}

bool RemoveGroup(Database& db, int g) {
  if (RefuseReadOnly(db)) return false;
  ReadGroups(db);
  if (g < 1 || g > static_cast<int>(db.catalogue.groups.size())) return false;
  if (!DbAsk(db, "Gruppe wirklich löschen?"_cp, false, kHelpGeneral)) return false;
  db.catalogue.groups.erase(db.catalogue.groups.begin() + (g - 1));
  WriteGroupBlock(db, false);
  return true;
}

bool AddGroupMember(Database& db, int g, uint16_t number, uint8_t colour) {
  if (g < 1 || g > static_cast<int>(db.catalogue.groups.size())) return false;
  int index = TableIndexOfNumber(db, number);
  if (index == 0) return false;
  auto& members = db.catalogue.groups[static_cast<std::size_t>(g - 1)].members;
  // Members are compared by table index, not by number: with members at 2, 5 and 9, one at 7 goes
  // before 9. As long as the list keeps this order, a duplicate can only stand at the place found.
  auto at = std::find_if(members.begin(), members.end(),
                         [&](const auto& m) { return TableIndexOfNumber(db, m.first) >= index; });
  if (at != members.end() && at->first == number) return false;
  if (!GroupBlockTakes(db, 3)) return false;
  members.insert(at, {number, colour});
  return true;
}

}  // namespace zentar
