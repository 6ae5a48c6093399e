// Replacing a file so that it is never seen half written: the new contents go into a temporary
// file beside it (same directory, so the same file system), every write and the close are
// checked, the data are synced, and only then does the temporary take the file's name, after
// which the directory is synced. Any failure before the rename removes the temporary and leaves
// the old file as it was. Appending works the same way: the old contents are copied into the
// temporary first, so a full disk keeps the old file whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zentar {

struct SafeFileSink;  // the checked descriptor behind the stream

// A file being replaced. Write through `file` (any stdio call); the first failure of a write is
// kept (stdio calls do not see it) and makes the commit fail.
struct SafeFile {
  std::FILE* file = nullptr;  // the temporary, for writing
  std::string path;           // the file it replaces
  std::string temp;           // the temporary's path; empty when there is none
  std::unique_ptr<SafeFileSink> sink;
  bool replaced = false;  // the commit put the new file in place

  SafeFile();
  ~SafeFile();  // an unfinished temporary is removed
  SafeFile(SafeFile&&) noexcept;
  SafeFile& operator=(SafeFile&&) noexcept;
  bool IsOpen() const { return file != nullptr; }
};

// Opens the temporary beside path (a symbolic link is followed: the file it names is
// replaced). With keep_contents the present contents of path (none when it does not exist) are
// copied in first, so that what is written goes after them. Only a regular file, or none, may
// stand at path. Returns 0, or the errno value of the failure (nothing is left behind then).
int BeginReplace(SafeFile& f, const std::string& path, bool keep_contents = false);
// Puts the temporary in the file's place: flush, sync, close, rename, sync of the directory.
// Returns 0, or the errno value of the first failure. A failure before the rename removes the
// temporary and leaves the old file untouched; a failed sync of the directory after the rename
// is still returned (the file is whole then, the old or the new one).
int CommitReplace(SafeFile& f);
// Drops the temporary; the old file stays.
void AbandonReplace(SafeFile& f);

// The file replaced by contents, or contents appended to it, in one call (0 or errno).
int ReplaceFile(const std::string& path, std::string_view contents);
int AppendToFile(const std::string& path, std::string_view contents);

// The temporary of path is path + kTemporaryMark + six letters or digits ("14-12-98.KRS.~a3Xk9Q").
// Its writer holds a lock on it for as long as it lives.
inline constexpr std::string_view kTemporaryMark = ".~";
bool IsTemporaryName(std::string_view name);
// Removes the temporaries in dir that a stopped run left (nobody holds their lock); returns
// how many. Files of other names are never touched.
int RemoveStaleTemporaries(const std::string& dir);

// Faults for tests, counted over every safe file whose path ends in `name` (all when empty):
// the write with the number fail_write_at (1-based, a write being one transfer of the stream's
// buffer to the system) puts half its bytes into the file and fails with `error`; with
// stays_full every later write fails as well, taking no byte (a disk that stays full);
// fail_create, fail_sync and fail_rename make that step fail with `error`.
struct SafeFileFaults {
  std::string name;
  long fail_write_at = -1;
  bool stays_full = false;
  bool fail_create = false;
  bool fail_sync = false;
  bool fail_rename = false;
  int error = 28;   // ENOSPC
  long writes = 0;  // writes counted so far
};
extern SafeFileFaults g_safe_file_faults;

}  // namespace zentar
