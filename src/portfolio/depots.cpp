// Depot records and their bytes, the password digest and the table of depots.
#include "portfolio/depots.h"

#include <algorithm>
#include <cstring>

#include "calendar/texts.h"
#include "db/db_file.h"
#include "db/layout.h"
#include "platform/cp437.h"

namespace zentar {

namespace {

// Converts depots between the Depot structure, the catalogue record and block bytes, and keeps the
// catalogue sorted by number. ReadDepot joins a record's head with its body, which is loaded on
// demand; StoreDepot goes the other way through FillRecord. Changes that insert or move a record
// end in WriteBlockAndIndex, which writes the block before the index and frees the old block last.
// Places in the table are 1-based, with 0 for none, and an insert or erase makes earlier places
// and record references stale.
std::string Trimmed(std::string_view text) {
  std::string s(text);
  TrimText(s);
  return s;
}

std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Stores the bit pattern as two 32-bit words, low word first; GetF64 must read them in the same
// order.
void PutF64(ByteWriter& w, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  w.U32(static_cast<uint32_t>(u));
  w.U32(static_cast<uint32_t>(u >> 32));
}

double GetF64(ByteReader& r) {
  // The two reads happen from left to right as separate declarators. Joined into one expression
  // their order would be unspecified and the halves could be swapped.
  uint64_t lo = r.U32(), hi = r.U32();
  uint64_t u = lo | hi << 32;
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// The 30 fixed bytes: account count, password digest, the six fees.
void PutFixed(ByteWriter& w, const Depot& d) {
  w.U16(static_cast<uint16_t>(d.accounts.size()));
  w.U32(d.password_digest);
  // Fields hands out writable pointers, so a copy is needed for the const depot.
  FeeSchedule fees = d.fees;
  for (float* f : fees.Fields()) w.F32(*f);
}

// ReadBody mirrors this order field by field. A holding head takes 4 + 2 + 2 = 8 bytes and a trade
// 31; without borrowed and debit_rate a trade takes 23, the older form.
void PutBody(ByteWriter& w, const Depot& d) {
  for (const Holding& h : d.holdings) {
    w.U32(static_cast<uint32_t>(h.quantity));
    w.U16(h.security);
    w.U16(static_cast<uint16_t>(h.trades.size()));
    for (const TradeEntry& t : h.trades) {
      w.U8(t.kind);
      w.U32(static_cast<uint32_t>(t.quantity));
      w.U16(t.date);
      w.U16(t.second_date);
      w.F32(t.price);
      w.F32(t.fee);
      w.U16(t.foreign);
      w.F32(t.rate);
      w.F32(t.borrowed);
      w.F32(t.debit_rate);
    }
  }
  for (const Account& a : d.accounts) {
    std::size_t at = w.bytes.size();
    w.Str(Cut(a.name, kMaxAccountName));
    // The name takes one length byte plus kMaxAccountName bytes whatever its length, so accounts
    // have a fixed size and the balance a fixed offset.
    w.PadTo(at + 1 + kMaxAccountName);
    PutF64(w, a.balance);
  }
}

// Holdings and accounts from the reader; false when the bytes end first.
bool ReadBody(ByteReader& r, int holdings, int accounts, std::size_t trade_size, Depot& d) {
  // After a false result d still holds the holdings and accounts read completely before the
  // damage; ReadDepot makes use of that.
  d.holdings.clear();
  d.accounts.clear();
  for (int h = 0; h < holdings; ++h) {
    Holding hold;
    hold.quantity = static_cast<int32_t>(r.U32());
    hold.security = r.U16();
    int trades = r.U16();
    if (r.overrun) return false;
    // a count the remaining bytes cannot hold is damage, not a reason to reserve memory
    if (static_cast<std::size_t>(trades) * trade_size > r.size - r.pos) {
      // No read has failed yet, so the flag is set by hand to leave the reader in the same state
      // as after a real overrun.
      r.overrun = true;
      return false;
    }
    for (int k = 0; k < trades; ++k) {
      TradeEntry t;
      t.kind = r.U8();
      t.quantity = static_cast<int32_t>(r.U32());
      t.date = r.U16();
      t.second_date = r.U16();
      t.price = r.F32();
      t.fee = r.F32();
      t.foreign = r.U16();
      t.rate = r.F32();
      // The older trade form lacks these two fields; they keep the defaults of TradeEntry.
      if (trade_size == kTradeSize) {
        t.borrowed = r.F32();
        t.debit_rate = r.F32();
      }
      hold.trades.push_back(t);
    }
    if (r.overrun) return false;
    d.holdings.push_back(std::move(hold));
  }
  for (int a = 0; a < accounts; ++a) {
    Account acc;
    std::size_t at = r.pos;
    acc.name = Cut(r.Str(), kMaxAccountName);
    // Jumps to the end of the padded name field, whatever its length byte said, so the balance is
    // read from the right place.
    r.pos = at + 1 + kMaxAccountName;
    acc.balance = GetF64(r);
    if (r.overrun) return false;
    d.accounts.push_back(std::move(acc));
  }
  return true;
}

void ReadFixed(ByteReader& r, bool with_account_count, int& accounts, Depot& d) {
  // Blocks without an account count have no accounts, and the digest follows directly.
  accounts = with_account_count ? r.U16() : 0;
  d.password_digest = r.U32();
  for (float* f : d.fees.Fields()) *f = r.F32();
}

DepotRecord& Record(Database& db, int j) {
  return db.catalogue.depots[static_cast<std::size_t>(j - 1)];
}

// Fills the record's fields (head and body) from the depot.
void FillRecord(DepotRecord& rec, const Depot& d) {
  // Block pointer, version and unlocked flag are not touched, so a record that is refilled keeps
  // its place on disk and its unlocked state.
  rec.texts = {d.number, d.holder, d.bank};
  ByteWriter fixed;
  PutFixed(fixed, d);
  std::copy(fixed.bytes.begin(), fixed.bytes.end(), rec.fixed.begin());
  rec.holdings_count = static_cast<uint16_t>(d.holdings.size());
  ByteWriter body;
  PutBody(body, d);
  rec.body = std::move(body.bytes);
  rec.body_loaded = true;
}

bool FitsBlock(Database& db, const Depot& d) {
  // The cap at 1048576 comes before the cast, so an enormous depot cannot wrap to a small or
  // negative length and pass the test.
  if (RoundedBlockLength(static_cast<int32_t>(
          std::min<std::size_t>(DepotContentSize(d), 1u << 20))) <= kMaxBlockLength)
    return true;
  std::string text = "Depot " + d.number;
  text += " ist zu groß für die Datenbank"_cp;
  DbReport(db, text, kHelpGeneral);
  return false;
}

// The first place whose number sorts after the text (byte order).
int PlaceFor(const Database& db, std::string_view number, int skip) {
  // With "A", "C", "E" in the table, "D" gets place 3 and "F" place 4. Bytes are compared, not
  // values, so "10" sorts before "9". skip leaves out the depot being renamed, but the place still
  // counts it.
  int n = static_cast<int>(db.catalogue.depots.size());
  for (int j = 1; j <= n; ++j) {
    if (j == skip) continue;
    if (std::string_view(db.catalogue.depots[static_cast<std::size_t>(j - 1)].texts[0]) > number)
      return j;
  }
  return n + 1;
}

// Writes the depot's block anew at a new place and then the whole
// index, for changes that move depots in the table: the index never points to a block that
// is not complete, and a freed block is no longer in the index.
void WriteBlockAndIndex(Database& db, int j) {
  DepotRecord& d = Record(db, j);
  std::vector<uint8_t> bytes = DepotBlockBytes(d);
  // Must be taken before d.block is overwritten. With kept_pointer set the old block is left
  // alone, because the empty pointer skips the release below.
  BlockPointer old = d.kept_pointer ? BlockPointer{} : d.block;
  // always a new place: the block the index shows stays whole until the index is replaced
  int64_t pos = 0;
  int code = AllocateBlock(db.files, static_cast<int64_t>(bytes.size()), pos);
  if (code) ReportDbError(db, code, true, db.files.last_error);
  CheckWrite(db, WriteAt(db.files.data, pos, bytes.data(), bytes.size()));
  // The block has to be synced before the index that points to it is written; otherwise the order
  // on disk would not be certain.
  CheckWrite(db, SyncDbFile(db.files.data));
  d.block = {pos, static_cast<uint16_t>(bytes.size())};
  d.kept_pointer = false;
  d.version = 2;
  // The 4 is the version byte plus three length bytes, the final 2 the holdings count. Texts of 6,
  // 10 and 5 characters with the 30 fixed bytes give 4 + 21 + 30 + 2 = 57.
  d.holdings_offset = static_cast<uint16_t>(4 + d.texts[0].size() + d.texts[1].size() +
                                            d.texts[2].size() + kDepotFixedSize + 2);
  WriteIndex(db, 1);
  if (old.len) {
    code = FreeBlock(db.files, old.pos, old.len);
    if (code) ReportDbError(db, code, true, db.files.last_error);
  }
  DebugCheckInvariants(db);
}

}  // namespace

std::string_view TradeKindName(int kind) {
  // Static, because the returned view must outlive the call; kinds outside 1 to 6 give an empty
  // view.
  static const std::string names[] = {"Kaufauftrag", "Ankauf",    "Verkaufsauftrag",
                                      "Verkauf",     "Stop-Loss", "Ankauf*"};
  return kind >= 1 && kind <= 6 ? std::string_view(names[kind - 1]) : std::string_view();
}

// Adds each character shifted by three more bits than the one before, mixes the first into the top
// byte and inverts the result. "A" gives 1 + 65 = 0x42, then 0x41000042, then 0xBEFFFFBD. Stored
// passwords are compared by this value, so a change to the sums would lock out existing depots.
// The modulo keeps the shift below 32.
uint32_t PasswordDigest(std::string_view password) {
  std::string text = Trimmed(password);
  if (text.empty()) return 0;
  uint32_t s = 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    s += static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << ((3 * i) % 32);
  s ^= static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24;
  return ~s;
}

std::size_t DepotContentSize(const Depot& d) {
  // 36 is the version byte, three length bytes, 30 fixed bytes and the two-byte holdings count.
  // Texts count for at most 255 because their length is stored in one byte.
  std::size_t n = 36 + std::min<std::size_t>(d.number.size(), 255) +
                  std::min<std::size_t>(d.holder.size(), 255) +
                  std::min<std::size_t>(d.bank.size(), 255) + kAccountSize * d.accounts.size();
  for (const Holding& h : d.holdings) n += kHoldingHeadSize + kTradeSize * h.trades.size();
  return n;
}

std::vector<uint8_t> EncodeDepotBlock(const Depot& d) {
  // Goes through a temporary record, so encoding shares the layout code used for writing the
  // database.
  DepotRecord rec;
  FillRecord(rec, d);
  return DepotBlockBytes(rec);
}

bool DecodeDepotBlock(const uint8_t* data, std::size_t size, Depot& d) {
  d = Depot{};
  ByteReader r{data, size};
  uint8_t version = r.U8();
  // Versions 0 to 2 are read: only version 2 has an account count, and version 0 uses the shorter
  // trades.
  if (r.overrun || version > 2) return false;
  d.number = r.Str();
  d.holder = r.Str();
  d.bank = r.Str();
  int accounts = 0;
  ReadFixed(r, version == 2, accounts, d);
  int holdings = r.U16();
  if (r.overrun) return false;
  return ReadBody(r, holdings, accounts, version == 0 ? kTradeSizeV0 : kTradeSize, d);
}

// Needs only what the record holds in memory, so the password can be checked without loading the
// body. Holdings and accounts stay empty.
Depot DepotHead(const Database& db, int j) {
  const DepotRecord& rec = db.catalogue.depots[static_cast<std::size_t>(j - 1)];
  Depot d;
  d.number = rec.texts[0];
  d.holder = rec.texts[1];
  d.bank = rec.texts[2];
  ByteReader r{rec.fixed.data(), rec.fixed.size()};
  int accounts = 0;
  ReadFixed(r, true, accounts, d);
  return d;
}

Depot ReadDepot(Database& db, int j) {
  Depot d = DepotHead(db, j);
  LoadDepotBody(db, j);
  const DepotRecord& rec = Record(db, j);
  ByteReader r{rec.body.data(), rec.body.size()};
  // Always reads the current trade size, so the loaded body must already be in that form.
  if (!ReadBody(r, rec.holdings_count, rec.AccountCount(), kTradeSize, d))
    DbReport(db, "Versuch, über Blockende hinauszulesen!"_cp, kHelpLoadError);
  // what could be read is kept; the rest of the damaged block is gone with the next write
  return d;
}

bool StoreDepot(Database& db, int j, const Depot& d) {
  if (RefuseReadOnly(db) || !FitsBlock(db, d)) return false;
  DepotRecord& rec = Record(db, j);
  if (rec.texts[0] != d.number) {  // a new number may move it in the table
    // Found while the record is still at j and left out of the comparison by skip.
    int place = PlaceFor(db, d.number, j);
    FillRecord(rec, d);
    DepotRecord moved = std::move(rec);
    db.catalogue.depots.erase(db.catalogue.depots.begin() + (j - 1));
    // Erasing j shifts later places down by one. In A, B, C, D, renaming A to "CC" finds place 4,
    // which becomes 3 and yields B, C, CC, D.
    if (place > j) --place;
    db.catalogue.depots.insert(db.catalogue.depots.begin() + (place - 1), std::move(moved));
    WriteBlockAndIndex(db, place);
    return true;
  }
  FillRecord(rec, d);
  // With the number unchanged the order stays as it is, so no record has to move.
  return WriteDepot(db, j, false, false);
}

// Drops only the body bytes; texts, fixed part and counts stay. Store changes first, as a later
// ReadDepot loads the body again.
void ReleaseDepot(Database& db, int j) {
  DepotRecord& rec = Record(db, j);
  rec.body.clear();
  rec.body_loaded = false;
}

int FindDepot(const Database& db, std::string_view number) {
  // Only the searched text is trimmed; the match is exact and case-sensitive.
  std::string n = Trimmed(number);
  for (std::size_t j = 0; j < db.catalogue.depots.size(); ++j)
    if (db.catalogue.depots[j].texts[0] == n) return static_cast<int>(j + 1);
  return 0;
}

int CreateDepot(Database& db, std::string_view number_in) {
  if (RefuseReadOnly(db)) return 0;
  if (db.catalogue.depots.size() >= static_cast<std::size_t>(kMaxDepots)) {
    DbReport(db, "Max. Anzahl Depots eingerichtet", kHelpGeneral);
    return 0;
  }
  // Trimmed after the cut, so a blank left at the cut edge goes too.
  std::string number = Trimmed(Cut(std::string(number_in), kMaxDepotNumber));
  if (number.empty()) return 0;
  if (FindDepot(db, number)) {
    DbReport(db, "Depot mit dieser Nummer existiert bereits", kHelpGeneral);
    return 0;
  }
  int k = PlaceFor(db, number, 0);
  DepotRecord rec;
  Depot d;
  d.number = number;
  FillRecord(rec, d);
  db.catalogue.depots.insert(db.catalogue.depots.begin() + (k - 1), std::move(rec));
  // the new block exists before the index counts it
  WriteBlockAndIndex(db, k);
  ReleaseDepot(db, k);
  return k;
}

bool RenameDepot(Database& db, int& j, std::string_view number_in) {
  if (RefuseReadOnly(db)) return false;
  std::string number = Trimmed(Cut(std::string(number_in), kMaxDepotNumber));
  // An unchanged number is refused without a message, as there is nothing to write.
  if (number.empty() || number == Record(db, j).texts[0]) return false;
  if (FindDepot(db, number)) {
    DbReport(db, "Anderes Depot mit dieser Nummer existiert bereits", kHelpGeneral);
    return false;
  }
  // Remembered so that the body is released again only if this call loaded it.
  bool was_loaded = Record(db, j).body_loaded;
  Depot d = ReadDepot(db, j);
  d.number = number;
  bool unlocked = Record(db, j).unlocked;
  if (!StoreDepot(db, j, d)) return false;
  // StoreDepot does not report the new place, so the depot is looked up by its number, which the
  // check above made unique.
  j = FindDepot(db, number);
  Record(db, j).unlocked = unlocked;
  if (!was_loaded) ReleaseDepot(db, j);
  return true;
}

bool RemoveDepot(Database& db, int j) {
  if (RefuseReadOnly(db)) return false;
  // Moved out before the erase because the block pointer is still needed once the index has been
  // written.
  DepotRecord rec = std::move(Record(db, j));
  db.catalogue.depots.erase(db.catalogue.depots.begin() + (j - 1));
  // the index forgets the depot before its block becomes free space
  WriteIndex(db, 1);
  if (!rec.kept_pointer && rec.block.len) {
    int code = FreeBlock(db.files, rec.block.pos, rec.block.len);
    if (code) ReportDbError(db, code, true, db.files.last_error);
  }
  DebugCheckInvariants(db);
  return true;
}

}  // namespace zentar
