// zentar-dump: shows the database files as they are on disk, as text, and checks how their
// blocks and gaps lie. The files are read as bytes, not through the loader, so broken files are
// shown as they are.
// Usage: zentar-dump [--no-prices] [DATAFILE [INDEXFILE]]
// Without INDEXFILE the index is ZENTAR.IDX in the directory of DATAFILE.
// Exit code: 0 OK, 1 problems found, 2 a file cannot be read.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "db/journal.h"
#include "db/layout.h"
#include "db/securities.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"

namespace zentar {
namespace {

// Only the listing stops here; the count printed above it covers all problems.
constexpr std::size_t kMaxListedProblems = 200;

// A stretch of the data file; End() is the first byte after it, so regions that merely touch do
// not overlap.
struct Region {
  int64_t pos = 0, len = 0;
  std::string name;
  int64_t End() const { return pos + len; }
};

// The state the steps share: Run fills the names and bytes, DumpDataHeader the end of data and the
// gaps, DumpIndex the blocks, and CheckLayout compares them. The collected problems decide the
// exit code.
struct Dump {
  std::string data_name, index_name;
  std::vector<uint8_t> data, index;
  bool prices = true;
  int64_t end_of_data = 0;
  int gap_count = 0;
  std::vector<Region> gaps, blocks;
  std::vector<std::string> problems;

