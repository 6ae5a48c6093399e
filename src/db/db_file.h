// The database's file layer: positioned reads and writes on a file descriptor, truncation and
// commits, with a fault plan that tests use to stop the program at the k-th change of a file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentar {

// Where a counted change wrote: pos and length of a write, length 0 for a truncation, a
// commit or a rename.
struct ChangeSpan {
  int64_t pos = 0;
  int64_t len = 0;
};

// A change of a file (write, truncate, commit) that the fault plan counts.
struct FaultPlan {
  long crash_at = -1;  // the change with this number (1-based) does not happen: SimulatedCrash
  // When the change stopped at is a write, its first tear_after bytes land before the stop,
  // as when a process dies inside a write of several sectors.
  int64_t tear_after = -1;
  long fail_at = -1;          // the change with this number fails with EIO
  long changes = 0;           // changes made so far
  long syncs = 0;             // of them, commits of a file or directory (fsync)
  int64_t fail_read_at = -1;  // a read that starts at this position fails with EIO
  // At the stop, every write and truncation not yet committed with a sync is undone, as a
  // power cut would lose it.
  bool drop_unsynced = false;
  std::vector<ChangeSpan>* journal = nullptr;  // when set, every counted change is noted here
  // Opening the file of this path for writing fails with EACCES, as for a file that may
  // only be read (which a run as root could write all the same).
  std::string refuse_writing;
};
extern FaultPlan g_fault_plan;
// Forgets the changes noted for drop_unsynced (a test starting afresh).
void ForgetUnsyncedChanges();

// Thrown instead of the change the fault plan stops at; the files stay as they were.
struct SimulatedCrash : std::runtime_error {
  SimulatedCrash() : std::runtime_error("simulated crash") {}
};

struct DbFile {
  int fd = -1;
  bool read_only = false;
  std::string path;
  // Called before the next write or truncation (and then cleared by whoever set it): the
  // journal's checkpoint. 0 or an errno value, which the write then returns.
  std::function<int()> before_change;
  // Bytes that reads see in place of the file's, by position (a journal that a read-only
  // load could not replay). Patches never overlap but where they are alike.
  std::map<int64_t, std::string> overlay;

  bool IsOpen() const { return fd >= 0; }
};

// 0 on success, else the errno value.
int OpenDbFile(DbFile& f, const std::string& path, bool writable, bool create);
void CloseDbFile(DbFile& f);
int ReadAt(const DbFile& f, int64_t pos, void* buf, std::size_t n, std::size_t* got = nullptr);
int WriteAt(DbFile& f, int64_t pos, const void* buf, std::size_t n);
int TruncateDbFile(DbFile& f, int64_t size);
int SyncDbFile(DbFile& f);
int64_t DbFileSize(const DbFile& f);
// An advisory write lock on the whole file, held until the file is closed (an open file
// description lock: a second opening refuses it even inside the same process). 0, EAGAIN
// when another opening holds it, or another errno value.
int LockDbFile(DbFile& f);
// The directory part of a path with its slash ("" for a bare name).
std::string DirectoryOf(const std::string& path);
// Commits a directory's entries (after a rename or a new file).
void SyncDirectory(const std::string& dir);
// Renames a file (a change the fault plan counts); 0 or errno.
int RenameDbFile(const std::string& from, const std::string& to);

}  // namespace zentar
