#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "db/database.h"
#include "db/journal.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"
#include "ui/topics.h"

namespace zentar {

namespace {

// The first read of a security or depot block takes at most this much; the price series and
// holdings behind the master data are not parsed here.
constexpr std::size_t kLeadingPart = 8192;
// Also entered as an identifier, so a second nameless security becomes "Ohne Namen*".
// ParseSecurity does not report duplicates of this text.
const std::string kNoName = "Ohne Namen";

std::string Cp(std::string_view s) {
  return std::string(s);
}

void Report(Database& db, const std::string& text, int topic = kHelpLoadError) {
  if (db.env.report) db.env.report(text, topic);
}

// An IO error while loading: reported with its context; the load has failed.
void LoadIoError(Database& db, int e, const std::string& context) {
  // ReadAt's -1 for a file that ended too early is no errno value; it is shown as number 100.
  int number = e == -1 ? 100 : e;
  Report(db, "IO-Fehler " + std::to_string(number) + ": " + context);
  db.load_failed = true;
}

struct Region {
  int64_t pos, len;
  int owner;  // 0 gap, 1..N security, N+1..N+D depot, N+D+1 sectors, N+D+2 groups
};

// Sorted by pos: it starts with the gaps, which OpenDataFile accepts only in ascending order, and
// CheckRegion inserts at the right place.
struct RegionList {
  std::vector<Region> regions;
};

// With 50 securities and 3 depots, owner 52 is "Portfolio 2", 54 the sectors and 55 the groups.
// The numbering rests on both table sizes, so the tables must have their final size before the
// first region is checked.
std::string RegionName(const Database& db, int owner) {
  int n = db.Count(), d = static_cast<int>(db.catalogue.depots.size());
  if (owner == 0) return Cp("<Lücke>"_cp);
  if (owner <= n) return db.catalogue.securities[static_cast<std::size_t>(owner - 1)].name;
  if (owner <= n + d) return "Portfolio " + std::to_string(owner - n);
  return "Branches/Groups";
}

// Checks that a block lies in the file and overlaps nothing checked before; false when its
// pointer is unusable (the block then counts as empty at the end of the file).
bool CheckRegion(Database& db, RegionList& list, BlockPointer& block, int owner,
                 const std::string& name) {
  // (a block over the header could only be written over it)
  if (block.pos < 0 || (block.len > 0 && block.pos < kDataHeaderSize) ||
      block.pos + block.len > db.files.file_size) {
    Report(db, Cp("Ungültiger Fileoffset - "_cp) + name + " ignoriert");
    // The caller's pointer is overwritten here; a caller that still needs what the index says must
    // copy it first, as ReadDepot does.
    block.pos = db.files.file_size;
    block.len = 0;
    return false;
  }
  auto& r = list.regions;
  // Finds the first region that starts at or behind the block. A region before it clashes if it
  // reaches past the block's start: one at 1000 with length 300 ends at 1300 and clashes with a
  // block at 1200, while one ending exactly at 1200 does not. The region found clashes if it
  // starts before the block's end.
  auto at = std::lower_bound(r.begin(), r.end(), block.pos,
                             [](const Region& x, int64_t p) { return x.pos < p; });
  const Region* other = nullptr;
  if (at != r.begin() && std::prev(at)->pos + std::prev(at)->len > block.pos)
    other = &*std::prev(at);
  else if (at != r.end() && at->pos < block.pos + block.len)
    other = &*at;
  if (other && block.len > 0) {
    Report(db, "Inkonsistenz: " + name + " und " + RegionName(db, other->owner));
    // An overlap alone does not fail the load. It keeps WriteLoadRepairs from writing records back
    // and sorting sectors, and ShowOverlapWarning turns it into a failure in a batch run.
    db.overlap = true;
  }
  // Entered even when it overlaps, so that later blocks are compared with it too and
  // DropUnsafeGaps sees it.
  r.insert(at, Region{block.pos, block.len, owner});
  return true;
}

// Enters an identifier; a text already taken gets "*" appended until it is free.
uint32_t EnterIdentifier(Database& db, uint16_t owner, std::string text, bool& duplicate) {
  duplicate = false;
  while (db.catalogue.identifiers.Find(text)) {
    duplicate = true;
    if (text.size() >= 80)
      text = "*";
    else
      text += '*';
  }
  uint32_t pos = db.catalogue.identifiers.Add(owner, text);
  if (pos == 0 && !db.names_lost) {
    // names that do not fit: nothing may be written back without them
    Report(db, Cp("Nicht genügend Speicher für Bezeichner-Namen"_cp));
    db.names_lost = true;
    db.load_failed = true;
    db.files.read_only = true;
  }
  return pos;
}

// The head, identifiers, adjustments, type data and price counts of a security block.
void ParseSecurity(Database& db, int i, ByteReader& rd, SecurityRecord& r, bool& write_back) {
  // The four bytes are packed: h0 holds the version in its low six bits and the upper two bits of
  // the sector, h1 is wpkn, h2 the number of identifiers, and h3 holds two type bits above the
  // lower six bits of the sector.
  uint8_t h0 = rd.U8(), h1 = rd.U8(), h2 = rd.U8(), h3 = rd.U8();
  r.price_factor = rd.U16();
  r.eps = rd.F32();
  uint16_t number = rd.U16();
  uint16_t adjustments = rd.U16();
  if (rd.overrun) return;
  r.type = (h3 & 0x80) ? kTypeOption : (h3 & 0x40) ? kTypeBond : kTypeShare;
  // With h0 = 0x45 and h3 = 0x03 the sector is 1 * 64 + 3 = 67 and the version 5.
  r.sector = static_cast<uint8_t>(((h0 >> 6) & 3) << 6 | (h3 & 0x3F));
  // Sectors count from 1 and 0 means none. The sector list must have been read before, or each
  // number would be cleared here.
  if (r.sector > db.catalogue.sectors.size()) r.sector = 0;
  r.version = h0 & 0x3F;
  if (r.version > 5) {
    Report(db, "Version falsch bei Nr. " + std::to_string(i));
    db.load_failed = true;
    return;
  }
  if (r.version == 0) {
    // Version 0 blocks take the number after the highest met so far, for example 41 after 40. If a
    // block read later holds 41 itself, BuildNumberMap resolves the clash.
    r.number = static_cast<uint16_t>(db.catalogue.highest_number + 1);
  } else {
    r.number = number;
  }
  db.catalogue.highest_number = std::max(db.catalogue.highest_number, r.number);
  int count = h2;
  if (count == 0) {
    Report(db, "Wert #" + std::to_string(i) + " hat keinen Namen");
    db.load_failed = true;
  }
  // wpkn may not exceed the number of identifiers. It is limited again below, since a record can
  // end up with fewer of them than h2 announced.
  r.wpkn = std::min<uint8_t>(h1, static_cast<uint8_t>(std::max(count, 1)));
  bool reported = false;
  for (int k = 0; k < count; ++k) {
    std::string text = rd.Str();
    if (rd.overrun) return;
    if (text.empty()) {
      Report(db, "Leere Bezeichnung bei Nr. " + std::to_string(i));
      db.load_failed = true;
      break;
    }
    // Only the first identifier, which becomes the name, is cut to 20 characters.
    if (k == 0) text = text.substr(0, 20);
    bool duplicate;
    uint32_t pos = EnterIdentifier(db, static_cast<uint16_t>(i), text, duplicate);
    if (duplicate) {
      if (!reported && text != kNoName) Report(db, "Doppelter Bezeichner: " + text);
      // One message per security at most, however many of its identifiers had to be changed.
      reported = true;
      // Memory and file now differ; the flag puts the security on the list WriteLoadRepairs works
      // through.
      write_back = true;
    }
    if (pos) r.identifiers.push_back(pos);
  }
  // A record needs at least one identifier, because its name is taken from the first.
  if (r.identifiers.empty()) {
    bool duplicate;
    r.identifiers.push_back(EnterIdentifier(db, static_cast<uint16_t>(i), kNoName, duplicate));
  }
  r.wpkn = std::min<uint8_t>(r.wpkn, static_cast<uint8_t>(r.identifiers.size()));
  r.name = std::string(db.catalogue.identifiers.Text(r.identifiers[0]));
  // HeadBytesNeeded applies the same limit of 255, so both functions step over the same bytes.
  if (adjustments > 255) {
    Report(db, Cp("Zu viele Dividenden-Einträge bei "_cp) + r.name);
    db.load_failed = true;
    adjustments = 0;
  }
  for (int k = 0; k < adjustments; ++k) {
    AdjustmentEntry a;
    a.date = rd.U16();
    rd.Raw(a.amount.data(), a.amount.size());
    a.flags = rd.U8();
    r.adjustments.push_back(a);
  }
  switch (r.type) {
    case kTypeOption: {
      r.option.base = rd.U16();
      float strike = rd.F32();
      // The sign of the stored strike marks a put: -50 is a put with strike 50. signbit also sees
      // the sign of -0.0, which a comparison with 0 would miss.
      r.option.put = std::signbit(strike);
      r.option.strike = std::fabs(strike);
      r.option.currency = rd.U16();
      r.option.ratio_numerator = rd.F32();
      r.option.ratio_denominator = rd.F32();
      r.option.expiry = rd.U16();
      break;
    }
    case kTypeBond:
      r.bond.coupon = rd.F32();
      r.bond.coupon_date = rd.U16();
      r.bond.coupons_per_year = rd.U8();
      r.bond.currency = rd.U16();
      r.bond.maturity = rd.U16();
      break;
    default:
      // The share data grew with the version: nothing below 2, two bytes in version 2, six from
      // version 3 on. HeadBytesNeeded counts by the same rule and must change along with it.
      if (r.version == 2) {
        r.share.currency = rd.U16();
      } else if (r.version >= 3) {
        r.share.currency = rd.U16();
        uint16_t corr = rd.U16();
        // The top bit turns the share into a currency and the other 15 bits are the correlation:
        // 0x8005 gives a currency with correlation 5.
        if (corr & 0x8000) r.type = kTypeCurrency;
        r.share.correlation = corr & 0x7FFF;
        r.share.reserved = rd.U16();
      }
      break;
  }
  r.close_count = rd.U16();
  r.extended_count = r.version == kBlockVersion ? rd.U16() : 0;
  // Offset of the price series from the block's start; ReadSecurity adds the size of the series to
  // it to test them against the block's length.
  r.price_offset = static_cast<uint16_t>(rd.pos);
}

// Bytes a security block needs up to and with its price counts, as far as the buffer tells;
// more than got when the buffer ends first. identifiers_done says whether the identifiers fit.
std::size_t HeadBytesNeeded(const uint8_t* b, std::size_t got, bool& identifiers_done) {
  // Walks the block as ParseSecurity does but enters nothing, so it can run again each time more
  // bytes have arrived.
  identifiers_done = false;
  if (got < kSecurityHeadSize) return kSecurityHeadSize;
  std::size_t pos = kSecurityHeadSize;
  for (int k = 0; k < b[2]; ++k) {
    // Not even the length byte of the next identifier is in the buffer, so one byte more than the
    // current position is asked for.
    if (pos >= got) return pos + 1;
    if (b[pos] == 0) break;  // an empty identifier ends the record
    // One length byte plus the text: "ABC" takes 4 bytes.
    pos += 1u + b[pos];
  }
  identifiers_done = true;
  // The count stands behind 4 packed bytes, 2 of price_factor, 4 of eps and 2 of the number:
  // offset 12.
  unsigned adjustments = GetU16(b + 12);
  if (adjustments <= 255) pos += kAdjustmentSize * adjustments;
  int version = b[0] & 0x3F;
  // The sizes are the sums of what ParseSecurity reads: option 2+4+2+4+4+2 = 18, bond 4+2+1+2+2 =
  // 11, share 2+2+2 = 6. The option bit is tested first there too, so a block with both bits set
  // counts as an option in both places.
  if (b[3] & 0x80)
    pos += 18;
  else if (b[3] & 0x40)
    pos += 11;
  else
    pos += version >= 3 ? 6 : version == 2 ? 2 : 0;
  // The close count takes two bytes; the extended count, another two, exists only in blocks of
  // kBlockVersion.
  return pos + (version == kBlockVersion ? 4 : 2);
}

// The leading part of a security's block: normally its first 8192 bytes, more when its
// identifiers and master data run further. false after an IO error (reported).
bool ReadLeadingPart(Database& db, int i, BlockPointer ptr, std::vector<uint8_t>& buf) {
  std::size_t want = std::min<std::size_t>(ptr.len, kLeadingPart);
  buf.assign(want, 0);
  std::size_t got = 0;
  // Only real errors count here. A block cut off by the file's end gives a shorter buffer, and the
  // parser's overrun check deals with that.
  if (int e = ReadAt(db.files.data, ptr.pos, buf.data(), want, &got); e > 0) {
    LoadIoError(db, e, "Lesen von #" + std::to_string(i));
    return false;
  }
  buf.resize(got);
  bool identifiers_done;
  std::size_t need = HeadBytesNeeded(buf.data(), buf.size(), identifiers_done);
  // Reads on only while the last read was complete and the block has more to give; a short buffer
  // means the file has ended. For a block of 20000 bytes that needs 9000, the second read extends
  // the buffer to 16384.
  while (need > buf.size() && buf.size() == want && want < ptr.len) {
    std::size_t more = std::min<std::size_t>(ptr.len, std::max(need, want + kLeadingPart));
    std::string context = identifiers_done ? "Lesen der Daten #" : "Lesen der Bezeichner #";
    buf.resize(more);
    if (int e = ReadAt(db.files.data, ptr.pos + static_cast<int64_t>(want), buf.data() + want,
                       more - want, &got);
        e > 0) {
      LoadIoError(db, e, context + std::to_string(i));
      return false;
    }
    buf.resize(want + got);
    // want is the size asked for; after a short read buf.size() stays below it, which ends the
    // loop.
    want = more;
    need = HeadBytesNeeded(buf.data(), buf.size(), identifiers_done);
  }
  return true;
}

// Returns true when the record must be written back (its identifiers were changed).
bool ReadSecurity(Database& db, RegionList& list, int i, BlockPointer ptr) {
  SecurityRecord& r = db.Record(i);
  r = SecurityRecord{};
  r.block_pos = ptr.pos;
  r.block_len = ptr.len;
  r.index_pos = ptr.pos;
  r.index_len = ptr.len;
  r.name = kNoName;
  bool write_back = false;
  std::vector<uint8_t> buf;
  bool readable = ptr.pos >= 0 && ReadLeadingPart(db, i, ptr, buf);
  auto keep_pointer = [&] {  // the block stays as it is; the record works as an empty one
    r.block_pos = db.files.file_size;
    r.block_len = 0;
    r.close_count = r.extended_count = 0;
    r.kept_pointer = true;
  };
  if (ptr.pos >= 0 && !readable) {
    // an unreadable block: the placeholder takes the slot and the next security follows
    bool duplicate;
    r.identifiers.push_back(EnterIdentifier(db, static_cast<uint16_t>(i), kNoName, duplicate));
    keep_pointer();
    return false;
  }
  if (!buf.empty() || ptr.len == 0) {  // nothing at all to read lies beyond the file's end
    ByteReader rd{buf.data(), buf.size()};
    ParseSecurity(db, i, rd, r, write_back);
    if (!rd.overrun && r.version == kBlockVersion && r.price_offset >= 4)
      r.disk_head_print = BytesFingerprint(buf.data(), r.price_offset - 4u);
    if (rd.overrun) {
      Report(db, Cp("Versuch, über Blockende hinauszulesen!"_cp));
      db.load_failed = true;
    } else if (r.price_offset + kCloseEntrySize * static_cast<int64_t>(r.close_count) +
                   kExtendedEntrySize * static_cast<int64_t>(r.extended_count) >
               r.block_len) {
      // price counts that run past the block: the series stays on disk untouched
      Report(db, Cp("Versuch, über Blockende hinauszulesen!"_cp));
      db.load_failed = true;
      r.series_unreadable = true;
    }
  }
  if (r.identifiers.empty()) {
    bool duplicate;
    r.identifiers.push_back(EnterIdentifier(db, static_cast<uint16_t>(i), kNoName, duplicate));
    r.name = std::string(db.catalogue.identifiers.Text(r.identifiers[0]));
  }
  if (!db.settings.kordef.empty() && r.name == db.settings.kordef) db.catalogue.reference = i;
  BlockPointer block{r.block_pos, r.block_len};
  if (!CheckRegion(db, list, block, i, "Aktie " + r.name)) {
    keep_pointer();
    r.series_unreadable = false;
  }
  if (r.price_factor == 0 && r.close_count) Report(db, "Kursfaktor ist 0 bei " + r.name);
  return write_back;
}

// Numbers: the map from security number to table index, the alphabet check.
void BuildNumberMap(Database& db) {
  // One entry for each number from 0 to the highest, so a number of the table can serve as index
  // directly.
  db.catalogue.number_map.assign(static_cast<std::size_t>(db.catalogue.highest_number) + 1, 0);
  for (int i = 1; i <= db.Count(); ++i) {
    SecurityRecord& r = db.Record(i);
    // Only reported: the securities are not reordered here.
    if (i > 1 && r.name < db.Record(i - 1).name)
      Report(db, "Alphabet. Sort. korrigieren bei " + std::to_string(i) + " " + r.name);
    if (r.number == 0) continue;
    // The number is taken by an earlier table entry. With 40 as the highest number, the later
    // security gets 41, and push_back extends the map from 41 to 42 entries so that the new number
    // has its place.
    if (int j = db.catalogue.number_map[r.number]) {
      // After a failed load the message is left out, but the new number is given all the same,
      // since the map can hold one index per number.
      if (!db.load_failed)
        Report(db, std::to_string(r.number) + "  " + r.name + " (" + std::to_string(i) +
                       ") = " + db.Record(j).name + " (" + std::to_string(j) + ")");
      r.number = ++db.catalogue.highest_number;
      r.head_changed = true;  // stored with the record's next write
      db.catalogue.number_map.push_back(0);
    }
    db.catalogue.number_map[r.number] = static_cast<uint16_t>(i);
  }
}

bool ReadPointer(Database& db, int64_t at, BlockPointer& p, const std::string& context) {
  uint8_t b[kPointerSize];
  int e = ReadAt(db.files.index, at, b, sizeof b);
  if (e) {
    LoadIoError(db, e, context);
    return false;
  }
  p.pos = GetI32(b);
  // The length has 16 bits, so a pointer describes at most 65535 bytes.
  p.len = GetU16(b + 4);
  return true;
}

void ReadDepot(Database& db, RegionList& list, int j, int64_t at) {
  DepotRecord& d = db.catalogue.depots[static_cast<std::size_t>(j - 1)];
  d = DepotRecord{};
  if (!ReadPointer(db, at, d.block, "Lesen von DepotInfo #" + std::to_string(j))) return;
  // The pointer as read, kept because CheckRegion replaces an unusable one; index_pointer
  // preserves it in the record.
  BlockPointer read = d.block;
  if (!CheckRegion(db, list, d.block, db.Count() + j, "Depot " + std::to_string(j))) {
    d.kept_pointer = true;
    d.index_pointer = read;
    return;
  }
  std::vector<uint8_t> buf(std::min<std::size_t>(d.block.len, kLeadingPart));
  std::size_t got = 0;
  int e = ReadAt(db.files.data, d.block.pos, buf.data(), buf.size(), &got);
  if (e > 0) {
    LoadIoError(db, e, "Lesen von Depot #" + std::to_string(j));
    return;
  }
  ByteReader rd{buf.data(), got};
  d.version = rd.U8();
  if (d.version > 2) {
    Report(db, "Version falsch bei Depot #" + std::to_string(j));
    db.load_failed = true;
    return;
  }
  for (std::string& t : d.texts) t = rd.Str();
  // Blocks before version 2 lack the first two bytes of fixed. The rest is read behind them, so
  // that later bytes have the same offset in all versions.
  if (d.version == 2)
    rd.Raw(d.fixed.data(), d.fixed.size());
  else
    rd.Raw(d.fixed.data() + 2, d.fixed.size() - 2);
  // Only the number of holdings and their offset in the block are taken here, not the holdings
  // themselves.
  d.holdings_count = rd.U16();
  d.holdings_offset = static_cast<uint16_t>(rd.pos);
  if (rd.overrun) {
    LoadIoError(db, -1, "Lesen von Depot #" + std::to_string(j));
    // A depot cut off in the middle is dropped whole, its pointer included, and LoadIoError has
    // marked the load as failed.
    d = DepotRecord{};
  }
}

void ReadSectors(Database& db, RegionList& list, int64_t at, int count) {
  if (!ReadPointer(db, at, db.catalogue.sector_block, "Lesen der BrFilePos")) return;
  if (!CheckRegion(db, list, db.catalogue.sector_block,
                   db.Count() + static_cast<int>(db.catalogue.depots.size()) + 1, "Branchen"))
    return;
  std::vector<uint8_t> buf(db.catalogue.sector_block.len);
  std::size_t got = 0;
  int e = ReadAt(db.files.data, db.catalogue.sector_block.pos, buf.data(), buf.size(), &got);
  ByteReader rd{buf.data(), got};
  for (int k = 0; k < count && !rd.overrun; ++k) db.catalogue.sectors.push_back(rd.Str());
  if (e > 0 || rd.overrun) {
    LoadIoError(db, e > 0 ? e : -1, "Lesen der Branchen");
    db.catalogue.sectors.resize(static_cast<std::size_t>(
        std::max(0, static_cast<int>(db.catalogue.sectors.size()) - (rd.overrun ? 1 : 0))));
  }
}

// Sorts the sectors by name and renumbers the securities that use them.
void SortSectors(Database& db) {
  std::vector<int> order(db.catalogue.sectors.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return db.catalogue.sectors[static_cast<std::size_t>(a)] <
           db.catalogue.sectors[static_cast<std::size_t>(b)];
  });
  std::vector<uint8_t> new_number(db.catalogue.sectors.size() + 1, 0);
  bool moved = false;
  std::vector<std::string> sorted;
  for (std::size_t k = 0; k < order.size(); ++k) {
    sorted.push_back(db.catalogue.sectors[static_cast<std::size_t>(order[k])]);
    new_number[static_cast<std::size_t>(order[k]) + 1] = static_cast<uint8_t>(k + 1);
    moved |= order[k] != static_cast<int>(k);
  }
  if (!moved || db.load_failed) return;
  db.catalogue.sectors = sorted;
  WriteSectorBlock(db);
  for (int i = 1; i <= db.Count(); ++i) {
    SecurityRecord& r = db.Record(i);
    if (r.sector && new_number[r.sector] != r.sector) {
      r.sector = new_number[r.sector];
      WriteSecurity(db, i, false, true);
    }
  }
}

void CreateNewDatabase(Database& db, bool& ok) {
  // The empty index is made under a temporary name and renamed into place: an index file
  // that exists always holds at least its counts.
  db.catalogue.sector_block = {};
  db.catalogue.group_block = {};
  db.catalogue.has_group_block = false;
  if (int e = WriteIndexFile(db)) {
    LoadIoError(db, e, db.settings.index_name + " konnte nicht erstellt werden");
    ok = false;
    return;
  }
  WriteSectorBlock(db);
  WriteGroupBlock(db, false);
  db.catalogue.groups_loaded = true;
}

}  // namespace

