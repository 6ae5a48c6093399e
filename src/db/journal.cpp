#include "db/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/cp437.h"

namespace zentar {

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'J', 'N', 'L'};
constexpr std::size_t kRecordHead = 16, kRecordTail = 8, kEntryHead = 8;
// A journal larger than this is not one that this program wrote (kJournalLimit and one
// record of at most every security's longest append past it).
constexpr int64_t kLargestJournal = int64_t{64} << 20;

uint64_t Checksum(const uint8_t* p, std::size_t n) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 0x100000001B3ull;
  return h;
}

uint32_t U32At(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16At(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint64_t U64At(const uint8_t* p) {
  return U32At(p) | static_cast<uint64_t>(U32At(p + 4)) << 32;
}

// The bytes of an append's closes, and where they go in the data file.
std::size_t ClosesSize(const AppendedCloses& a) {
  return kCloseEntrySize * std::size_t(a.new_count - a.old_count);
}
int64_t ClosesAt(const AppendedCloses& a) {
  return a.count_at + 4 + kCloseEntrySize * int64_t{a.old_count};
}

int WriteCloses(DbFile& data, const AppendedCloses& a) {
  return ClosesSize(a) ? WriteAt(data, ClosesAt(a), a.closes, ClosesSize(a)) : 0;
}
int WriteCount(DbFile& data, const AppendedCloses& a) {
  uint8_t count[2] = {static_cast<uint8_t>(a.new_count), static_cast<uint8_t>(a.new_count >> 8)};
  return WriteAt(data, a.count_at, count, 2);
}

// The record of the appends, checksum and all.
std::vector<uint8_t> RecordBytes(int64_t data_size, const std::vector<AppendedCloses>& appends) {
  std::size_t body = 0;
  for (const AppendedCloses& a : appends) body += kEntryHead + ClosesSize(a);
  ByteWriter w;
  w.bytes.reserve(kRecordHead + body + kRecordTail);
  w.Raw(kMagic, sizeof kMagic);
  w.U32(static_cast<uint32_t>(data_size));
  w.U32(static_cast<uint32_t>(appends.size()));
  w.U32(static_cast<uint32_t>(body));
  for (const AppendedCloses& a : appends) {
    w.U32(static_cast<uint32_t>(a.count_at));
    w.U16(a.old_count);
    w.U16(a.new_count);
    w.Raw(a.closes, ClosesSize(a));
  }
  uint64_t sum = Checksum(w.bytes.data(), w.bytes.size());
  w.U32(static_cast<uint32_t>(sum));
  w.U32(static_cast<uint32_t>(sum >> 32));
  return w.bytes;
}

// Closes, then the count: the data-file writes of one append.
int WriteAppend(DbFile& data, const AppendedCloses& a) {
  if (int e = WriteCloses(data, a)) return e;
  return WriteCount(data, a);
}

int OpenJournal(Database& db) {
  DbFiles& f = db.files;
  if (f.journal.IsOpen()) return 0;
  const std::string path = JournalPath(db);
  int e = OpenDbFile(f.journal, path, true, false);
  if (e == ENOENT) {
    // a new journal's name is committed before a record in it counts on it
    e = OpenDbFile(f.journal, path, true, true);
    if (!e) SyncDirectory(DirectoryOf(path));
  }
  if (e) return e;
  f.journal_end = DbFileSize(f.journal);
  return 0;
}

// One record of a journal, found whole: its entries over the data file's state.
struct Record {
  int64_t data_size = 0;
  std::vector<AppendedCloses> appends;
};

// The whole records of the bytes in order; parsing stops at the first that is cut short or
// does not check.
std::vector<Record> ParseRecords(const std::vector<uint8_t>& bytes) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (bytes.size() - at >= kRecordHead + kRecordTail) {
    const uint8_t* p = bytes.data() + at;
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0) break;
    std::size_t count = U32At(p + 8), body = U32At(p + 12);
    if (body > bytes.size() - at - kRecordHead - kRecordTail) break;
    std::size_t end = kRecordHead + body;
    if (Checksum(p, end) != U64At(p + end)) break;
    Record r;
    r.data_size = U32At(p + 4);
    std::size_t e = kRecordHead;
    bool sound = true;
    for (std::size_t k = 0; k < count && sound; ++k) {
      if (end - e < kEntryHead) {
        sound = false;
        break;
      }
      AppendedCloses a;
      a.count_at = U32At(p + e);
      a.old_count = U16At(p + e + 4);
      a.new_count = U16At(p + e + 6);
      if (a.new_count < a.old_count) {
        sound = false;
        break;
      }
      std::size_t closes = ClosesSize(a);
      if (end - e - kEntryHead < closes) sound = false;
      a.closes = p + e + kEntryHead;
      e += kEntryHead + closes;
      r.appends.push_back(a);
    }
    if (!sound || e != end) break;
    records.push_back(std::move(r));
    at += end + kRecordTail;
  }
  return records;
}

