#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace zentar {

SafeFileFaults g_safe_file_faults;

// The temporary's descriptor, written by the stream's cookie functions, which keep the first
// failure.
struct SafeFileSink {
  int fd = -1;
  int lock_fd = -1;  // holds the temporary's lock from its creation to its rename or removal
  int error = 0;
  bool faults = false;  // the test faults apply to this file
  SafeFileSink() = default;
  SafeFileSink(const SafeFileSink&) = delete;
  SafeFileSink& operator=(const SafeFileSink&) = delete;
  ~SafeFileSink() {
    if (lock_fd >= 0) close(lock_fd);
  }
};

namespace {

bool FaultsApply(const std::string& path) {
  const std::string& name = g_safe_file_faults.name;
  return name.empty() || (path.size() >= name.size() &&
                          path.compare(path.size() - name.size(), name.size(), name) == 0);
}

// A failed write is kept for the commit, and the stream is told that all went well: stdio's
// buffer handling after a cookie write that reports a failure is not to be trusted (a large
// fwrite after one can run past its buffer). Later writes are dropped.
ssize_t SinkWrite(void* cookie, const char* buf, size_t size) {
  auto* s = static_cast<SafeFileSink*>(cookie);
  if (s->error) return static_cast<ssize_t>(size);
  std::size_t n = size;
  if (s->faults) {
    const SafeFileFaults& f = g_safe_file_faults;
    long at = ++g_safe_file_faults.writes;
    if (at == f.fail_write_at) {
      n = size / 2;  // a disk that fills up takes part of a write
      s->error = f.error;
    } else if (f.stays_full && f.fail_write_at > 0 && at > f.fail_write_at) {
      n = 0;  // and nothing more after it
      s->error = f.error;
    }
  }
  for (std::size_t done = 0; done < n;) {
    ssize_t w = write(s->fd, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      s->error = w < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  return static_cast<ssize_t>(size);
}

int SinkClose(void* cookie) {
  auto* s = static_cast<SafeFileSink*>(cookie);
  if (s->fd >= 0 && close(s->fd) != 0 && !s->error) s->error = errno;
  s->fd = -1;
  return s->error ? -1 : 0;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the file at path into the stream; 0 or errno.
int CopyInto(const std::string& path, std::FILE* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  int error = 0;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    if (std::fwrite(buf, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
      error = errno ? errno : EIO;
      break;
    }
  }
  close(fd);
  return error;
}

}  // namespace

SafeFile::SafeFile() = default;

SafeFile::~SafeFile() {
  AbandonReplace(*this);
}

SafeFile::SafeFile(SafeFile&& other) noexcept
    : file(std::exchange(other.file, nullptr)),
      path(std::move(other.path)),
      temp(std::exchange(other.temp, {})),
      sink(std::move(other.sink)),
      replaced(other.replaced) {}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
  if (this != &other) {
    AbandonReplace(*this);
    file = std::exchange(other.file, nullptr);
    path = std::move(other.path);
    temp = std::exchange(other.temp, {});
    sink = std::move(other.sink);
    replaced = other.replaced;
  }
  return *this;
}

int BeginReplace(SafeFile& f, const std::string& path_in, bool keep_contents) {
  AbandonReplace(f);
  std::string path = path_in;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return errno;
    path = real;
    std::free(real);
  }
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && !S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  mode_t mask = umask(0);
  umask(mask);
  mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~mask;

  if (g_safe_file_faults.fail_create && FaultsApply(path)) return g_safe_file_faults.error;
  std::string temp = path + std::string(kTemporaryMark) + "XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  auto sink = std::make_unique<SafeFileSink>();
  sink->fd = fd;
  // the lock says that its writer lives; it goes with the process (RemoveStaleTemporaries)
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) sink->lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  sink->faults = FaultsApply(path);
  cookie_io_functions_t io{nullptr, SinkWrite, nullptr, SinkClose};
  std::FILE* file = fchmod(fd, mode) == 0 ? fopencookie(sink.get(), "w", io) : nullptr;
  if (!file) {
    int error = errno ? errno : EIO;
    close(fd);
    unlink(temp.c_str());
    return error;
  }
  f.file = file;
  f.replaced = false;
  f.path = path;
  f.temp = temp;
  f.sink = std::move(sink);
  if (keep_contents && exists) {
    if (int error = CopyInto(path, f.file)) {
      AbandonReplace(f);
      return error;
    }
  }
  return 0;
}

int CommitReplace(SafeFile& f) {
  if (!f.file || !f.sink) return EBADF;
  SafeFileSink& s = *f.sink;
  const SafeFileFaults& faults = g_safe_file_faults;
  int error = 0;
  if (std::fflush(f.file) != 0 || std::ferror(f.file) || s.error) error = s.error ? s.error : EIO;
  if (!error) {
    if (s.faults && faults.fail_sync)
      error = faults.error;
    else if (fsync(s.fd) != 0)
      error = errno;
  }
  if (std::fclose(f.file) != 0 && !error) error = s.error ? s.error : EIO;
  f.file = nullptr;
  if (!error) {
    if (s.faults && faults.fail_rename)
      error = faults.error;
    else if (std::rename(f.temp.c_str(), f.path.c_str()) != 0)
      error = errno;
  }
  if (error) {
    AbandonReplace(f);
    return error;
  }
  f.temp.clear();
  f.sink.reset();
  f.replaced = true;
  // the new name on the disk as well
  int dir = open(DirectoryOf(f.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  if (fsync(dir) != 0 && errno != EINVAL) error = errno;  // EINVAL: no sync of directories
  close(dir);
  return error;
}

void AbandonReplace(SafeFile& f) {
  if (f.file) std::fclose(f.file);
  f.file = nullptr;
  if (!f.temp.empty()) unlink(f.temp.c_str());
  f.temp.clear();
  f.sink.reset();
}

namespace {

int WriteWhole(const std::string& path, std::string_view contents, bool append) {
  SafeFile f;
  if (int error = BeginReplace(f, path, append)) return error;
  if (!contents.empty()) std::fwrite(contents.data(), 1, contents.size(), f.file);
  return CommitReplace(f);  // a failed write is known to the commit
}

}  // namespace

int ReplaceFile(const std::string& path, std::string_view contents) {
  return WriteWhole(path, contents, false);
}

int AppendToFile(const std::string& path, std::string_view contents) {
  return WriteWhole(path, contents, true);
}

bool IsTemporaryName(std::string_view name) {
  std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0 ||
      name.size() - mark != kTemporaryMark.size() + 6)
    return false;
  for (char ch : name.substr(mark + kTemporaryMark.size()))
    if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
  return true;
}

int RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    if (!IsTemporaryName(e->d_name)) continue;
    std::string path = (dir.empty() ? std::string(".") : dir) + "/" + e->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    // a temporary whose writer lives is locked; one nobody locks was left by a stopped run
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        unlink(path.c_str()) == 0)
      ++removed;
    close(fd);
  }
  closedir(d);
  return removed;
}

}  // namespace zentar
