// The database files: opening and loading with every consistency check, the allocator of
// blocks with its gap table, the writers of each kind of block and of the index, closing.
//
// Order of writes. A process can die between any two writes and inside one (a write of
// several sectors may land in part: its first sectors, not the rest); a power cut also loses
// what was not committed. The files then load cleanly and hold every change made before:
//  (1) Nothing the index or a count shows is ever overwritten. A changed block is written
//      whole and committed at a new place before the index points to it; the old block is
//      freed only after that. The one exception is an append: new closes go after the last
//      one in the block's padding and are committed before the close count that shows them.
//  (2) A single write that must be atomic lies inside one 512-byte sector: the data header,
//      a close count, a block pointer of the index. A pointer that would straddle two
//      sectors is written by replacing the index instead.
//  (3) The index file is replaced whole (written under a temporary name, committed,
//      renamed) when its counts change, after the blocks it points to are committed.
//  (4) The gap table is committed before the header that counts it, and the header never
//      counts a table that is being written over (it counts no gaps in between).
// Space freed by a change that did not complete stays unused until the database is
// rewritten; it is never handed out twice. A commit of appends alone goes through the
// journal instead (db/journal.h, rules 5 and 6): closes and counts are then written after
// a committed record that holds them, and committed before anything else changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_file.h"
#include "db/layout.h"
#include "db/securities.h"
#include "ui/topics.h"

namespace zentar {

// What the database needs from the rest of the program.
struct DbEnvironment {
  // A message: a message box, or the reading log in a batch run.
  std::function<void(std::string_view text, int help_topic)> report;
  std::function<bool(std::string_view question, int help_topic, bool default_yes)> ask;
  // The "ACHTUNG" window after a load that found overlapping blocks.
  std::function<void(const std::vector<std::string>& lines)> warning;
  bool batch = false;
};

struct DbSettings {
  std::string data_name = "ZENTAR.DAT";
  std::string index_name = "ZENTAR.IDX";
  std::string program_dir;  // names without a path are taken from here ("" = current)
  std::string kordef;       // name of the reference security
  bool brsort = true;       // keep sectors and groups sorted by name
  int mtask = 0;            // 2 and above: no task file
  bool viele = false;
};

struct Gap {
  int64_t pos = 0;
  int64_t len = 0;
};

// Database error codes.
constexpr int kDbOk = 0;
constexpr int kDbDiskFull = 1;
constexpr int kDbTooManyGaps = 2;
constexpr int kDbCreateFailed = 3;
constexpr int kDbInvalid = 4;
constexpr int kDbNotCreated = 6;
constexpr int kDbFileNotFound = 7;
constexpr int kDbPathNotFound = 8;
constexpr int kDbInvalidDrive = 9;
constexpr int kDbPastEnd = 10;  // the file ended before what was to be read
constexpr int kDbTooManyFiles = 11;
constexpr int kDbAccessDenied = 12;
constexpr int kDbIoError = 14;

constexpr const char* kTaskFileName = "ZENTASK.001";
// The new index is written under this name beside the index and renamed over it.
constexpr const char* kIndexTempName = "I$$$$$$$.NEU";
// Said when another copy holds the database's lock.
constexpr const char* kOtherCopyText = "Ein anderes ZENTAR arbeitet bereits mit dieser Datenbank";

// The file engine: the data and index files, the gap table and what was last written of it,
// and the right to write (lock and task file).
struct DbFiles {
  DbFile data, index;
  // The journal of appended closes (db/journal.h), open once a commit used it; its size (where
  // the next record goes); whether records were written into the data file since its last
  // commit; records not in the journal yet (their bytes are read over the data file's).
  DbFile journal;
  int64_t journal_end = 0;
  bool journal_applied = false;
  std::vector<uint8_t> journal_held;
  bool open = false;
  bool read_only = false;
  bool task_file_checked = false;
  bool owns_task_file = false;
  bool other_copy = false;  // another copy holds the lock: read-only for this run
  int64_t end_of_data = kDataHeaderSize;
  std::vector<Gap> gaps;
  int64_t written_end = -1;  // header values written last in this run
  int written_gap_count = -1;
  int64_t written_table_end = -1;
  std::vector<uint8_t> written_table;  // the gap table as last written or read
  int64_t file_size = 0;               // of the data file at load
  int last_error = 0;                  // the operating system's error of the allocator's last write
  // The free space of the disk as the reservations since the last commit of the gaps left it
  // (-1: to be asked): a batch of blocks asks the system once, not once a block.
  int64_t free_space = -1;
};

// The catalogue: what the files hold, in memory — securities with their identifiers, the
// sectors, the groups and the depots, and where each of them has its block.
struct Catalogue {
  std::vector<SecurityRecord> securities;  // table index i is securities[i - 1]
  std::vector<uint16_t> number_map;        // security number -> table index, 0: none
  uint16_t highest_number = 0;
  int reference = 0;  // table index of the reference security, 0: none
  IdentifierTable identifiers;
  std::vector<std::string> sectors;
  BlockPointer sector_block;
  std::vector<Group> groups;
  bool groups_loaded = false;
  bool groups_sorted = false;
  bool has_group_block = false;
  BlockPointer group_block;
  std::vector<DepotRecord> depots;

  int Count() const { return static_cast<int>(securities.size()); }
  SecurityRecord& Record(int i) { return securities[static_cast<std::size_t>(i - 1)]; }
  const SecurityRecord& Record(int i) const { return securities[static_cast<std::size_t>(i - 1)]; }
};

struct Database {
  DbSettings settings;
  DbEnvironment env;
  DbFiles files;
  Catalogue catalogue;