// Whether the records fit the data file as it is now: its size, and each count one of those
// the records give it in turn (a stop may come after any of their writes). Records of one
// journal follow each other without other changes: each count goes on from where the record
// before left it.
bool Fit(const DbFile& data, const std::vector<Record>& records) {
  std::map<int64_t, std::vector<uint16_t>> counts;  // by position: before the first, after each
  const int64_t size = DbFileSize(data);
  for (const Record& r : records) {
    if (r.data_size != size) return false;
    for (const AppendedCloses& a : r.appends) {
      std::vector<uint16_t>& chain = counts[a.count_at];
      if (chain.empty()) chain.push_back(a.old_count);
      if (chain.back() != a.old_count) return false;
      chain.push_back(a.new_count);
    }
  }
  for (const auto& [at, chain] : counts) {
    uint8_t c[2];
    if (ReadAt(data, at, c, 2) != 0) return false;
    if (std::find(chain.begin(), chain.end(), U16At(c)) == chain.end()) return false;
  }
  return true;
}

// The replay's writes: only bytes that the data file does not hold yet (after a run that was
// not cut short it holds all of them, and its pages need not be written again). A count
// that a later record of the journal raised further stays (Fit has checked it is one of
// theirs); the closes are compared all the same, as a power cut may have kept the page of a
// count and lost the page of its closes.
int ReplayAppend(DbFile& data, const AppendedCloses& a) {
  const std::size_t n = ClosesSize(a);
  std::vector<uint8_t> now(n);
  if (n && (ReadAt(data, ClosesAt(a), now.data(), n) != 0 || std::memcmp(now.data(), a.closes, n)))
    if (int e = WriteCloses(data, a)) return e;
  uint8_t c[2];
  if (ReadAt(data, a.count_at, c, 2) == 0 && U16At(c) >= a.new_count) return 0;
  return WriteCount(data, a);
}

void LayOver(DbFile& data, const AppendedCloses& a) {
  if (ClosesSize(a))
    data.overlay[ClosesAt(a)] = std::string(reinterpret_cast<const char*>(a.closes), ClosesSize(a));
  char count[2] = {static_cast<char>(a.new_count & 0xFF), static_cast<char>(a.new_count >> 8)};
  data.overlay[a.count_at] = std::string(count, 2);
}

// Commits the data file, then empties the journal (when records were written into it).
int EmptyJournal(DbFiles& f) {
  if (!f.journal_applied) return 0;
  if (int e = SyncDbFile(f.data)) return e;
  if (int e = TruncateDbFile(f.journal, 0)) return e;
  if (int e = SyncDbFile(f.journal)) return e;
  f.journal_end = 0;
  f.journal_applied = false;
  return 0;
}

// The held records into the journal, committed; then what they hold into the data file (not
// committed), and their bytes no longer read over the file's. The caller has taken the hooks
// off the files.
int WriteHeld(DbFiles& f) {
  if (f.journal_held.empty()) return 0;
  const auto size = static_cast<int64_t>(f.journal_held.size());
  if (f.journal_end + size > kJournalLimit)
    if (int e = EmptyJournal(f)) return e;
  if (int e = WriteAt(f.journal, f.journal_end, f.journal_held.data(), f.journal_held.size()))
    return e;
  if (int e = SyncDbFile(f.journal)) return e;
  f.journal_end += size;
  f.journal_applied = true;
  // in the journal now: never written there twice, whatever stops the writes below
  const std::vector<uint8_t> held = std::move(f.journal_held);
  f.journal_held.clear();
  for (const Record& r : ParseRecords(held))
    for (const AppendedCloses& a : r.appends)
      if (int e = WriteAppend(f.data, a)) return e;
  f.data.overlay.clear();
  return 0;
}