namespace {

// What the index file says, and where its parts are.
struct IndexLayout {
  int n = 0, d = 0, b = 0;
  int64_t depots_at = 0, sector_at = 0, group_at = 0;
  int64_t size = 0;
};

void ClearLoadedState(Database& db) {
  db.catalogue.securities.clear();
  db.catalogue.number_map.clear();
  db.catalogue.highest_number = 0;
  db.catalogue.reference = 0;
  db.catalogue.identifiers.Clear();
  db.catalogue.sectors.clear();
  db.catalogue.groups.clear();
  db.catalogue.groups_loaded = false;
  db.catalogue.groups_sorted = false;
  db.catalogue.has_group_block = false;
  db.catalogue.sector_block = db.catalogue.group_block = {};
  db.catalogue.depots.clear();
  db.load_failed = false;
  db.overlap = false;
  db.names_lost = false;
  db.damaged_series = false;
}

// The counts, limited to what the tables can hold.
void ReadCounts(Database& db, const uint8_t* counts, IndexLayout& ix) {
  ix.n = GetU16(counts);
  ix.d = GetU16(counts + 2);
  ix.b = GetU16(counts + 4);
  // Cuts a count down to the table's size after reporting the number found.
  auto limit = [&](int& value, int most, const char* what) {
    if (value <= most) return;
    Report(db, Cp("Zuwenig Speicher für "_cp) + std::to_string(value) + what);
    value = most;
  };
  limit(ix.n, kMaxSecurities, " Aktien.");
  limit(ix.d, kMaxDepots, " Depots.");
  limit(ix.b, kMaxSectors, " Branchen.");
}

// The securities, read front to back in the data file. Returns those to write back.
std::vector<int> ReadSecurities(Database& db, RegionList& list, IndexLayout& ix) {
  std::vector<uint8_t> pointers(static_cast<std::size_t>(ix.n) * kPointerSize);
  std::size_t got = 0;
  if (ReadAt(db.files.index, kIndexHeadSize, pointers.data(), pointers.size(), &got) != 0) {
    LoadIoError(db, -1, "Index-Datei ist zu kurz");
    // Goes on with the complete pointers: 400 bytes hold 66 of them, 66 * 6 = 396.
    ix.n = static_cast<int>(got / kPointerSize);
  }
  // Behind the counts the index holds the security pointers, the depot pointers, one for the
  // sectors and one for the groups. With 100 securities and 3 depots the depots start 600 bytes
  // behind the counts, the sector pointer 618 and the group pointer 624.
  ix.depots_at = kIndexHeadSize + static_cast<int64_t>(kPointerSize) * ix.n;
  ix.sector_at = ix.depots_at + static_cast<int64_t>(kPointerSize) * ix.d;
  ix.group_at = ix.sector_at + kPointerSize;
  // Sized before the first block is read, since Record and Count rely on it.
  db.catalogue.securities.resize(static_cast<std::size_t>(ix.n));
  std::vector<std::pair<BlockPointer, int>> order;
  for (int i = 1; i <= ix.n; ++i) {
    const uint8_t* p = pointers.data() + (i - 1) * kPointerSize;
    order.push_back({BlockPointer{GetI32(p), GetU16(p + 4)}, i});
  }
  // Sorting by position lets the data file be read forwards, while i still says which slot a
  // record fills. The order also settles ties: of two equal identifiers, the one whose block lies
  // further to the front keeps its text.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& c) { return a.first.pos < c.first.pos; });
  // the sectors come first: the securities' sector numbers are checked against them
  if (ix.b > 0) {
    // Checks the sector block on its own for now; LoadDatabase enters it in the real list after
    // the depots.
    RegionList scratch;
    ReadSectors(db, scratch, ix.sector_at, ix.b);
  }
  std::vector<int> write_back;
  for (auto& [ptr, i] : order)
    if (ReadSecurity(db, list, i, ptr)) write_back.push_back(i);
  return write_back;
}

// The group block's pointer (missing in index files of older versions).
bool ReadGroupPointer(Database& db, RegionList& list, const IndexLayout& ix) {
  bool present = ix.size >= ix.group_at + kPointerSize;
  if (present && ReadPointer(db, ix.group_at, db.catalogue.group_block, "Lesen der GrpFilePos")) {
    db.catalogue.has_group_block = db.catalogue.group_block.len > 0;
    if (!db.load_failed && db.catalogue.has_group_block &&
        !CheckRegion(db, list, db.catalogue.group_block, ix.n + ix.d + 2, "Gruppen"))
      db.catalogue.has_group_block = false;
    if (!db.catalogue.has_group_block)
      db.catalogue.group_block = {};  // nothing there to free later
  }
  return present;
}

bool Overlaps(const Region& r, int64_t pos, int64_t len) {
  // Both ranges exclude their end: 100 to 150 and 150 to 170 do not overlap. An empty region
  // overlaps nothing.
  return r.len > 0 && r.pos < pos + len && pos < r.pos + r.len;
}

// Before anything is written: a gap that overlaps a block is not free space (it is dropped
// until the database is rewritten), and the end of data never lies before a block's end.
void DropUnsafeGaps(Database& db, const RegionList& list) {
  std::vector<Gap> gaps;
  for (const Gap& g : db.files.gaps) {
    bool clash = false;
    // Owner 0 is skipped because the list contains the gaps themselves, and each would clash with
    // its own entry.
    for (const Region& r : list.regions) clash |= r.owner != 0 && Overlaps(r, g.pos, g.len);
    if (!clash) gaps.push_back(g);
  }
  db.files.gaps = gaps;
  // New blocks that fit no gap go to the end of data, so it must lie behind each known block: with
  // an end of 5000, a block at 4900 of length 300 moves it to 5200.
  for (const Region& r : list.regions)
    if (r.owner != 0) db.files.end_of_data = std::max(db.files.end_of_data, r.pos + r.len);
}

// The writes a load may need: records with changed identifiers, sorted sectors, the empty
// sector and group blocks of older files.
void WriteLoadRepairs(Database& db, const RegionList& list, const IndexLayout& ix,
                      const std::vector<int>& write_back, bool group_pointer) {
  bool writable = !db.load_failed && !db.files.read_only;
  // blocks that overlap others are not written in place: the rewrite puts them right
  if (writable && !db.overlap)
    for (int i : write_back) WriteSecurity(db, i, false, true);
  if (db.files.read_only) db.settings.brsort = false;
  if (ix.b > 0 && !db.catalogue.sectors.empty()) {
    if (db.settings.brsort && !db.overlap) SortSectors(db);
  } else if (ix.b > 0) {
    // sectors the load ignored (their block lies outside the file): an empty block, and the
    // index counts none, so that the files say what the program holds
    if (writable && !db.overlap) WriteSectorBlock(db);
  } else {
    // an existing empty sector block is used again when it is really free of others
    uint8_t b6[kPointerSize];
    if (ReadAt(db.files.index, ix.sector_at, b6, sizeof b6) == 0) {
      BlockPointer p{GetI32(b6), GetU16(b6 + 4)};
      bool alone =
          p.len == 100 && p.pos >= kDataHeaderSize && p.pos + p.len <= db.files.end_of_data;
      for (const Region& r : list.regions) alone &= !Overlaps(r, p.pos, p.len);
      if (alone) db.catalogue.sector_block = p;
    }
    if (writable) WriteSectorBlock(db);
  }
  if (!db.catalogue.has_group_block && (writable || (!db.files.read_only && group_pointer))) {
    db.write_context = "Schreiben der Gruppen";
    WriteGroupBlock(db, false);
    db.write_context.clear();
    db.catalogue.groups_loaded = true;
  }
}

void ShowOverlapWarning(Database& db) {
  // Nobody would see the window in a batch run, so the overlap fails the load there.
  if (db.env.batch) {
    db.load_failed = true;
    return;
  }
  if (!db.env.warning) return;
  db.env.warning({"Beim Einlesen der Datenbank wurden Inkonsistenzen festgestellt.",
                  Cp("Bevor Sie neue Kurse in die Datenbank aufnehmen, müssen Sie"_cp),
                  "daher unbedingt die Funktion \"Kurse/Datenbank neu schreiben\"",
                  Cp("aufrufen! Vorher können Sie überprüfen, ob Sie bei einem Teil"_cp),
                  Cp("der fehlerhaft gemeldeten Einträge noch Daten retten können."_cp), "",
                  Cp("Hinweis: Wurden nur Überschneidungen mit <Lücken> gemeldet,"_cp),
                  Cp("haben Sie wahrscheinlich keine Daten verloren, müssen aber auch"_cp),
                  "unbedingt die Datenbank neu schreiben lassen!"});
}

}  // namespace

