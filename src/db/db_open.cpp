// Opening and closing the database files: the data file with its lock, the task file, the
// data header and gap table; what a load does next is in db_load.cpp.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "db/database.h"
#include "db/journal.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/topics.h"

namespace zentar {

namespace {

// A message of opening the database.
void Report(Database& db, std::string_view text, int topic = kHelpLoadError) {
  DbReport(db, text, topic);
}

// The system lets this copy read the file but not write it.
bool RefusesWriting(int e) {
  return e == EACCES || e == EROFS || e == EPERM;
}

// The index is as much the database as the data file: when it may only be read, the whole
// database is, before this copy takes the lock or the task file.
bool IndexOnlyReadable(const Database& db) {
  DbFile probe;
  int e = OpenDbFile(probe, DbPath(db, db.settings.index_name), true, false);
  CloseDbFile(probe);
  return RefusesWriting(e);
}

// The task file marks the copy that writes. Another live copy is known by the data file's
// lock (it never gets here); a task file found by the copy holding the lock was left behind
// by a run that did not end normally.
void CheckTaskFile(Database& db) {
  if (db.files.task_file_checked || db.files.read_only || db.settings.mtask >= 2) return;
  db.files.task_file_checked = true;
  std::string path = DbPath(db, kTaskFileName);
  if (!FileExists(path)) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fclose(f);
      db.files.owns_task_file = true;
    }
    return;
  }
  if (db.env.batch) {
    // this copy holds the data file's lock, so the copy that left the task file is gone:
    // a run without a user takes it over instead of staying locked out for good
    Report(db, "Taskdatei ZENTASK.001 gefunden");
    Report(db, "Taskdatei eines beendeten Laufs übernommen"_cp);
    db.files.owns_task_file = true;
    return;
  }
  Report(db, "Taskdatei gefunden, aber nicht Multitasking erkannt");
  if (db.env.ask && db.env.ask("Taskdatei überschreiben?"_cp, kHelpConfirm, false))
    db.files.owns_task_file = true;
  else
    db.files.read_only = true;
}

// The data header's end of data and the gap table it counts, checked: a table that cannot be
// trusted is ignored (its space stays unused), one that cannot be read fails a batch run.
int ReadGapTable(Database& db, const uint8_t* head) {
  db.files.end_of_data = GetI32(head + 4);
  int count = GetU16(head + 8);
  db.files.gaps.clear();
  db.files.written_end = db.files.end_of_data;
  db.files.written_gap_count = count;
  db.files.written_table_end = -1;
  db.files.written_table.clear();
  int64_t size = DbFileSize(db.files.data);
  // no data lives outside the file
  if (db.files.end_of_data < kDataHeaderSize || db.files.end_of_data > size)
    db.files.end_of_data = std::max<int64_t>(kDataHeaderSize, size);
  if (count == 0) return kDbOk;
  if (count > kMaxGaps) {
    Report(db, "Zu viele Lücken, Lückeninformation ignoriert"_cp);
    return kDbOk;
  }
  std::vector<uint8_t> table(static_cast<std::size_t>(count) * kGapEntrySize);
  if (ReadAt(db.files.data, db.files.end_of_data, table.data(), table.size()) != 0) {
    if (db.env.batch) {
      CloseDbFile(db.files.data);
      return kDbInvalid;
    }
    Report(db, "Datenbank fehlerhaft, Lückeninformation ignoriert"_cp);
    return kDbOk;
  }
  int64_t previous_end = kDataHeaderSize;
  for (int k = 0; k < count; ++k) {
    Gap g{GetI32(table.data() + k * kGapEntrySize), GetI32(table.data() + k * kGapEntrySize + 4)};
    // every gap inside the data, after the one before it
    if (g.pos < previous_end || g.len <= 0 || g.pos + g.len > db.files.end_of_data ||
        g.pos + g.len > size) {
      Report(db, "Fehlerhafte Lückeninformation - ignoriert"_cp);
      db.files.gaps.clear();
      return kDbOk;
    }
    previous_end = g.pos + g.len;
    db.files.gaps.push_back(g);
  }
  db.files.written_table_end = db.files.end_of_data + static_cast<int64_t>(table.size());
  db.files.written_table = std::move(table);
  return kDbOk;
}

}  // namespace

int OpenDataFile(Database& db) {
  if (db.files.data.IsOpen()) return kDbOk;
  std::string path = DbPath(db, db.settings.data_name);
  int e = OpenDbFile(db.files.data, path, !db.files.read_only, false);
  if (RefusesWriting(e)) {
    db.files.read_only = true;
    e = OpenDbFile(db.files.data, path, false, false);
  }
  if (e == ENOENT) {
    std::string question = db.settings.data_name + " nicht gefunden. Neu erstellen?";
    if (!db.env.ask || !db.env.ask(question, kHelpConfirm, true)) return kDbNotCreated;
    // The new file gets its header under a temporary name: a data file is never empty.
    std::size_t slash = path.rfind('/');
    std::string temp =
        (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "D$$$$$$$.DA$";
    std::remove(temp.c_str());
    if (OpenDbFile(db.files.data, temp, true, true)) return kDbCreateFailed;
    std::vector<uint8_t> head = DataHeaderBytes(kDataHeaderSize, 0);
    if (WriteAt(db.files.data, 0, head.data(), head.size()) || SyncDbFile(db.files.data) ||
        RenameDbFile(temp, path)) {
      CloseDbFile(db.files.data);
      std::remove(temp.c_str());
      return kDbCreateFailed;
    }
    db.files.data.path = path;
    e = 0;
  }
  if (e) return DbCodeOfError(e);
  if (!db.files.read_only && IndexOnlyReadable(db)) db.files.read_only = true;
  if (!db.files.read_only && LockDbFile(db.files.data) != 0) {
    // another copy writes this database: this one only reads, whatever MTASK says
    db.files.read_only = true;
    db.files.other_copy = true;
    Report(db, kOtherCopyText, kHelpOtherCopy);
  }
  CheckTaskFile(db);
  if (db.files.read_only && !db.files.data.read_only) OpenDbFile(db.files.data, path, false, false);

  uint8_t head[kDataHeaderSize];
  if (ReadAt(db.files.data, 0, head, sizeof head) != 0) {
    CloseDbFile(db.files.data);
    return kDbInvalid;
  }
  return ReadGapTable(db, head);
}

void ReleaseTaskFile(Database& db) {
  if (!db.files.owns_task_file) return;
  std::remove(DbPath(db, kTaskFileName).c_str());
  db.files.owns_task_file = false;
}

void CloseDatabase(Database& db) {
  // what the journal holds stays there: the next load replays it
  if (db.files.data.IsOpen() && !db.files.journal_held.empty())
    if (int e = CommitHeldAppends(db.files)) ReportDbError(db, DbCodeOfError(e), false, e);
  CloseDbFile(db.files.data);
  CloseDbFile(db.files.index);
  CloseDbFile(db.files.journal);
  db.files.journal_applied = false;
  db.files.journal_held.clear();
  db.files.gaps.clear();
  db.files.open = false;
}

}  // namespace zentar