// Where no journal can be made (a directory that takes no new file): the appends the way that
// needs none — every block's new closes, committed, then the counts that show them, committed
// (what has waited in the journal before is committed first).
int CommitInPlace(DbFiles& f, const std::vector<AppendedCloses>& appends) {
  if (int e = CheckpointJournal(f)) return e;
  for (const AppendedCloses& a : appends)
    if (int e = WriteCloses(f.data, a)) return e;
  if (int e = SyncDbFile(f.data)) return e;
  for (const AppendedCloses& a : appends)
    if (int e = WriteCount(f.data, a)) return e;
  return SyncDbFile(f.data);
}

void HookCheckpoint(DbFiles& f) {
  auto checkpoint = [&f] { return CheckpointJournal(f); };
  f.data.before_change = checkpoint;
  f.index.before_change = checkpoint;
}

}  // namespace

std::string JournalPath(const Database& db) {
  return JournalPathOf(DbPath(db, db.settings.data_name));
}

std::string JournalPathOf(const std::string& path) {
  std::size_t slash = path.rfind('/'), dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + ".JNL";
}

std::vector<uint8_t> JournalRecordBytes(int64_t data_size,
                                        const std::vector<AppendedCloses>& appends) {
  return RecordBytes(data_size, appends);
}

JournalSummary SummariseJournal(const std::vector<uint8_t>& bytes) {
  JournalSummary summary;
  std::size_t whole = 0;
  for (const Record& r : ParseRecords(bytes)) {
    ++summary.records;
    summary.appends += static_cast<int>(r.appends.size());
    whole += kRecordHead + kRecordTail;
    for (const AppendedCloses& a : r.appends) whole += kEntryHead + ClosesSize(a);
  }
  summary.rest = bytes.size() - whole;
  return summary;
}

int CommitAppends(Database& db, const std::vector<AppendedCloses>& appends, bool hold) {
  DbFiles& f = db.files;
  if (appends.empty()) return hold ? 0 : CommitHeldAppends(f);
  if (OpenJournal(db) != 0 && f.journal_held.empty()) return CommitInPlace(f, appends);
  std::vector<uint8_t> record = RecordBytes(DbFileSize(f.data), appends);
  f.journal_held.insert(f.journal_held.end(), record.begin(), record.end());
  for (const AppendedCloses& a : appends) LayOver(f.data, a);
  // any other change of the files comes after the held records and a checkpoint
  HookCheckpoint(f);
  if (hold && f.journal_held.size() < kHeldLimit) return 0;
  return CommitHeldAppends(f);
}

int CommitHeldAppends(DbFiles& f) {
  f.data.before_change = nullptr;
  f.index.before_change = nullptr;
  int e = WriteHeld(f);
  if (f.journal_applied) HookCheckpoint(f);
  return e;
}

int CheckpointJournal(DbFiles& f) {
  f.data.before_change = nullptr;
  f.index.before_change = nullptr;
  if (int e = WriteHeld(f)) return e;
  return EmptyJournal(f);
}

void RecoverJournal(Database& db) {
  DbFiles& f = db.files;
  CloseDbFile(f.journal);
  f.journal_end = 0;
  f.journal_applied = false;
  f.journal_held.clear();
  DbFile journal;
  if (OpenDbFile(journal, JournalPath(db), false, false) != 0) return;  // none yet
  const int64_t size = DbFileSize(journal);
  std::vector<uint8_t> bytes;  // one larger than any this program writes holds no record
  if (size > 0 && size <= kLargestJournal) {
    bytes.resize(static_cast<std::size_t>(size));
    if (ReadAt(journal, 0, bytes.data(), bytes.size()) != 0) bytes.clear();
  }
  CloseDbFile(journal);
  if (size == 0) return;
  const std::vector<Record> records = ParseRecords(bytes);
  const bool dropped = !Fit(f.data, records);
  for (const Record& r : records) {
    if (dropped) break;
    for (const AppendedCloses& a : r.appends) {
      if (f.read_only)
        LayOver(f.data, a);
      else
        CheckWrite(db, ReplayAppend(f.data, a));
    }
  }
  if (dropped)
    DbReport(db, "Journal " + JournalPath(db) + " passt nicht zur Datenbank - verworfen",
             kHelpLoadError);
  if (f.read_only) return;
  // every record is in the data file: committed there, then the journal is emptied (also of
  // a record cut short, after which no new one could be found). A journal that cannot be
  // opened for writing stays as it is: it is replayed again, and appends go without it.
  if (OpenJournal(db) != 0) return;
  f.journal_applied = true;
  CheckWrite(db, CheckpointJournal(f));
}

}  // namespace zentar
