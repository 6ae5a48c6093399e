#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "db/database.h"
#include "db/journal.h"
#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "ui/topics.h"

namespace zentar {

namespace {

// On a little-endian machine a series in memory holds the file's bytes: it is read, written
// and fingerprinted as it stands.
constexpr bool kSeriesAsInFile = std::endian::native == std::endian::little;
static_assert(sizeof(PriceEntry) == kCloseEntrySize && offsetof(PriceEntry, close) == 2);
static_assert(sizeof(ExtendedPriceEntry) == kExtendedEntrySize &&
              offsetof(ExtendedPriceEntry, open) == 2 && offsetof(ExtendedPriceEntry, high) == 4 &&
              offsetof(ExtendedPriceEntry, low) == 6 && offsetof(ExtendedPriceEntry, volume) == 8);

template <typename Entry>
const uint8_t* EntryBytes(const std::vector<Entry>& entries) {
  return reinterpret_cast<const uint8_t*>(entries.data());
}

// Must agree with the bytes PutTypeData writes, since block sizes and price offsets are computed
// from it. An option takes 2+4+2+4+4+2 = 18, a bond 4+2+1+2+2 = 11, the rest three 16-bit words.
int TypeDataSize(SecurityType t) {
  switch (t) {
    case kTypeOption:
      return 18;
    case kTypeBond:
      return 11;
    default:
      return 6;
  }
}

int IdentifierBytes(const Database& db, const SecurityRecord& r) {
  int n = 0;
  for (uint32_t p : r.identifiers)
    n += 1 + static_cast<int>(db.catalogue.identifiers.Text(p).size());
  return n;
}

void PutTypeData(ByteWriter& w, const SecurityRecord& r) {
  switch (r.type) {
    case kTypeOption: {
      // The magnitude is taken first, so the type flag alone decides the sign: a put at 50 is
      // stored as -50, and a call is stored as 50 even if the record holds -50.
      float strike = r.option.put ? -std::fabs(r.option.strike) : std::fabs(r.option.strike);
      if (r.option.put && strike == 0) strike = -0.0f;  // the sign is the only mark of a put
      w.U16(r.option.base);
      w.F32(strike);
      w.U16(r.option.currency);
      w.F32(r.option.ratio_numerator);
      w.F32(r.option.ratio_denominator);
      w.U16(r.option.expiry);
      break;
    }
    case kTypeBond:
      w.F32(r.bond.coupon);
      w.U16(r.bond.coupon_date);
      w.U8(r.bond.coupons_per_year);
      w.U16(r.bond.currency);
      w.U16(r.bond.maturity);
      break;
    default:
      w.U16(r.share.currency);
      // Correlation keeps 15 bits and the top bit marks a currency, so 300 (0x012C) becomes 0x812C
      // for a currency. The type bits in the head do not tell a currency from a share.
      w.U16(static_cast<uint16_t>((r.share.correlation & 0x7FFF) |
                                  (r.type == kTypeCurrency ? 0x8000 : 0)));
      w.U16(r.share.reserved);
      break;
  }
}

void PutPrices(ByteWriter& w, const SecurityRecord& r) {
  w.U16(static_cast<uint16_t>(r.closes.size()));
  w.U16(static_cast<uint16_t>(r.extended.size()));
  if constexpr (kSeriesAsInFile) {
    w.Raw(EntryBytes(r.closes), kCloseEntrySize * r.closes.size());
    w.Raw(EntryBytes(r.extended), kExtendedEntrySize * r.extended.size());
    return;
  }
  for (const PriceEntry& p : r.closes) {
    w.U16(p.date);
    w.U16(p.close);
  }
  for (const ExtendedPriceEntry& e : r.extended) {
    w.U16(e.date);
    w.U16(e.open);
    w.U16(e.high);
    w.U16(e.low);
    w.U32(static_cast<uint32_t>(e.volume));
  }
}

// The part of the block before the price counts.
void PutHead(ByteWriter& w, const Database& db, const SecurityRecord& r) {
  // The sector is split over two bytes: its upper two bits sit above the version here, its lower
  // six share the fourth byte with the type bits. Sector 200 gives 0xC0 here and 8 there.
  w.U8(static_cast<uint8_t>(kBlockVersion | ((r.sector >> 6) & 3) << 6));
  w.U8(r.wpkn);
  w.U8(static_cast<uint8_t>(r.identifiers.size()));
  w.U8(static_cast<uint8_t>((r.sector & 0x3F) | (r.type == kTypeBond ? 0x40 : 0) |
                            (r.type == kTypeOption ? 0x80 : 0)));
  w.U16(r.price_factor);
  w.F32(r.eps);
  w.U16(r.number);
  w.U16(static_cast<uint16_t>(r.adjustments.size()));
  for (uint32_t p : r.identifiers) w.Str(db.catalogue.identifiers.Text(p));
  for (const AdjustmentEntry& a : r.adjustments) {
    w.U16(a.date);
    w.Raw(a.amount.data(), a.amount.size());
    w.U8(a.flags);
  }
  PutTypeData(w, r);
}

}  // namespace

// Computes the unpadded length without building the block. It uses close_count and extended_count,
// not the vectors, so after an edit the counts must be refreshed first. The 4 covers the two price
// counts.
int64_t SecurityContentSize(const SecurityRecord& r, const Database& db) {
  return kSecurityHeadSize + IdentifierBytes(db, r) +
         kAdjustmentSize * static_cast<int64_t>(r.adjustments.size()) + TypeDataSize(r.type) + 4 +
         kCloseEntrySize * static_cast<int64_t>(r.close_count) +
         kExtendedEntrySize * static_cast<int64_t>(r.extended_count);
}

std::vector<uint8_t> SecurityBlockBytes(const Database& db, const SecurityRecord& r) {
  ByteWriter w;
  w.bytes.reserve(static_cast<std::size_t>(
      RoundedBlockLength(static_cast<int32_t>(SecurityContentSize(r, db)))));
  PutHead(w, db, r);
  PutPrices(w, r);
  w.PadTo(static_cast<std::size_t>(RoundedBlockLength(static_cast<int32_t>(w.bytes.size()))));
  return w.bytes;
}

namespace {

uint64_t ClosesPrint(const std::vector<PriceEntry>& closes, std::size_t n) {
  if constexpr (kSeriesAsInFile) return BytesFingerprint(EntryBytes(closes), n * kCloseEntrySize);
  ByteWriter w;
  w.bytes.reserve(n * kCloseEntrySize);
  for (std::size_t k = 0; k < n; ++k) {
    w.U16(closes[k].date);
    w.U16(closes[k].close);
  }
  return BytesFingerprint(w.bytes.data(), w.bytes.size());
}

// Dates that are all valid and strictly ascending, as every writer keeps them (checked
// without a branch an entry: a series is checked whenever it is read).
template <typename Entry>
bool DatesInOrder(const std::vector<Entry>& entries) {
  unsigned bad = 0, previous = 0;
  for (const Entry& e : entries) {
    unsigned d = e.date, day = d & 0x1F, month = (d >> 5) & 0x0F;
    bad |= static_cast<unsigned>(day == 0) | static_cast<unsigned>(month == 0) |
           static_cast<unsigned>(month > 12) | static_cast<unsigned>(d <= previous);
    previous = d;
  }
  return bad == 0;
}

// The same for closes on a little-endian machine, four entries side by side: each lane
// compares an entry's date with the date of the entry before it, read one entry back.
bool CloseDatesInOrder(const std::vector<PriceEntry>& closes) {
  using Lanes = uint32_t __attribute__((vector_size(16)));
  const std::size_t n = closes.size();
  if constexpr (!kSeriesAsInFile) return DatesInOrder(closes);
  if (n < 16) return DatesInOrder(closes);
  const uint8_t* p = EntryBytes(closes);
  Lanes bad = {};
  std::size_t k = 1;
  for (; k + 4 <= n; k += 4) {
    Lanes now, before;
    std::memcpy(&now, p + kCloseEntrySize * k, sizeof now);
    std::memcpy(&before, p + kCloseEntrySize * (k - 1), sizeof before);
    Lanes d = now & 0xFFFF, previous = before & 0xFFFF;
    Lanes day = d & 0x1F, month = (d >> 5) & 0x0F;
    bad |= reinterpret_cast<Lanes>((day == 0) | (month == 0) | (month > 12) | (d <= previous));
  }
  uint32_t any = 0;
  for (int lane = 0; lane < 4; ++lane) any |= bad[lane];
  // the first entry, and the ones after the last full four, one at a time
  unsigned first = closes[0].date;
  any |= static_cast<uint32_t>((first & 0x1F) == 0 || ((first >> 5) & 0x0F) == 0 ||
                               ((first >> 5) & 0x0F) > 12);
  for (unsigned previous = closes[k - 1].date; k < n; ++k) {
    unsigned d = closes[k].date, month = (d >> 5) & 0x0F;
    any |= static_cast<uint32_t>((d & 0x1F) == 0 || month == 0 || month > 12 || d <= previous);
    previous = d;
  }
  return any == 0;
}

// Notes that the block on disk now holds the record's head and series as they are.
void NoteOnDisk(SecurityRecord& r, uint64_t head_print) {
  r.disk_close_count = static_cast<uint16_t>(r.closes.size());
  r.disk_extended_count = static_cast<uint16_t>(r.extended.size());
  r.disk_head_print = head_print;
  r.disk_closes_print = ClosesPrint(r.closes, r.closes.size());
}

}  // namespace

bool LoadPrices(Database& db, int i) {
  SecurityRecord& r = db.Record(i);
  if (r.series_loaded) return true;
  if (r.series_unreadable) return false;
  std::size_t n = kCloseEntrySize * static_cast<std::size_t>(r.close_count) +
                  kExtendedEntrySize * static_cast<std::size_t>(r.extended_count);
  if (n && r.price_offset + n > r.block_len) {
    r.series_unreadable = true;  // the series stays where it is, counts and all
    return false;
  }
  const std::size_t closes = kCloseEntrySize * std::size_t{r.close_count};
  // room for a few new closes, so that appending does not move the series in memory
  r.closes.reserve(r.close_count + std::size_t{16});
  r.closes.resize(r.close_count);
  r.extended.resize(r.extended_count);
  int e = 0;
  if constexpr (kSeriesAsInFile) {
    if (closes) e = ReadAt(db.files.data, r.block_pos + r.price_offset, r.closes.data(), closes);
    if (!e && n > closes)
      e = ReadAt(db.files.data, r.block_pos + r.price_offset + static_cast<int64_t>(closes),
                 r.extended.data(), n - closes);
  } else {
    std::vector<uint8_t> buf(n);
    e = n ? ReadAt(db.files.data, r.block_pos + r.price_offset, buf.data(), n) : 0;
    ByteReader rd{buf.data(), buf.size()};
    for (PriceEntry& p : r.closes) {
      p.date = rd.U16();
      p.close = rd.U16();
    }
    for (ExtendedPriceEntry& x : r.extended) {
      x.date = rd.U16();
      x.open = rd.U16();
      x.high = rd.U16();
      x.low = rd.U16();
      x.volume = static_cast<int32_t>(rd.U32());
    }
  }
  if (e) {
    // the series stays where it is, counts and all; nothing is written over it
    r.closes = {};
    r.extended = {};
    r.series_unreadable = true;
    return false;
  }
  if (!CloseDatesInOrder(r.closes) || !DatesInOrder(r.extended)) {
    // a damaged series is shown to nobody and never written over: the rewrite keeps it
    r.closes.clear();
    r.extended.clear();
    r.series_unreadable = true;
    db.damaged_series = true;
    DbReport(db, std::string("Fehlerhafte Kursdaten bei "_cp) + r.name, kHelpLoadError);
    return false;
  }
  r.disk_close_count = r.close_count;
  r.disk_extended_count = r.extended_count;
  r.disk_closes_print = ClosesPrint(r.closes, r.close_count);
  r.series_loaded = true;
  return true;
}

void UnloadPrices(Database& db, int i) {
  SecurityRecord& r = db.Record(i);
  // The counts are taken from the vectors only when these were loaded. Otherwise the vectors are
  // empty and would wipe the counts that LoadPrices needs to find the series again.
  if (r.series_loaded) {
    r.close_count = static_cast<uint16_t>(r.closes.size());
    r.extended_count = static_cast<uint16_t>(r.extended.size());
  }
  r.closes.clear();
  r.closes.shrink_to_fit();
  r.extended.clear();
  r.extended.shrink_to_fit();
  r.series_loaded = false;
}

bool WriteSecurity(Database& db, int i, bool /*prices_only*/, bool release) {
  return WriteSecurities(db, {i}, release);
}

namespace {

// Where the close count of a block lies when the series can be appended in place: the
// block keeps its length, its head and the closes it holds are what memory holds, no extended
// entries follow the closes, and the two bytes of the count lie in one sector (a write that
// is cut short never leaves half a count). -1 otherwise.
int64_t AppendCountPosition(const SecurityRecord& r, const std::vector<uint8_t>& head,
                            int64_t len) {
  const auto head_size = static_cast<int64_t>(head.size());
  if (r.kept_pointer || r.block_len == 0 || r.version != kBlockVersion ||
      static_cast<int64_t>(r.block_len) != len || r.price_offset != head_size + 4 ||
      r.disk_extended_count != 0 || !r.extended.empty() || r.closes.size() < r.disk_close_count)
    return -1;
  int64_t at = r.block_pos + head_size;
  if (at % 512 == 511) return -1;
  if (BytesFingerprint(head.data(), head.size()) != r.disk_head_print ||
      ClosesPrint(r.closes, r.disk_close_count) != r.disk_closes_print)
    return -1;
  return at;
}

// The closes from..to of a series as the file holds them.
std::vector<uint8_t> CloseBytes(const std::vector<PriceEntry>& closes, std::size_t from,
                                std::size_t to) {
  ByteWriter w;
  w.bytes.reserve(kCloseEntrySize * (to - from));
  if constexpr (kSeriesAsInFile) {
    w.Raw(EntryBytes(closes) + kCloseEntrySize * from, kCloseEntrySize * (to - from));
  } else {
    for (std::size_t k = from; k < to; ++k) {
      w.U16(closes[k].date);
      w.U16(closes[k].close);
    }
  }
  return w.bytes;
}

}  // namespace

namespace {

// One security of a write-back: where its block is and goes, its head, and for an append in
// place where the close count lies.
struct WriteJob {
  int i;
  BlockPointer old, now;
  uint16_t head_size;
  uint64_t head_print;
  int64_t count_at = -1;  // appended in place: where the close count goes
};

// The jobs of the securities that can be written (a series that could not be read is never
// replaced, one too long for a block is reported); a block that cannot be appended in place
// gets its new place reserved. moved: whether any did.
std::vector<WriteJob> PlanWriteJobs(Database& db, const std::vector<int>& list, bool& moved) {
  std::vector<WriteJob> jobs;
  jobs.reserve(list.size());
  moved = false;
  for (int i : list) {
    SecurityRecord& r = db.Record(i);
    if (!LoadPrices(db, i)) continue;
    r.close_count = static_cast<uint16_t>(r.closes.size());
    r.extended_count = static_cast<uint16_t>(r.extended.size());
    int64_t len = RoundedBlockLength(static_cast<int32_t>(SecurityContentSize(r, db)));
    if (len > kMaxBlockLength) {
      db.env.report(std::string("Zu viele Kurseinträge bei "_cp) + r.name, kHelpGeneral);
      continue;
    }
    ByteWriter head;
    PutHead(head, db, r);
    WriteJob job{i,
                 {r.block_pos, r.block_len},
                 {r.block_pos, r.block_len},
                 static_cast<uint16_t>(head.bytes.size()),
                 BytesFingerprint(head.bytes.data(), head.bytes.size()),
                 AppendCountPosition(r, head.bytes, len)};
    if (job.count_at < 0) {
      int64_t pos = 0;
      int code = ReserveBlock(db.files, len, pos);
      if (code) ReportDbError(db, code, true, db.files.last_error);
      job.now = {pos, static_cast<uint16_t>(len)};
      moved = true;
    }
    jobs.push_back(job);
  }
  return jobs;
}

// Appends only: one journal record commits them all (db/journal.h).
void CommitAppendJobs(Database& db, const std::vector<WriteJob>& jobs, bool hold) {
  std::vector<std::vector<uint8_t>> held;  // the closes' bytes where memory differs from the file
  std::vector<AppendedCloses> appends;
  for (const WriteJob& job : jobs) {
    const SecurityRecord& r = db.Record(job.i);
    if (r.closes.size() == r.disk_close_count) continue;
    AppendedCloses a{job.count_at, r.disk_close_count, static_cast<uint16_t>(r.closes.size())};
    if constexpr (kSeriesAsInFile) {
      a.closes = EntryBytes(r.closes) + kCloseEntrySize * r.disk_close_count;
    } else {
      held.push_back(CloseBytes(r.closes, r.disk_close_count, r.closes.size()));
      a.closes = held.back().data();
    }
    appends.push_back(a);
  }
  CheckWrite(db, CommitAppends(db, appends, hold));
}

// Some blocks move: the new places committed first (a crash from here on finds them taken,
// never the old table overrun), then the bytes no count or pointer shows yet — new blocks
// whole, appended closes — committed, then the counts that show the appended closes.
void WriteMovedJobs(Database& db, const std::vector<WriteJob>& jobs) {
  int code = CommitGaps(db.files);
  if (code) ReportDbError(db, code, true, db.files.last_error);
  bool counts = false, written = false;
  for (const WriteJob& job : jobs) {
    const SecurityRecord& r = db.Record(job.i);
    if (job.count_at < 0) {
      std::vector<uint8_t> bytes = SecurityBlockBytes(db, r);
      CheckWrite(db, WriteAt(db.files.data, job.now.pos, bytes.data(), bytes.size()));
      written = true;
    } else if (r.closes.size() > r.disk_close_count) {
      std::vector<uint8_t> added = CloseBytes(r.closes, r.disk_close_count, r.closes.size());
      int64_t from = job.count_at + 4 + kCloseEntrySize * int64_t{r.disk_close_count};
      CheckWrite(db, WriteAt(db.files.data, from, added.data(), added.size()));
      written = counts = true;
    }
  }
  if (written) CheckWrite(db, SyncDbFile(db.files.data));
  if (!counts) return;
  for (const WriteJob& job : jobs) {
    const SecurityRecord& r = db.Record(job.i);
    if (job.count_at < 0 || r.closes.size() == r.disk_close_count) continue;
    ByteWriter count;
    count.U16(static_cast<uint16_t>(r.closes.size()));
    CheckWrite(db, WriteAt(db.files.data, job.count_at, count.bytes.data(), 2));
  }
  CheckWrite(db, SyncDbFile(db.files.data));
}

// The index pointed at the moved blocks (committed), then their old blocks freed.
void PointIndexAtMovedJobs(Database& db, const std::vector<WriteJob>& jobs) {
  std::vector<std::pair<int64_t, BlockPointer>> pointers;
  for (const WriteJob& job : jobs) {
    if (job.count_at >= 0) continue;
    SecurityRecord& r = db.Record(job.i);
    r.block_pos = job.now.pos;
    r.block_len = job.now.len;
    r.kept_pointer = false;
    pointers.emplace_back(kIndexHeadSize + kPointerSize * static_cast<int64_t>(job.i - 1), job.now);
  }
  if (pointers.empty()) return;
  WritePointers(db, pointers);
  for (const WriteJob& job : jobs) {
    if (job.count_at >= 0 || job.old.len == 0) continue;
    int code = ReleaseBlock(db.files, job.old.pos, job.old.len);
    if (code) ReportDbError(db, code, true, db.files.last_error);
  }
  int code = CommitGaps(db.files);
  if (code) ReportDbError(db, code, true, db.files.last_error);
}

}  // namespace

// Each security is either appended in place (new closes after the old ones, then the count
// that shows them) or written whole at a new place that the index then points to; a block
// is never overwritten where the index or a count can see it. When no block moves, the
// appends go through the journal.
bool WriteSecurities(Database& db, const std::vector<int>& list, bool release, bool hold) {
  if (list.empty()) {
    if (!hold && !db.files.journal_held.empty()) CheckWrite(db, CommitHeldAppends(db.files));
    return true;
  }
  if (RefuseReadOnly(db)) return false;
  bool moved = false;
  const std::vector<WriteJob> jobs = PlanWriteJobs(db, list, moved);
  if (moved) {
    WriteMovedJobs(db, jobs);
    PointIndexAtMovedJobs(db, jobs);
  } else {
    CommitAppendJobs(db, jobs, hold);
  }
  for (const WriteJob& job : jobs) {
    SecurityRecord& r = db.Record(job.i);
    r.price_offset = static_cast<uint16_t>(job.head_size + 4);
    r.version = kBlockVersion;
    r.modified = false;
    r.head_changed = false;
    r.kept_pointer = false;
    NoteOnDisk(r, job.head_print);
    if (release) UnloadPrices(db, job.i);
  }
  DebugCheckInvariants(db);
  return jobs.size() == list.size();
}

bool LoadDepotBody(Database& db, int j) {
  DepotRecord& d = db.catalogue.depots[static_cast<std::size_t>(j - 1)];
  if (d.body_loaded) return true;
  // holdings_offset points just past the holdings count, so n covers holdings, trades, accounts
  // and padding.
  int64_t n = d.block.len - d.holdings_offset;
  d.body.clear();
  if (n > 0) {
    std::vector<uint8_t> buf(static_cast<std::size_t>(n));
    std::size_t got = 0;
    ReadAt(db.files.data, d.block.pos + d.holdings_offset, buf.data(), buf.size(), &got);
    buf.resize(got);
    // the holdings and their trades, then the account records; the padding is dropped.
    // Trades of version 0 lack the last 8 bytes: they are widened with zeros.
    const std::size_t trade_size = d.version == 0 ? 23 : kTradeSize;
    ByteReader rd{buf.data(), buf.size()};
    ByteWriter out;
    for (int h = 0; h < d.holdings_count && !rd.overrun; ++h) {
      uint8_t head[kHoldingHeadSize];
      rd.Raw(head, kHoldingHeadSize);
      if (rd.overrun) break;
      out.Raw(head, kHoldingHeadSize);
      // The number of trades is held at byte 6 of the holding's head; the trades follow it
      // directly.
      for (int t = GetU16(head + 6); t > 0 && !rd.overrun; --t) {
        // The position is clamped to the buffer size, as the unsigned subtraction would otherwise
        // wrap to a huge value.
        std::size_t take = std::min(trade_size, buf.size() - std::min(buf.size(), rd.pos));
        out.Raw(buf.data() + rd.pos, take);
        rd.pos += take;
        if (take < trade_size) rd.overrun = true;
        out.PadTo(out.bytes.size() + (kTradeSize - take));
      }
    }
    std::size_t accounts = kAccountSize * static_cast<std::size_t>(d.AccountCount());
    std::size_t left = rd.overrun ? 0 : std::min(accounts, buf.size() - rd.pos);
    out.Raw(buf.data() + rd.pos, left);
    d.body = std::move(out.bytes);
  }
  d.body_loaded = true;
  return true;
}

// Always produces version 2, which relies on the body already holding full-size trades, as
// LoadDepotBody leaves them.
std::vector<uint8_t> DepotBlockBytes(const DepotRecord& d) {
  ByteWriter w;
  w.U8(2);
  for (const std::string& t : d.texts) w.Str(t);
  w.Raw(d.fixed.data(), d.fixed.size());
  w.U16(d.holdings_count);
  w.Raw(d.body.data(), d.body.size());
  w.PadTo(static_cast<std::size_t>(RoundedBlockLength(static_cast<int32_t>(w.bytes.size()))));
  return w.bytes;
}

bool WriteDepot(Database& db, int j, bool holdings_only, bool release) {
  if (RefuseReadOnly(db)) return false;
  DepotRecord& d = db.catalogue.depots[static_cast<std::size_t>(j - 1)];
  // holdings and accounts not in memory are read first, so that a write never loses them
  if (!d.body_loaded && !LoadDepotBody(db, j)) {
    db.env.report("PA>0,P-", 0);
    throw ProgramExit{10};
  }
  ByteWriter w;
  w.bytes = DepotBlockBytes(d);
  uint16_t offset = static_cast<uint16_t>(1 + 3 + d.texts[0].size() + d.texts[1].size() +
                                          d.texts[2].size() + d.fixed.size() + 2);
  int64_t len = static_cast<int64_t>(w.bytes.size());
  if (len > kMaxBlockLength) return false;
  // a new place even at the same size: a block the index shows is never overwritten
  (void)holdings_only;
  MoveBlock(db, d.block, w.bytes, [&] {
    d.kept_pointer = false;
    WritePointer(db, kIndexHeadSize + kPointerSize * static_cast<int64_t>(db.Count() + j - 1),
                 d.block);
  });
  d.version = 2;
  d.holdings_offset = offset;
  if (release) {
    d.body.clear();
    d.body_loaded = false;
  }
  return true;
}

}  // namespace zentar