bool LoadDatabase(Database& db, bool stop_on_failure) {
  ClearLoadedState(db);
  db.loading = true;
  db.working_security = -1;
  auto done = [&db](bool result) {
    db.loading = false;
    db.working_security = 0;
    return result;
  };

  FinishPendingRewrite(db);
  int code = OpenDataFile(db);
  if (code) {
    if (code == kDbNotCreated && db.env.batch)  // nobody asked: a batch run makes none
      Report(db, db.settings.data_name + " nicht gefunden - ein Stapellauf legt keine an");
    ReportDbError(db, code, false);
    if (stop_on_failure) throw ProgramExit{10};
  }
  db.files.open = db.files.data.IsOpen();
  if (db.files.open) RecoverJournal(db);
  db.files.file_size = db.files.open ? DbFileSize(db.files.data) : 0;
  IndexLayout ix;
  std::string index_path = DbPath(db, db.settings.index_name);
  int index_error = ENOENT;
  if (db.files.open &&
      (index_error = OpenDbFile(db.files.index, index_path, !db.files.read_only, false)) == 0)
    ix.size = DbFileSize(db.files.index);
  uint8_t counts[kIndexHeadSize];
  if (!db.files.index.IsOpen()) {
    if (db.files.open && index_error != ENOENT) {  // there, but not to be opened: left alone
      LoadIoError(db, index_error, db.settings.index_name);
      return done(false);
    }
    bool ok = true;
    if (db.files.open && !db.files.read_only) CreateNewDatabase(db, ok);
    return done(ok && db.files.open);
  }
  if (int e = ReadAt(db.files.index, 0, counts, sizeof counts); e != 0) {
    // an index that exists but cannot even hold its counts: nothing is replaced or written
    LoadIoError(db, e, "Anfang der Index-Datei ist nicht ok");
    CloseDbFile(db.files.index);
    return done(false);
  }
  ReadCounts(db, counts, ix);
  RegionList list;
  for (const Gap& g : db.files.gaps) list.regions.push_back({g.pos, g.len, 0});
  db.catalogue.depots.resize(static_cast<std::size_t>(ix.d));
  std::vector<int> write_back = ReadSecurities(db, list, ix);
  BuildNumberMap(db);
  for (int j = 1; j <= ix.d; ++j)
    ReadDepot(db, list, j, ix.depots_at + static_cast<int64_t>(kPointerSize) * (j - 1));
  if (ix.b > 0) {
    BlockPointer p = db.catalogue.sector_block;
    CheckRegion(db, list, p, ix.n + ix.d + 1, "Branchen");
  }
  bool group_pointer = ReadGroupPointer(db, list, ix);
  DropUnsafeGaps(db, list);
  WriteLoadRepairs(db, list, ix, write_back, group_pointer);
  if (db.overlap) ShowOverlapWarning(db);
  return done(!db.load_failed);
}

