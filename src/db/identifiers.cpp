/*
 * Keeps the texts that identify a security in step on two sides: the pool entry, which knows its
 * owner's table index, and the security's list, which holds pool positions. Position 1 of a list
 * is the name, and wpkn is a 1-based position in the same list, 0 for none, so removing or
 * swapping entries must adjust it. ChangeIdentifier drives an edit: it checks limits, obtains the
 * text through AssignIdentifier, changes the list and leaves a new name to MakeIdentifierName. The
 * security table is bisected by name, so a rename also moves the record and renumbers the stored
 * table indexes.
 */
#include "db/identifiers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/texts.h"
#include "db/sectors_groups.h"
#include "platform/cp437.h"
#include "ui/topics.h"

namespace zentar {

namespace {

// 1-based place of a pool entry in security i's list, 0 when it is not there.
int ListPosition(const SecurityRecord& r, uint32_t pool_pos) {
  auto at = std::find(r.identifiers.begin(), r.identifiers.end(), pool_pos);
  return at == r.identifiers.end() ? 0 : static_cast<int>(at - r.identifiers.begin()) + 1;
}

// e is a 1-based list position and is not checked here; the caller must pass one that exists.
std::size_t OldLength(const Database& db, const SecurityRecord& r, int e) {
  return db.catalogue.identifiers.Text(r.identifiers[static_cast<std::size_t>(e - 1)]).size();
}

// Whether the record's block still fits when it grows by more bytes.
bool BlockTakes(const Database& db, const SecurityRecord& r, int64_t more) {
  int64_t content = SecurityContentSize(r, db) + more;
  if (r.series_loaded) {
    // Loaded series can differ from the record's stored counts. With 105 closes in memory and a
    // close_count of 100, five more entries are added to the size.
    content += kCloseEntrySize * (static_cast<int64_t>(r.closes.size()) - r.close_count) +
               kExtendedEntrySize * (static_cast<int64_t>(r.extended.size()) - r.extended_count);
  }
  return RoundedBlockLength(static_cast<int32_t>(content)) <= kMaxBlockLength;
}

// Writes a changed record whole; series that were not loaded are released again.
void WriteRecord(Database& db, int i, bool was_loaded) {
  WriteSecurity(db, i, false, !was_loaded);
}

// Moves the record at table index k to index dest; every stored table index follows.
void MoveInTable(Database& db, int k, int dest) {
  // Works as removal followed by insertion. For k=5, dest=2: 5 becomes 2, 2 becomes 3, 4 becomes
  // 5, while 1 and 6 stay. Zero and negative values name no security and pass unchanged.
  auto map = [k, dest](int t) {
    if (t <= 0) return t;
    if (t == k) return dest;
    int u = t > k ? t - 1 : t;
    return u >= dest ? u + 1 : u;
  };
  SecurityRecord moved = std::move(db.catalogue.securities[static_cast<std::size_t>(k - 1)]);
  // dest counts places in the table after the removal, so the erase has to come before the insert.
  db.catalogue.securities.erase(db.catalogue.securities.begin() + (k - 1));
  db.catalogue.securities.insert(db.catalogue.securities.begin() + (dest - 1), std::move(moved));
  IdentifierTable& t = db.catalogue.identifiers;
  for (uint32_t p : t.index)
    if (uint16_t owner = t.Owner(p)) t.SetOwner(p, static_cast<uint16_t>(map(owner)));
  // Numbers themselves do not change, only the index each one maps to; group members are kept by
  // number and need no renumbering.
  for (uint16_t& n : db.catalogue.number_map) n = static_cast<uint16_t>(map(n));
  db.catalogue.reference = map(db.catalogue.reference);
  db.working_security = map(db.working_security);
}

// Takes a member out of every group and puts it back at its place in table order.
void ResortGroupMember(Database& db, uint16_t number) {
  bool had_groups = db.catalogue.groups_loaded;
  ReadGroups(db);
  bool changed = false;
  for (std::size_t g = 0; g < db.catalogue.groups.size(); ++g) {
    auto& members = db.catalogue.groups[g].members;
    auto at = std::find_if(members.begin(), members.end(),
                           [number](const auto& m) { return m.first == number; });
    if (at == members.end()) continue;
    auto before = members;
    // The erase invalidates the iterator, so the colour is copied out first.
    uint8_t colour = at->second;
    members.erase(at);
    AddGroupMember(db, static_cast<int>(g) + 1, number, colour);
    changed |= members != before;
  }
  // A move that passes no fellow member leaves the lists equal, and nothing is written; groups
  // read only for this check are then dropped again.
  if (changed) {
    WriteGroupBlock(db, !had_groups);
  } else if (!had_groups && db.catalogue.groups_loaded) {
    db.catalogue.groups.clear();
    db.catalogue.groups_loaded = false;
  }
}

}  // namespace

IdentifierLookup FindIdentifier(const Database& db, std::string_view text) {
  const IdentifierTable& t = db.catalogue.identifiers;
  IdentifierLookup l;
  auto at = std::lower_bound(t.index.begin(), t.index.end(), text,
                             [&t](uint32_t p, std::string_view s) { return t.Text(p) < s; });
  l.slot = static_cast<std::size_t>(at - t.index.begin());
  if (at != t.index.end() && t.Text(*at) == text) {
    // An entry nobody owns still returns its pool position with found false, which lets
    // AddIdentifier reuse it. Without a match, slot is the insertion place and pool_pos stays 0.
    l.pool_pos = *at;
    l.owner = t.Owner(*at);
    l.found = l.owner != 0;
  }
  return l;
}

IdentifierLookup FindIdentifier(const Database& db, std::string_view text, std::size_t& hint) {
  const IdentifierTable& t = db.catalogue.identifiers;
  // With the hint at slot 7, slots 8 and then 7 are compared; the second catches a text that is
  // repeated. Only if both miss is the index bisected.
  for (std::size_t slot : {hint + 1, hint}) {
    if (slot >= t.index.size() || t.Text(t.index[slot]) != text) continue;
    IdentifierLookup l;
    l.slot = hint = slot;
    l.pool_pos = t.index[slot];
    l.owner = t.Owner(l.pool_pos);
    l.found = l.owner != 0;
    return l;
  }
  IdentifierLookup l = FindIdentifier(db, text);
  // A text that is not in the index leaves the hint alone, so the next one in order can still
  // match quickly.
  if (l.pool_pos) hint = l.slot;
  return l;
}

uint32_t AddIdentifier(Database& db, std::string_view text, int owner) {
  if (text.empty() || text.size() > kMaxIdentifierLength) return 0;
  IdentifierLookup l = FindIdentifier(db, text);
  // Refused even when the owner is the same security; AssignIdentifier handles that case before it
  // calls here.
  if (l.found) return 0;
  if (l.pool_pos) {
    db.catalogue.identifiers.SetOwner(l.pool_pos, static_cast<uint16_t>(owner));
    return l.pool_pos;
  }
  uint32_t pos = db.catalogue.identifiers.Add(static_cast<uint16_t>(owner), text);
  if (!pos) DbReport(db, "Nicht genügend Speicher für Bezeichner-Namen"_cp);
  return pos;
}

// Bisects by name, so it is valid only while the table is sorted by name.
int AlphabeticalPosition(const Database& db, std::string_view text) {
  auto at = std::lower_bound(
      db.catalogue.securities.begin(), db.catalogue.securities.end(), text,
      [](const SecurityRecord& r, std::string_view t) { return std::string_view(r.name) < t; });
  return static_cast<int>(at - db.catalogue.securities.begin()) + 1;
}

IdentifierAssignment AssignIdentifier(Database& db, std::string_view text, int target) {
  IdentifierAssignment result;
  if (text.empty()) return result;
  if (text.size() > kMaxIdentifierLength) {
    DbReport(db, "Bezeichner zu lang (max. 80 Zeichen)");
    return result;
  }
  if (RefuseReadOnly(db)) return result;
  IdentifierLookup l = FindIdentifier(db, text);
  // With target 0 the entry gets the index at which a security named text would be inserted.
  int owner = target ? target : AlphabeticalPosition(db, text);
  // Never true for target 0, because a found entry has a nonzero owner.
  if (l.found && l.owner == target) return {true, l.pool_pos, target};
  if (l.found) {
    int j = l.owner;
    SecurityRecord& other = db.Record(j);
    std::string t(text);
    // List position 1 is the other security's name. Taking it would leave that record without its
    // name entry, so this is refused without asking.
    if (!other.identifiers.empty() && other.identifiers[0] == l.pool_pos) {
      DbReport(db, t.append(" ist bereits anderem Wert als Kürzel zugeordnet."_cp));
      return result;
    }
    std::string question = t;
    question += " steht schon für "_cp;
    question += other.name;
    question += ". Zuordnung ändern?"_cp;
    if (!DbAsk(db, question, false, kHelpGeneral)) return result;
    if (int p = ListPosition(other, l.pool_pos)) {
      other.identifiers.erase(other.identifiers.begin() + (p - 1));
      // wpkn is a position, so it follows the erase: with wpkn 4, removing 3 makes it 3, removing
      // 4 clears it, and removing 5 leaves it.
      if (other.wpkn == p)
        other.wpkn = 0;
      else if (other.wpkn > p)
        --other.wpkn;
      other.modified = true;
      db.catalogue.identifiers.SetOwner(l.pool_pos, 0);
      WriteRecord(db, j, other.series_loaded);
    }
    db.catalogue.identifiers.SetOwner(l.pool_pos, static_cast<uint16_t>(owner));
    return {true, l.pool_pos, owner};
  }
  uint32_t pos = AddIdentifier(db, text, owner);
  if (!pos) return result;
  return {true, pos, owner};
}

// Only the list and the modified mark change; writing the record and setting the entry's owner are
// the caller's work. The limit of 255 also keeps the new position within the uint8_t that wpkn is
// cast to.
bool AppendIdentifier(Database& db, int i, uint32_t pool_pos, bool as_wpkn) {
  SecurityRecord& r = db.Record(i);
  if (static_cast<int>(r.identifiers.size()) >= kMaxIdentifiersPerSecurity) return false;
  r.identifiers.push_back(pool_pos);
  if (as_wpkn) r.wpkn = static_cast<uint8_t>(r.identifiers.size());
  r.modified = true;
  return true;
}

// Swaps entry j with the name, so the old name stays in the list as an ordinary identifier. Both
// entries already belong to this security, and no owner changes.
bool MakeIdentifierName(Database& db, int& i, int j) {
  SecurityRecord& r = db.Record(i);
  if (j < 1 || j > static_cast<int>(r.identifiers.size())) return false;
  if (j == 1) return true;
  std::string text(db.catalogue.identifiers.Text(r.identifiers[static_cast<std::size_t>(j - 1)]));
  if (text.size() > kMaxNameLength) {
    DbReport(db, "Kürzel zu lang (max. 20 Zeichen)"_cp);
    return false;
  }
  if (RefuseReadOnly(db)) return false;
  int k = i;
  // Bisecting needs a sorted table, so the place is found before r.name changes.
  int f = AlphabeticalPosition(db, text);  // the record still has its old name here
  std::swap(r.identifiers[0], r.identifiers[static_cast<std::size_t>(j - 1)]);
  // The WPKN mark stays with its text through the swap: for j=3, a wpkn of 3 becomes 1, 1 becomes
  // 3, and 2 stays.
  if (r.wpkn == j)
    r.wpkn = 1;
  else if (r.wpkn == 1)
    r.wpkn = static_cast<uint8_t>(j);
  r.name = text;
  r.modified = true;
  WriteRecord(db, k, r.series_loaded);
  // f is an insertion place with the record still in the table, so both k and k+1 mean it stays
  // where it is.
  if (f == k || f == k + 1) return true;
  // Removal closes a gap below f: from k=5, f=9 gives dest 8, while f=2 stays 2.
  int dest = f > k ? f - 1 : f;
  // Copied now because r refers to a table slot, which can hold another security after the move.
  uint16_t number = r.number;
  MoveInTable(db, k, dest);
  // Records before the lower of the two places have not shifted, so the index is rewritten from
  // there on.
  WriteIndex(db, std::min(k, dest));
  ResortGroupMember(db, number);
  i = dest;
  return true;
}

std::string FileNameStem(const Database& db, int i, bool by_wpkn) {
  const SecurityRecord& r = db.catalogue.securities[static_cast<std::size_t>(i - 1)];
  std::string_view source = r.name;
  // Without a WPKN, or with a position beyond the list, the name serves instead.
  if (by_wpkn && r.wpkn && r.wpkn <= r.identifiers.size())
    source = db.catalogue.identifiers.Text(r.identifiers[r.wpkn - 1u]);
  std::string stem(source.substr(0, 8));
  constexpr std::string_view kReplaced = " <>|/\".;:+*?\\";
  // For example, "A/B C*DEFG" is cut to "A/B C*DE" and becomes "A_B_C_DE".
  for (char& c : stem)
    if (kReplaced.find(c) != std::string_view::npos) c = '_';
  return stem;
}

bool ChangeIdentifier(Database& db, int& i, int e, int flags, std::string text) {
  bool as_wpkn = flags & kIdentifierAsWpkn;
  bool may_become_name = flags & kIdentifierMayBecomeName;
  if (i < 1 || i > db.Count()) return false;
  int count = static_cast<int>(db.Record(i).identifiers.size());
  if (e < 0 || e > count) return false;
  if (RefuseReadOnly(db)) return false;
  TrimText(text);
  SecurityRecord* r = &db.Record(i);
  bool was_loaded = r->series_loaded;
  bool changed = false;  // a move to another name is written by MakeIdentifierName
  if (text.empty()) {
    // Removal is only possible with the WPKN flag and for an existing entry.
    if (!as_wpkn || e == 0) return false;
    if (e == 1) {  // the name stays; it is no longer the WPKN
      if (r->wpkn != 1) return false;
      r->wpkn = 0;
    } else {
      // The pool entry is kept without an owner, so the same text can be taken over later.
      uint32_t old = r->identifiers[static_cast<std::size_t>(e - 1)];
      db.catalogue.identifiers.SetOwner(old, 0);
      r->identifiers.erase(r->identifiers.begin() + (e - 1));
      if (r->wpkn == e)
        r->wpkn = 0;
      else if (r->wpkn > e)
        --r->wpkn;
    }
    r->modified = changed = true;
  } else {
    IdentifierLookup l = FindIdentifier(db, text);
    // j is nonzero when the security already has this text. Then e plays no part: the existing
    // entry is marked or promoted, and none is added.
    int j = l.found && l.owner == i ? ListPosition(*r, l.pool_pos) : 0;
    if (j) {
      if (as_wpkn && r->wpkn != j) {
        r->wpkn = static_cast<uint8_t>(j);
        r->modified = changed = true;
      }
      if (may_become_name && j != 1) changed |= MakeIdentifierName(db, i, j);
    } else {
      if (e <= 1 && count >= kMaxIdentifiersPerSecurity) {
        DbReport(db, "Zu viele Bezeichner bei " + r->name);
        return false;
      }
      // Each text counts one byte beyond its length. Replacing 6 characters with 9 grows the block
      // by 10 - 7 = 3; adding 9 grows it by 10.
      int64_t growth = static_cast<int64_t>(text.size()) + 1;
      if (e > 1) growth -= static_cast<int64_t>(OldLength(db, *r, e)) + 1;
      // Checked before AssignIdentifier, which may already take the text from another security and
      // write that record.
      if (!BlockTakes(db, *r, growth)) {
        DbReport(db, std::string("Zu viele Kurseinträge bei "_cp) + r->name);
        return false;
      }
      IdentifierAssignment a = AssignIdentifier(db, text, i);
      if (!a.ok) return false;
      r = &db.Record(i);
      if (e == 0) {
        AppendIdentifier(db, i, a.pool_pos, as_wpkn);
      } else if (e == 1) {
        // Editing the name appends the text and never overwrites the old name. If it is to become
        // the name, the WPKN mark is not set here and MakeIdentifierName swaps the last entry to
        // the front.
        AppendIdentifier(db, i, a.pool_pos, as_wpkn && !may_become_name);
        if (may_become_name) MakeIdentifierName(db, i, static_cast<int>(r->identifiers.size()));
      } else {
        // Replaced in place, so the other positions and wpkn remain valid; the old text loses its
        // owner.
        uint32_t& slot = r->identifiers[static_cast<std::size_t>(e - 1)];
        db.catalogue.identifiers.SetOwner(slot, 0);
        slot = a.pool_pos;
        r->modified = true;
      }
      changed = true;
    }
  }
  if (!changed) return false;
  // MakeIdentifierName may have moved the security and changed i, so the record is looked up
  // again.
  r = &db.Record(i);
  if (r->modified) WriteRecord(db, i, was_loaded);
  return true;
}

}  // namespace zentar
