// The journal of appended closes: a file beside the data file (ZENTAR.JNL for ZENTAR.DAT)
// that makes a commit of appends durable with one sync of a few kilobytes instead of a sync
// of every block the appends touch.
//
// A commit that only appends closes in place (see WriteSecurities) writes one record to the
// journal and commits it; only then does it write the closes and the close counts into the
// data file, without a sync: the kernel writes those pages back at its own pace. The rules
// of database.h go on to hold for the files as a load sees them, because of two more:
//  (5) A record is committed before any byte it describes is written into the data file.
//  (6) The data file is committed before the journal is emptied, and before the data file or
//      the index is changed in any other way (the checkpoint: the first such write makes it).
// A load that may write replays every whole record in order (its writes are idempotent),
// commits the data file and empties the journal; a read-only load reads the records' bytes
// over the file's. The records apply only when the data file has the size they name and
// each count they name holds one of the values the records give it in turn (the count before
// the first, after each); a journal that does not fit the files (a data file copied back
// from elsewhere) is dropped whole, with a report. A record cut short by a stop is never
// applied: its checksum does not match.
//
// Record layout, little-endian: "ZJNL", u32 size of the data file, u32 number of entries,
// u32 bytes of the entries; per entry u32 position of the close count in the data file, u16
// count before, u16 count after, then 4 bytes a close for the closes appended (they lie
// 4 bytes after the count); at the end a u64 FNV-1a checksum of everything before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

namespace zentar {

// The closes appended to one block: the count at count_at goes from old_count to new_count,
// the closes (4 bytes each, as the file holds them) lie from count_at + 4 + 4 * old_count on.
struct AppendedCloses {
  int64_t count_at = 0;
  uint16_t old_count = 0, new_count = 0;
  const uint8_t* closes = nullptr;
};

// Where the journal of this database lies.
std::string JournalPath(const Database& db);
// The journal grows by a record a commit until a checkpoint empties it; a commit that would
// take it past this size checkpoints first.
constexpr int64_t kJournalLimit = int64_t{4} << 20;

// Commits the appends: the record (with the records held before it) written and committed,
// then closes and counts written into the data file (not committed). With hold, the record
// is only held in memory, its bytes read over the data file's, until a commit without hold,
// any other change of the files, or the held records passing kHeldLimit; a stop before that
// loses them like any change not committed (a long reading run holds the commits of its
// memory bound and commits once at its end). 0 or the operating system's error; on an error
// the files hold the state before (or, once the record is committed, a load finds the state
// after). Where the journal cannot be opened or made, the appends are committed in their
// blocks instead (new closes, then their counts, each step synced: rule 1 of database.h).
int CommitAppends(Database& db, const std::vector<AppendedCloses>& appends, bool hold = false);
constexpr std::size_t kHeldLimit = std::size_t{256} << 10;
// Commits the held records (nothing when none). 0 or the operating system's error.
int CommitHeldAppends(DbFiles& files);
// Commits the held records, then the data file, and empties the journal (nothing to do when
// no record waits). 0 or the operating system's error.
int CheckpointJournal(DbFiles& files);
// At the load, once the data file is open: replays the journal (writable) or lays it over the
// data file's bytes (read-only).
void RecoverJournal(Database& db);

// The bytes of one record of these appends, checksum and all, for a data file of that size
// (what CommitAppends writes; tests and tools build journals with it).
std::vector<uint8_t> JournalRecordBytes(int64_t data_size,
                                        const std::vector<AppendedCloses>& appends);

// What a journal's bytes hold: its whole records, their appends, and the bytes after the last
// whole record (a record cut short, or bytes that are none).
struct JournalSummary {
  int records = 0, appends = 0;
  std::size_t rest = 0;
};
JournalSummary SummariseJournal(const std::vector<uint8_t>& bytes);
// The journal beside a data file of this path.
std::string JournalPathOf(const std::string& data_path);

}  // namespace zentar