  int working_security = 0;
  bool loading = false;
  bool load_failed = false;
  bool overlap = false;
  bool rewriting = false;  // the whole database is being rewritten
  // A series was found damaged (dates not valid or not ascending) since the load: it stays
  // on disk as it is, and a batch run ends with an error.
  bool damaged_series = false;
  // The identifier pool could not take every name at the load: the records without one stay
  // unwritten (the database is read-only for this run).
  bool names_lost = false;
  // Named after an IO error's number when a write fails (the load's own writes).
  std::string write_context;
  // Debug builds check every invariant after each write of a block or the index (tests).
  bool check_invariants = false;

  int Count() const { return catalogue.Count(); }
  SecurityRecord& Record(int i) { return catalogue.Record(i); }
};

// Messages and questions of database operations, through the environment.
void DbReport(Database& db, std::string_view text, int help_topic = 220);
bool DbAsk(Database& db, std::string_view question, bool default_yes, int help_topic = 176);

std::string DbErrorText(int code, int os_error = 0);
// The database error code of an operating-system error (-1: the file ended first).
int DbCodeOfError(int os_error);
// The data file's 10-byte header.
std::vector<uint8_t> DataHeaderBytes(int64_t end_of_data, int gaps);
// Reports the code's text; with stop, a code other than 0 ends the program (exit code 5).
void ReportDbError(Database& db, int code, bool stop, int os_error = 0);
// True (and the message shown) when the database cannot be changed.
bool RefuseReadOnly(Database& db);

int OpenDataFile(Database& db);
bool LoadDatabase(Database& db, bool stop_on_failure);
void CloseDatabase(Database& db);
// At the end of a run: deletes the task file when this copy made or took it over.
void ReleaseTaskFile(Database& db);

// The allocator works on the files alone: first fit in the gaps, else at the end of data;
// freeing merges with neighbouring gaps. Both write the header and gap table; 0 or a code.
int AllocateBlock(DbFiles& files, int64_t len, int64_t& pos);
int FreeBlock(DbFiles& files, int64_t pos, int64_t len);
// The same on the tables alone, for several blocks at once; CommitGaps then writes the header
// and gap table and commits them.
int ReserveBlock(DbFiles& files, int64_t len, int64_t& pos);
int ReleaseBlock(DbFiles& files, int64_t pos, int64_t len);
int CommitGaps(DbFiles& files);

// Content bytes of a security's block (before rounding).
int64_t SecurityContentSize(const SecurityRecord& r, const Database& db);
std::vector<uint8_t> SecurityBlockBytes(const Database& db, const SecurityRecord& r);
std::vector<uint8_t> SectorBlockBytes(const Database& db);
std::vector<uint8_t> GroupBlockBytes(const Database& db);
std::vector<uint8_t> DepotBlockBytes(const DepotRecord& d);
bool WriteSecurity(Database& db, int i, bool prices_only, bool release);
// Writes several securities with one commit per step instead of several per security: the
// new places of the blocks that move (gap table committed), the new blocks and appended
// closes (committed), the counts of the appends (committed), the index pointers (committed),
// the old blocks freed (gap table committed). At every step the files on disk are a sound
// database. False when one of them could not be written.
// With hold, a write that only appends may keep its commit in memory for a later one
// (CommitAppends' hold); the run that asks for it commits at its end.
bool WriteSecurities(Database& db, const std::vector<int>& list, bool release, bool hold = false);
bool WriteDepot(Database& db, int j, bool holdings_only, bool release);
bool WriteSectorBlock(Database& db);
bool WriteGroupBlock(Database& db, bool release);
void WriteIndex(Database& db, int from);
// Writes the whole index under a temporary name, commits it and renames it over the index;
// 0 or the operating system's error (the old index is then unchanged).
int WriteIndexFile(Database& db);
// Writes one 6-byte block pointer into the index file at the offset and commits it.
void WritePointer(Database& db, int64_t at, const BlockPointer& p);
void WritePointers(Database& db, const std::vector<std::pair<int64_t, BlockPointer>>& pointers);
// Where the sector block's pointer stands in the index (the group block's follows it).
int64_t SectorPointerOffset(const Database& db);

bool LoadPrices(Database& db, int i);
void UnloadPrices(Database& db, int i);
bool LoadDepotBody(Database& db, int j);
bool ReadGroups(Database& db);

// Ends the program (exit code 5) after a failed write.
void CheckWrite(Database& db, int os_error);
// Writes bytes as a new block, points the index at it (point_index), then frees the old one.
void MoveBlock(Database& db, BlockPointer& block, const std::vector<uint8_t>& bytes,
               const std::function<void()>& point_index);

// What is wrong with the files and tables between two operations: blocks inside the data and
// apart from each other and the gaps, gaps sorted and disjoint, header and index file as the
// tables say, numbers mapped. Empty when all is sound.
std::vector<std::string> CheckDatabaseInvariants(const Database& db);
// In debug builds with check_invariants set: throws std::logic_error naming what is wrong.
void DebugCheckInvariants(const Database& db);

// The table index of a security number (0: none).
int TableIndexOfNumber(const Database& db, uint16_t number);
// Path of a database file name as configured.
std::string DbPath(const Database& db, const std::string& name);

}  // namespace zentar