bool ReadGroups(Database& db) {
  if (db.catalogue.groups_loaded || !db.catalogue.has_group_block) return true;
  std::vector<uint8_t> buf(db.catalogue.group_block.len);
  std::size_t got = 0;
  ReadAt(db.files.data, db.catalogue.group_block.pos, buf.data(), buf.size(), &got);
  ByteReader rd{buf.data(), got};
  int count = rd.U16();
  db.catalogue.groups.clear();
  for (int k = 0; k < count && k < kMaxGroups && !rd.overrun; ++k) {
    Group g;
    g.name = rd.Str();
    int16_t m = static_cast<int16_t>(rd.U16());
    int n = std::abs(static_cast<int>(m));
    std::vector<uint16_t> numbers;
    for (int x = 0; x < n && !rd.overrun; ++x) numbers.push_back(rd.U16());
    for (int x = 0; x < n && !rd.overrun; ++x) {
      uint8_t colour = m < 0 ? rd.U8() : static_cast<uint8_t>(x + 1);
      // members whose security is gone are not listed
      if (TableIndexOfNumber(db, numbers[static_cast<std::size_t>(x)]))
        g.members.push_back({numbers[static_cast<std::size_t>(x)], colour});
    }
    if (!rd.overrun) db.catalogue.groups.push_back(g);
  }
  db.catalogue.groups_loaded = true;
  if (db.settings.brsort && !db.catalogue.groups_sorted && !db.files.read_only) {
    db.catalogue.groups_sorted = true;
    std::vector<Group> sorted = db.catalogue.groups;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Group& a, const Group& b) { return a.name < b.name; });
    bool moved = false;
    for (std::size_t k = 0; k < sorted.size(); ++k)
      moved |= sorted[k].name != db.catalogue.groups[k].name;
    if (moved) {
      db.catalogue.groups = sorted;
      WriteGroupBlock(db, false);
    }
  }
  return true;
}

}  // namespace zentar