  int64_t DataSize() const { return static_cast<int64_t>(data.size()); }
  void Problem(std::string text) { problems.push_back(std::move(text)); }
};

const uint8_t kNothing = 0;

// 0, or the errno value.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno;
  uint8_t buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  // A read error with errno at 0 becomes EIO, as 0 would tell the caller that all went well.
  int e = std::ferror(f) ? (errno ? errno : EIO) : 0;
  std::fclose(f);
  return e;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Texts beyond 511 characters are cut off, not written past the buffer.
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// A text of the files (code page 437) in quotes, for the terminal; control bytes as \xNN.
std::string Quoted(std::string_view cp437) {
  std::string escaped;
  for (char c : cp437) {
    auto b = static_cast<unsigned char>(c);
    // Works on the raw bytes before the conversion. Quote and backslash are escaped too (\x22,
    // \x5C), so the closing quote and the escapes stay unambiguous.
    if (b < 0x20 || b == 0x7F || b == '"' || b == '\\')
      escaped += Format("\\x%02X", b);
    else
      escaped += c;
  }
  return "\"" + Cp437ToUtf8(escaped) + "\"";
}

std::string DateText(PackedDate p) {
  // The stored year counts from 1900. Invalid dates are printed as they unpack; DumpSecurity
  // checks those of the price entries.
  CalendarDate c = UnpackDate(p);
  return Format("%02d.%02d.%04d", c.day, c.month, c.year + 1900);
}

std::string RangeText(int64_t pos, int64_t len) {
  return Format("%" PRId64 "..%" PRId64, pos, pos + len);
}

// A stored price in display units: integer / factor, a bond's in percent.
std::string PriceText(uint16_t raw, uint16_t factor, bool bond) {
  // Guards the division; a damaged block can hold a factor of 0.
  if (factor == 0) return "?";
  int decimals = 0;
  unsigned f = factor;
  // Counts the zeros of a power of ten: factor 100 gives two decimals, so 12345 shows as 123.45. A
  // factor such as 32 gets four decimals. A bond needs two fewer, being shown in percent: 1025 at
  // factor 1000 is 102.5.
  while (f >= 10 && f % 10 == 0) {
    f /= 10;
    ++decimals;
  }
  if (f != 1) decimals = 4;
  if (bond) decimals = std::max(0, decimals - 2);
  return Format("%.*f", decimals, raw * (bond ? 100.0 : 1.0) / factor);
}

std::string RawAndPrice(uint16_t raw, uint16_t factor, bool bond) {
  return Format("%u (%s)", static_cast<unsigned>(raw), PriceText(raw, factor, bond).c_str());
}

// The bytes of a block that lie in the data file.
ByteReader BlockReader(const Dump& d, int64_t pos, int64_t len) {
  // A block wholly outside the file gives an empty reader, one that is cut off gives the part that
  // exists: 100 bytes starting 40 before the end give 40. ContentOverrun tells the cases apart by
  // comparing size with len.
  if (pos < 0 || len <= 0 || pos >= d.DataSize()) return ByteReader{&kNothing, 0};
  int64_t avail = std::min(len, d.DataSize() - pos);
  return ByteReader{d.data.data() + pos, static_cast<std::size_t>(avail)};
}

// A content that does not fit: a problem when the block lies in the file (one that does not
// is reported by the checks).
void ContentOverrun(Dump& d, const ByteReader& rd, int64_t len, const std::string& name) {
  std::printf("  ... the content runs past the end of the block\n");
  if (static_cast<int64_t>(rd.size) == len)
    d.Problem(name + ": the content runs past the end of its block");
}

// The journal beside the data file: records of appended closes that the data file may lack
// until the program's next start replays them (not a problem of the files).
void DumpJournal(const Dump& d) {
  const std::string path = JournalPathOf(d.data_name);
  std::vector<uint8_t> bytes;
  // A missing, unreadable or empty journal is passed over in silence.
  if (ReadWholeFile(path, bytes) != 0 || bytes.empty()) return;
  JournalSummary s = SummariseJournal(bytes);
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  std::printf("%s: %d record%s of %d appends, which the next start of the program replays",
              name.c_str(), s.records, s.records == 1 ? "" : "s", s.appends);
  if (s.rest) std::printf("; %zu bytes after them are no whole record", s.rest);
  std::printf("\n");
}

void DumpDataHeader(Dump& d) {
  std::printf("Data file %s: %zu bytes\n", d.data_name.c_str(), d.data.size());
  DumpJournal(d);
  if (d.data.size() < static_cast<std::size_t>(kDataHeaderSize)) {
    d.Problem(Format("data file shorter than its header (%zu bytes)", d.data.size()));
    // Too short to hold a header, the file counts as having no data and no gaps, and the later
    // checks can still run.
    d.end_of_data = kDataHeaderSize;
    return;
  }
  const uint8_t* h = d.data.data();
  // The end of data lies at offset 4, the gap count at offset 8, and the gap table begins where
  // the data ends.
  d.end_of_data = GetI32(h + 4);
  d.gap_count = GetU16(h + 8);
  std::printf("  header words %u %u, end of data %" PRId64 ", %d gaps\n", GetU16(h), GetU16(h + 2),
              d.end_of_data, d.gap_count);
  if (d.end_of_data < kDataHeaderSize)
    d.Problem(Format("end of data %" PRId64 " lies inside the header", d.end_of_data));
  // In 64 bits, so the values of a damaged header cannot overflow the sum.
  int64_t table_end = d.end_of_data + static_cast<int64_t>(d.gap_count) * kGapEntrySize;
  if (d.gap_count > 0 && (d.end_of_data < 0 || table_end > d.DataSize()))
    d.Problem(Format("gap table %s lies outside the data file (%zu bytes)",
                     RangeText(d.end_of_data, table_end - d.end_of_data).c_str(), d.data.size()));
  if (d.gap_count > kMaxGaps) d.Problem(Format("%d gaps (at most %d)", d.gap_count, kMaxGaps));
  for (int k = 0; k < d.gap_count; ++k) {
    int64_t at = d.end_of_data + static_cast<int64_t>(k) * kGapEntrySize;
    // Stops at the first entry not wholly in the file; the table check above has already recorded
    // that.
    if (at < 0 || at + kGapEntrySize > d.DataSize()) break;
    Region g{GetI32(d.data.data() + at), GetI32(d.data.data() + at + 4), Format("gap %d", k + 1)};
    std::printf("  gap %d: position %" PRId64 ", length %" PRId64 "\n", k + 1, g.pos, g.len);
    if (g.len <= 0) d.Problem(Format("gap %d has length %" PRId64, k + 1, g.len));
    if (!d.gaps.empty() && g.pos < d.gaps.back().pos)
      d.Problem(Format("gaps %d and %d are not in order of position", k, k + 1));
    d.gaps.push_back(g);
  }
}

// Reads the fields between the adjustments and the counts of prices, so each branch must consume
// exactly what its type and version store. A share record whose currency bit is set turns type
// into a currency for the caller. An overrun is left for the caller's next check to report.
void DumpTypeData(ByteReader& rd, int version, SecurityType& type) {
  switch (type) {
    case kTypeOption: {
      uint16_t base = rd.U16();
      float strike = rd.F32();
      uint16_t currency = rd.U16();
      float numerator = rd.F32(), denominator = rd.F32();
      PackedDate expiry = rd.U16();
      if (rd.overrun) return;
      // The sign of the strike marks a put; signbit also sees it on a zero strike.
      std::printf("  option: %s, base %u, strike %g, currency %u, ratio %g:%g, expiry %s\n",
                  std::signbit(strike) ? "put" : "call", base, std::fabs(strike), currency,
                  numerator, denominator, DateText(expiry).c_str());
      break;
    }
    case kTypeBond: {
      float coupon = rd.F32();
      PackedDate coupon_date = rd.U16();
      uint8_t per_year = rd.U8();
      uint16_t currency = rd.U16();
      PackedDate maturity = rd.U16();
      if (rd.overrun) return;
      std::printf("  bond: coupon %g%% on %s, %u a year, currency %u, maturity %s\n", coupon,
                  DateText(coupon_date).c_str(), per_year, currency, DateText(maturity).c_str());
      break;
    }
    default:
      // Shares of versions 0 and 1 have nothing read here, version 2 one word, later versions
      // three.
      if (version == 2) {
        uint16_t currency = rd.U16();
        if (!rd.overrun) std::printf("  share data: currency %u\n", currency);
      } else if (version >= 3) {
        uint16_t currency = rd.U16(), correlation = rd.U16(), reserved = rd.U16();
        if (rd.overrun) return;
        // The top bit marks a currency and the other 15 bits are the correlation: 0x8005 is a
        // currency with 5.
        if (correlation & 0x8000) type = kTypeCurrency;
        std::printf("  share data: currency %u, correlation %u, reserved %u%s\n", currency,
                    correlation & 0x7FFF, reserved, (correlation & 0x8000) ? ", currency bit" : "");
      }
      break;
  }
}

void DumpSecurity(Dump& d, int i, int64_t pos, int64_t len) {
  std::printf("Security %d: position %" PRId64 ", length %" PRId64 "\n", i, pos, len);
  std::string name = Format("security %d", i);
  ByteReader rd = BlockReader(d, pos, len);
  if (len == 0) d.Problem(name + ": empty block");
  // Nothing of the block lies in the file; CheckLayout reports that for blocks with a length.
  if (rd.size == 0) return;
  uint8_t h0 = rd.U8(), wpkn = rd.U8(), count = rd.U8(), h3 = rd.U8();
  uint16_t factor = rd.U16();
  float eps = rd.F32();
  uint16_t number = rd.U16(), adjustments = rd.U16();
  if (rd.overrun) return ContentOverrun(d, rd, len, name);
  int version = h0 & 0x3F;
  // The eight bits of the sector are split over two bytes: h0 0x42 and h3 0x03 give version 2 and
  // sector 1 * 64 + 3 = 67.
  int sector = ((h0 >> 6) & 3) << 6 | (h3 & 0x3F);
  // The option bit wins when both are set. A currency looks like a share until DumpTypeData has
  // run.
  SecurityType type = (h3 & 0x80) ? kTypeOption : (h3 & 0x40) ? kTypeBond : kTypeShare;
  std::printf("  version %d, number %u, factor %u, sector %d, eps/unit %g%s%s\n", version, number,
              factor, sector, eps, (h3 & 0x40) ? ", bond bit" : "",
              (h3 & 0x80) ? ", option bit" : "");
  // The layout of a later version is unknown here, so reading on could show wrong values.
  if (version > kBlockVersion) {
    d.Problem(Format("%s: version %d", name.c_str(), version));
    return;
  }
  std::printf("  %u identifiers, WPKN at %u:", count, wpkn);
  std::string first;
  for (int k = 0; k < count; ++k) {
    std::string text = rd.Str();
    if (rd.overrun) break;
    if (k == 0) first = text;
    std::printf(" %s", Quoted(text).c_str());
  }
  std::printf("\n");
  if (rd.overrun) return ContentOverrun(d, rd, len, name);
  // From here on problems name the security by its first identifier as well.
  if (!first.empty()) name += " " + Quoted(first);
  std::printf("  %u adjustments\n", adjustments);
  for (int k = 0; k < adjustments; ++k) {
    PackedDate date = rd.U16();
    uint8_t amount[6] = {};
    rd.Raw(amount, sizeof amount);
    uint8_t flags = rd.U8();
    if (rd.overrun) break;
    int kind = flags & 7;
    const char* kind_text = kind == kAdjustDividend       ? "exD"
                            : kind == kAdjustSubscription ? "exB"
                                                          : "?";
    // The same six bytes hold either a Real48 amount or, in the foreign form, a 32-bit float and a
    // rate in ten-thousandths: 14500 is 1.4500.
    if (flags & kAdjustForeignForm)
      std::printf("    %s  %s  %g at rate %.4f (flags %02X)\n", DateText(date).c_str(), kind_text,
                  GetF32(amount), GetU16(amount + 4) / 10000.0, flags);
    else
      std::printf("    %s  %s  %g (flags %02X)\n", DateText(date).c_str(), kind_text,
                  Real48ToDouble(amount), flags);
  }
  if (rd.overrun) return ContentOverrun(d, rd, len, name);
  DumpTypeData(rd, version, type);
  uint16_t closes = rd.U16();
  // Only blocks of version kBlockVersion have this count. Reading it from an older one would
  // swallow the date of the first close.
  uint16_t extended = version == kBlockVersion ? rd.U16() : 0;
  if (rd.overrun) return ContentOverrun(d, rd, len, name);
  std::string type_name = Cp437ToUtf8(SecurityTypeName(type));
  std::printf("  type %s, %u closes, %u extended entries from offset %zu\n", type_name.c_str(),
              closes, extended, rd.pos);
  bool bond = type == kTypeBond;
  // Tests both tables at once before the loops, which then read without overrun checks of their
  // own. A damaged count can claim up to 65535 entries of each kind.
  if (rd.pos + kCloseEntrySize * std::size_t{closes} + kExtendedEntrySize * std::size_t{extended} >
      rd.size)
    return ContentOverrun(d, rd, len, name);
  // every date a real one, each series in strictly ascending order
  auto check_date = [&](PackedDate date, PackedDate& previous, const char* series, int k) {
    CalendarDate c = UnpackDate(date);
    // A date counts as valid when turning it into a day number and back returns the same value.
    if (date == 0 || PackedDateFromDayNumber(DayNumberFromPackedDate(date)) != date)
      d.Problem(Format("%s: %s entry %d has no valid date (%04X, %d.%d.%d)", name.c_str(), series,
                       k + 1, date, c.day, c.month, c.year));
    else if (k > 0 && date <= previous)
      d.Problem(Format("%s: %s entry %d (%s) is not after the one before it", name.c_str(), series,
                       k + 1, DateText(date).c_str()));
    // Set even after an invalid date, so the next entry is compared with that value.
    previous = date;
  };
  PackedDate previous = 0;
  for (int k = 0; k < closes; ++k) {
    PackedDate date = rd.U16();
    uint16_t close = rd.U16();
    // The dates are checked with --no-prices as well; only the printed lines are left out.
    check_date(date, previous, "close", k);
    if (d.prices)
      std::printf("    %s  %5u  %s\n", DateText(date).c_str(), close,
                  PriceText(close, factor, bond).c_str());
  }
  previous = 0;
  for (int k = 0; k < extended; ++k) {
    PackedDate date = rd.U16();
    uint16_t open = rd.U16(), high = rd.U16(), low = rd.U16();
    uint32_t volume = rd.U32();
    check_date(date, previous, "extended", k);
    if (d.prices)
      std::printf("    %s  open %s  high %s  low %s  volume %" PRId32 "\n", DateText(date).c_str(),
                  RawAndPrice(open, factor, bond).c_str(), RawAndPrice(high, factor, bond).c_str(),
                  RawAndPrice(low, factor, bond).c_str(), static_cast<int32_t>(volume));
  }
}

void DumpDepot(Dump& d, int j, int64_t pos, int64_t len) {
  std::printf("Depot %d: position %" PRId64 ", length %" PRId64 "\n", j, pos, len);
  std::string name = Format("depot %d", j);
  ByteReader rd = BlockReader(d, pos, len);
  if (len == 0) d.Problem(name + ": empty block");
  if (rd.size == 0) return;
  uint8_t version = rd.U8();
  if (version > 2) {
    std::printf("  version %u\n", version);
    d.Problem(Format("%s: version %u", name.c_str(), version));
    return;
  }
  std::printf("  version %u, texts", version);
  for (int k = 0; k < 3; ++k) {
    std::string text = rd.Str();
    if (rd.overrun) break;
    std::printf(" %s", Quoted(text).c_str());
  }
  std::printf("\n");
  uint8_t fixed[kDepotFixedSize] = {};
  // Blocks before version 2 lack the leading account count. Reading them in two bytes further on
  // leaves the count at 0 and keeps the rest at the same offsets.
  if (version == 2)
    rd.Raw(fixed, kDepotFixedSize);
  else
    rd.Raw(fixed + 2, kDepotFixedSize - 2);
  uint16_t holdings = rd.U16();
  if (rd.overrun) return ContentOverrun(d, rd, len, name);
  uint16_t accounts = GetU16(fixed);
  std::printf("  %u holdings from offset %zu, %u account records\n", holdings, rd.pos, accounts);
  for (int h = 0; h < holdings; ++h) {
    uint8_t head[kHoldingHeadSize];
    rd.Raw(head, kHoldingHeadSize);
    if (rd.overrun) return ContentOverrun(d, rd, len, name);
    // the quantity, the security's number, the count of trades
    uint16_t trades = GetU16(head + 6);
    std::printf("    holding %d: security %u, quantity %d, %u trades\n", h + 1, GetU16(head + 4),
                GetI32(head), trades);
    // Trades are only counted, so their bytes are skipped; pos is moved by hand, and Need has to
    // confirm first that they are there.
    if (!rd.Need(kTradeSize * std::size_t{trades})) return ContentOverrun(d, rd, len, name);
    rd.pos += kTradeSize * std::size_t{trades};
  }
  // The account records follow after all holdings, with their count taken from the fixed part.
  if (!rd.Need(kAccountSize * std::size_t{accounts})) return ContentOverrun(d, rd, len, name);
  rd.pos += kAccountSize * std::size_t{accounts};
  std::printf("  content %zu of %" PRId64 " bytes\n", rd.pos, len);
}

void DumpSectors(Dump& d, int count, int64_t pos, int64_t len) {
  std::printf("Sector block: position %" PRId64 ", length %" PRId64 ", %d sectors\n", pos, len,
              count);
  ByteReader rd = BlockReader(d, pos, len);
  // The count comes from the index file, not from the block, so a count too high for the block
  // ends in an overrun.
  for (int k = 0; k < count; ++k) {
    std::string text = rd.Str();
    if (rd.overrun) return ContentOverrun(d, rd, len, "sector block");
    std::printf("  %3d %s\n", k + 1, Quoted(text).c_str());
  }
}

void DumpGroups(Dump& d, int64_t pos, int64_t len) {
  std::printf("Group block: position %" PRId64 ", length %" PRId64 "\n", pos, len);
  ByteReader rd = BlockReader(d, pos, len);
  if (rd.size == 0) return;
  uint16_t count = rd.U16();
  std::printf("  %u groups\n", count);
  for (int k = 0; k < count; ++k) {
    std::string text = rd.Str();
    // The sign tells whether colours are stored: -3 means three numbers followed by three colour
    // bytes, 3 means numbers alone, with colours 1, 2 and 3 filled in.
    auto m = static_cast<int16_t>(rd.U16());
    // Taken as int first, so -32768 becomes 32768 without overflow.
    int members = std::abs(static_cast<int>(m));
    if (rd.overrun) return ContentOverrun(d, rd, len, "group block");
    std::vector<uint16_t> numbers;
    for (int x = 0; x < members && !rd.overrun; ++x) numbers.push_back(rd.U16());
    std::vector<int> colours;
    for (int x = 0; x < members && !rd.overrun; ++x) colours.push_back(m < 0 ? rd.U8() : x + 1);
    if (rd.overrun) return ContentOverrun(d, rd, len, "group block");
    std::printf("  %3d %s, %d members%s", k + 1, Quoted(text).c_str(), members,
                m > 0 ? " (no colours stored)" : "");
    for (int x = 0; x < members; ++x)
      std::printf(" %u/%d", numbers[static_cast<std::size_t>(x)],
                  colours[static_cast<std::size_t>(x)]);
    std::printf("\n");
  }
}

// Walks the index, whose three counts are followed by one pointer for each security, then each
// depot, the sector block and, optionally, the group block. With 3 securities and 2 depots,
// entries 3 and 4 (from 0) are the depots, 5 the sectors and 6 the groups. The regions found are
// kept for CheckLayout.
void DumpIndex(Dump& d) {
  std::printf("Index file %s: %zu bytes\n", d.index_name.c_str(), d.index.size());
  if (d.index.size() < static_cast<std::size_t>(kIndexHeadSize)) {
    d.Problem(Format("index file shorter than its counts (%zu bytes)", d.index.size()));
    return;
  }
  int n = GetU16(d.index.data()), depots = GetU16(d.index.data() + 2),
      sectors = GetU16(d.index.data() + 4);
  std::printf("  %d securities, %d depots, %d sectors\n", n, depots, sectors);
  if (n > kMaxSecurities) d.Problem(Format("%d securities (at most %d)", n, kMaxSecurities));
  if (depots > kMaxDepots) d.Problem(Format("%d depots (at most %d)", depots, kMaxDepots));
  if (sectors > kMaxSectors) d.Problem(Format("%d sectors (at most %d)", sectors, kMaxSectors));
  int64_t size = static_cast<int64_t>(d.index.size());
  // The + 1 is the sector pointer; a missing group pointer is allowed.
  int64_t needed = kIndexHeadSize + static_cast<int64_t>(kPointerSize) * (n + depots + 1);
  if (size < needed)
    d.Problem(
        Format("index file too short: %" PRId64 " bytes, its counts need %" PRId64, size, needed));
  // False when entry k is not wholly in the file, with r left alone. Positions are stored in 32
  // bits, lengths in 16.
  auto pointer = [&](int k, Region& r) {
    int64_t at = kIndexHeadSize + static_cast<int64_t>(kPointerSize) * k;
    if (at + kPointerSize > size) return false;
    r.pos = GetI32(d.index.data() + at);
    r.len = GetU16(d.index.data() + at + 4);
    return true;
  };
  for (int i = 1; i <= n; ++i) {
    Region r;
    if (!pointer(i - 1, r)) break;
    DumpSecurity(d, i, r.pos, r.len);
    r.name = Format("security %d", i);
    // Kept even when its content is broken, so its place is still checked.
    d.blocks.push_back(r);
  }
  for (int j = 1; j <= depots; ++j) {
    Region r;
    if (!pointer(n + j - 1, r)) break;
    DumpDepot(d, j, r.pos, r.len);
    r.name = Format("depot %d", j);
    d.blocks.push_back(r);
  }
  Region sector_block{0, 0, "sector block"};
  if (pointer(n + depots, sector_block)) {
    DumpSectors(d, sectors, sector_block.pos, sector_block.len);
    d.blocks.push_back(sector_block);
  }
  Region group_block{0, 0, "group block"};
  if (!pointer(n + depots + 1, group_block)) {
    std::printf("Group block: none (no pointer in the index)\n");
  } else if (group_block.len == 0) {
    std::printf("Group block: none (length 0)\n");
  } else {
    DumpGroups(d, group_block.pos, group_block.len);
    d.blocks.push_back(group_block);
  }
}

// Names a block with the first identifier of its security, when it has one.
std::string NameOf(const Dump& d, const Region& r) {
  std::string text = r.name + " " + RangeText(r.pos, r.len);
  if (r.name.rfind("security ", 0) != 0) return text;
  ByteReader rd = BlockReader(d, r.pos, r.len);
  // Byte 2 of the head is the identifier count. The block may be damaged, so each doubt falls back
  // to the plain name.
  if (rd.size <= static_cast<std::size_t>(kSecurityHeadSize) || rd.data[2] == 0) return text;
  rd.pos = kSecurityHeadSize;
  std::string first = rd.Str();
  if (rd.overrun || first.empty()) return text;
  return r.name + " " + Quoted(first) + " " + RangeText(r.pos, r.len);
}

void CheckLayout(Dump& d) {
  for (const Region& b : d.blocks) {
    // Empty blocks occupy nothing; DumpSecurity and DumpDepot have already reported theirs.
    if (b.len == 0) continue;
    if (b.pos < kDataHeaderSize || b.End() > d.DataSize())
      d.Problem(
          Format("%s lies outside the data file (%zu bytes)", NameOf(d, b).c_str(), d.data.size()));
    // Separate from the file size, because the gap table lies behind the end of data and no block
    // may reach into it.
    if (b.End() > d.end_of_data)
      d.Problem(
          Format("%s ends after the end of data %" PRId64, NameOf(d, b).c_str(), d.end_of_data));
  }
  for (const Region& g : d.gaps) {
    if (g.len <= 0) continue;
    if (g.pos < kDataHeaderSize || g.End() > d.DataSize())
      d.Problem(Format("%s %s lies outside the data file (%zu bytes)", g.name.c_str(),
                       RangeText(g.pos, g.len).c_str(), d.data.size()));
    if (g.End() > d.end_of_data)
      d.Problem(Format("%s %s ends after the end of data %" PRId64, g.name.c_str(),
                       RangeText(g.pos, g.len).c_str(), d.end_of_data));
  }
  // Overlaps: in order of position, each region against the one reaching furthest before it.
  std::vector<Region> all;
  for (const Region& g : d.gaps)
    if (g.len > 0) all.push_back(g);
  for (const Region& b : d.blocks)
    if (b.len > 0) all.push_back(b);
  // Stable, so that at equal positions gaps stay before blocks and the report keeps a fixed order.
  std::stable_sort(all.begin(), all.end(),
                   [](const Region& a, const Region& b) { return a.pos < b.pos; });
  const Region* furthest = nullptr;
  for (const Region& r : all) {
    if (furthest && r.pos < furthest->End())
      d.Problem("overlap: " + NameOf(d, *furthest) + " and " + NameOf(d, r));
    // Comparing neighbours alone would miss some: with 100..200, 110..120 and 150..160 the third
    // overlaps the first, not the second. The pointer stays valid because the vector is not
    // changed any more.
    if (!furthest || r.End() > furthest->End()) furthest = &r;
  }
}

int Run(int argc, char** argv) {
  Dump d;
  std::vector<std::string> names;
  for (int k = 1; k < argc; ++k) {
    std::string_view a = argv[k];
    // A lone - is taken as a file name. A third name or an unknown option prints the usage and
    // returns 2, while a request for help returns 0.
    if (a == "--no-prices") {
      d.prices = false;
    } else if (a == "-h" || a == "--help" || (a.size() > 1 && a[0] == '-') || names.size() == 2) {
      std::fprintf(stderr,
                   "usage: zentar-dump [--no-prices] [DATAFILE [INDEXFILE]]\n"
                   "  shows ZENTAR.DAT and ZENTAR.IDX (or the files named) and checks them;\n"
                   "  without INDEXFILE the index is ZENTAR.IDX next to DATAFILE\n");
      return a == "-h" || a == "--help" ? 0 : 2;
    } else {
      names.emplace_back(a);
    }
  }
  d.data_name = names.size() > 0 ? names[0] : "ZENTAR.DAT";
  if (names.size() > 1) {
    d.index_name = names[1];
  } else {
    // the index that belongs to the data file lies next to it, in whatever case
    std::size_t slash = d.data_name.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "" : d.data_name.substr(0, slash + 1);
    d.index_name = ResolveDosPath(dir + "ZENTAR.IDX");
  }
  // Both files are read before anything is printed, so a failure leaves standard output empty.
  for (auto [name, bytes] :
       {std::pair{&d.data_name, &d.data}, std::pair{&d.index_name, &d.index}}) {
    std::string path = ResolveDosPath(*name);
    // When the lookup yields nothing, the name as given is tried, so fopen supplies the reason.
    if (int e = ReadWholeFile(path.empty() ? *name : path, *bytes)) {
      std::fprintf(stderr, "zentar-dump: %s: %s\n", name->c_str(), std::strerror(e));
      return 2;
    }
  }
  // Static because stdout still uses it after Run has returned; main flushes later. setvbuf has to
  // come before the first output.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

  // The header goes first: CheckLayout needs its end of data and gaps, and then the blocks from
  // the index.
  DumpDataHeader(d);
  DumpIndex(d);
  CheckLayout(d);
  std::printf("\n");
  if (d.problems.empty()) {
    std::printf("OK\n");
    return 0;
  }
  std::printf("%zu problem%s:\n", d.problems.size(), d.problems.size() == 1 ? "" : "s");
  for (std::size_t k = 0; k < d.problems.size() && k < kMaxListedProblems; ++k)
    std::printf("  %s\n", d.problems[k].c_str());
  if (d.problems.size() > kMaxListedProblems)
    std::printf("  ... and %zu more\n", d.problems.size() - kMaxListedProblems);
  return 1;
}

}  // namespace
}  // namespace zentar

int main(int argc, char** argv) {
  int code = zentar::Run(argc, argv);
  std::fflush(stdout);
  return code;
}
