#include "db/db_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zentar {

FaultPlan g_fault_plan;

namespace {

// What a change not yet synced replaced: the bytes from pos on and the file's size before.
struct UnsyncedChange {
  std::string path;
  int64_t pos;
  std::string old_bytes;
  int64_t old_size;
};
std::vector<UnsyncedChange> g_unsynced;

int64_t SizeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : 0;
}

// Notes what the change of [pos, end) in the file will replace.
void NoteUnsynced(const DbFile& f, int64_t pos, int64_t end) {
  if (!g_fault_plan.drop_unsynced) return;
  UnsyncedChange c{f.path, pos, {}, SizeOf(f.fd)};
  // With an old size of 120, a change of [100, 150) keeps 120 - 100 = 20 bytes. A write wholly
  // behind the old end gives 0 or less, and only the size is noted.
  int64_t keep = std::min(end, c.old_size) - pos;
  if (keep > 0) {
    c.old_bytes.resize(static_cast<std::size_t>(keep));
    ssize_t got = pread(f.fd, c.old_bytes.data(), c.old_bytes.size(), pos);
    c.old_bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  g_unsynced.push_back(std::move(c));
}

// The power cut: the changes since each file's last sync are gone.
void DropUnsynced() {
  // Newest first: where two writes hit the same bytes, the older note holds the state before both
  // and must be put back last.
  for (auto it = g_unsynced.rbegin(); it != g_unsynced.rend(); ++it) {
    int fd = open(it->path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (!it->old_bytes.empty() &&
        pwrite(fd, it->old_bytes.data(), it->old_bytes.size(), it->pos) < 0) {
      // the test that set the plan sees the difference in the files
    }
    // Bytes the change had appended fall away with the old length.
    if (ftruncate(fd, it->old_size) != 0) {
      // as above
    }
    close(fd);
  }
  g_unsynced.clear();
}

ssize_t RawWrite(const DbFile& f, const void* buf, std::size_t n, int64_t pos) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = pwrite(f.fd, static_cast<const char*>(buf) + done, n - done,
                       pos + static_cast<int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

// Counts a change; returns an errno value when the plan says it fails. A write passes its
// file and bytes, so that a stop inside it can leave its first bytes behind.
int CountChange(ChangeSpan span = {}, const DbFile* f = nullptr, const void* buf = nullptr) {
  ++g_fault_plan.changes;
  if (g_fault_plan.journal) g_fault_plan.journal->push_back(span);
  if (g_fault_plan.changes == g_fault_plan.crash_at) {
    int64_t part = g_fault_plan.tear_after;
    if (f && part > 0 && part < span.len) {
      NoteUnsynced(*f, span.pos, span.pos + part);
      if (RawWrite(*f, buf, static_cast<std::size_t>(part), span.pos) < 0) {
        // the test sees what landed
      }
    }
    DropUnsynced();
    throw SimulatedCrash();
  }
  if (g_fault_plan.changes == g_fault_plan.fail_at) return EIO;
  return 0;
}

}  // namespace

void ForgetUnsyncedChanges() {
  g_unsynced.clear();
}

int OpenDbFile(DbFile& f, const std::string& path, bool writable, bool create) {
  CloseDbFile(f);
  if (writable && !create && path == g_fault_plan.refuse_writing) return EACCES;
  int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
  int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) return errno;
  f.fd = fd;
  f.read_only = !writable;
  f.path = path;
  return 0;
}

void CloseDbFile(DbFile& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  f.before_change = nullptr;
  f.overlay.clear();
}

int ReadAt(const DbFile& f, int64_t pos, void* buf, std::size_t n, std::size_t* got) {
  if (pos == g_fault_plan.fail_read_at) {
    if (got) *got = 0;
    return EIO;
  }
  std::size_t done = 0;
  while (done < n) {
    ssize_t r =
        pread(f.fd, static_cast<char*>(buf) + done, n - done, pos + static_cast<int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got) *got = done;
      return errno;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  if (got) *got = done;
  if (!f.overlay.empty() && done > 0) {
    // patches that start before pos may reach into the range: the one before is looked at too
    auto it = f.overlay.upper_bound(pos);
    if (it != f.overlay.begin()) --it;
    const int64_t end = pos + static_cast<int64_t>(done);
    for (; it != f.overlay.end() && it->first < end; ++it) {
      int64_t from = std::max(pos, it->first);
      int64_t to = std::min(end, it->first + static_cast<int64_t>(it->second.size()));
      if (from < to)
        std::memcpy(static_cast<char*>(buf) + (from - pos), it->second.data() + (from - it->first),
                    static_cast<std::size_t>(to - from));
    }
  }
  return done == n ? 0 : -1;  // -1: the file ended first
}

int WriteAt(DbFile& f, int64_t pos, const void* buf, std::size_t n) {
  if (f.read_only) return EBADF;
  if (f.before_change)
    if (int e = f.before_change()) return e;
  if (int e = CountChange({pos, static_cast<int64_t>(n)}, &f, buf)) return e;
  NoteUnsynced(f, pos, pos + static_cast<int64_t>(n));
  return RawWrite(f, buf, n, pos) < 0 ? errno : 0;
}

int TruncateDbFile(DbFile& f, int64_t size) {
  if (f.read_only) return EBADF;
  if (f.before_change)
    if (int e = f.before_change()) return e;
  if (int e = CountChange()) return e;
  NoteUnsynced(f, size, SizeOf(f.fd));
  return ftruncate(f.fd, size) == 0 ? 0 : errno;
}

int SyncDbFile(DbFile& f) {
  if (f.read_only) return 0;
  if (int e = CountChange()) return e;
  ++g_fault_plan.syncs;
  std::erase_if(g_unsynced, [&](const UnsyncedChange& c) { return c.path == f.path; });
  return fsync(f.fd) == 0 ? 0 : errno;
}

int RenameDbFile(const std::string& from, const std::string& to) {
  if (int e = CountChange()) return e;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int LockDbFile(DbFile& f) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however it grows
  if (fcntl(f.fd, F_OFD_SETLK, &lock) == 0) return 0;
  // A lock held elsewhere may be reported as EACCES or EAGAIN; the caller gets one value for both.
  return errno == EACCES ? EAGAIN : errno;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

void SyncDirectory(const std::string& dir) {
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_CLOEXEC);
  ++g_fault_plan.syncs;
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

int64_t DbFileSize(const DbFile& f) {
  struct stat st;
  if (fstat(f.fd, &st) != 0) return 0;
  return st.st_size;
}

}  // namespace zentar
