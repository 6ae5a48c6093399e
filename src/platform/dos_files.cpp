/*
 * Maps DOS ways of naming files and printers onto Linux, and reads and commits files through
 * stdio. ResolveDosPath walks a path part by part and lets FindEntry pick the spelling on disk;
 * FindFiles filters a directory through MatchDosMask. Both compare letters through UpperCp437. The
 * printer functions share one table of device lists, which SetPrinterDevices replaces, so it must
 * run before the lookups it is to affect.
 */
#include "platform/dos_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/cp437.h"

namespace zentar {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperCp437(static_cast<uint8_t>(a[i])) != UpperCp437(static_cast<uint8_t>(b[i])))
      return false;
  return true;
}

// Finds an entry of dir whose name equals part without regard to case.
std::string FindEntry(const std::string& dir, const std::string& part) {
  std::string probe = dir.empty() ? part : dir + "/" + part;
  struct stat st;
  // An exact spelling wins before the directory is searched. lstat also accepts a symbolic link
  // whose target is missing.
  if (lstat(probe.c_str(), &st) == 0) return part;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return part;
  // Stays the given spelling if nothing matches. Among names that differ only in case, the first
  // that readdir delivers is taken, and that order is not sorted.
  std::string found = part;
  while (struct dirent* e = readdir(d)) {
    if (EqualNoCase(e->d_name, part)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

bool MatchPart(std::string_view mask, std::string_view part) {
  std::size_t i = 0;
  for (std::size_t m = 0; m < mask.size(); ++m) {
    char c = mask[m];
    if (c == '*') return true;
    if (c == '?') {
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size()) return false;
    if (UpperCp437(static_cast<uint8_t>(c)) != UpperCp437(static_cast<uint8_t>(part[i])))
      return false;
    ++i;
  }
  return i == part.size();
}

void SplitName(std::string_view name, std::string_view& base, std::string_view& ext) {
  std::size_t dot = name.rfind('.');
  // The last dot splits, so "a.b.c" is "a.b" and "c". A name whose only dot is the leading one is
  // all base.
  if (dot == std::string_view::npos || dot == 0) {
    base = name;
    ext = {};
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

}  // namespace

// With a directory /daten on disk, "C:\DATEN\NEU.KRS" becomes "/DATEN/NEU.KRS" and then
// "/daten/NEU.KRS" if no such file exists. Without a separator after the drive the path is
// relative.
std::string ResolveDosPath(std::string_view dos_name) {
  std::string name(dos_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    name.erase(0, 2);
  std::string result;
  bool absolute = !name.empty() && name[0] == '/';
  std::size_t pos = absolute ? 1 : 0;
  if (absolute) result = "/";
  while (pos <= name.size()) {
    std::size_t next = name.find('/', pos);
    if (next == std::string::npos) next = name.size();
    std::string part = name.substr(pos, next - pos);
    pos = next + 1;
    // Doubled and trailing separators give empty parts and vanish.
    if (part.empty()) continue;
    // Holds the part already resolved, so each search runs in the directory as spelled on disk;
    // empty means the current directory, and a lone "/" is kept.
    std::string dir = result;
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string entry = (part == "." || part == "..") ? part : FindEntry(dir, part);
    if (!result.empty() && result.back() != '/') result += '/';
    result += entry;
  }
  return result;
}

// "*.*" also matches a name without a dot, since '*' accepts the empty extension; "*" alone
// matches only names with an empty extension.
bool MatchDosMask(std::string_view mask, std::string_view file_name) {
  std::string_view mbase, mext, fbase, fext;
  SplitName(mask, mbase, mext);
  SplitName(file_name, fbase, fext);
  return MatchPart(mbase, fbase) && MatchPart(mext, fext);
}

std::vector<std::string> FindFiles(const std::string& directory, std::string_view mask) {
  std::vector<std::string> names;
  std::string dir = directory.empty() ? "." : directory;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    if (!MatchDosMask(mask, e->d_name)) continue;
    struct stat st;
    std::string path = dir + "/" + e->d_name;
    // stat follows links, so a link to a regular file is listed; directories, "." and ".." drop
    // out here.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadTextLine(std::FILE* f, std::string& line, std::size_t max) {
  line.clear();
  int ch;
  bool any = false;
  char piece[256];  // characters are gathered here and appended a piece at a time
  std::size_t in_piece = 0, kept = 0;
  // one thread reads each file: the unlocked form spares a lock per character
  while ((ch = getc_unlocked(f)) != EOF) {
    any = true;
    if (ch == '\n') break;
    // Reading goes on to the line end, so the next call starts on a new line and not in the
    // dropped rest.
    if (kept == max) continue;
    ++kept;
    piece[in_piece++] = static_cast<char>(ch);
    if (in_piece == sizeof piece) {
      line.append(piece, in_piece);
      in_piece = 0;
    }
  }
  line.append(piece, in_piece);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// Replaces the whole piece, so it may be called only when pos_ has reached its end. At the end of
// the file the piece is left empty, and a further Next tries the read again.
bool TextLineReader::Fill() {
  piece_.resize(std::size_t{1} << 16);
  std::size_t got = std::fread(piece_.data(), 1, piece_.size(), file_);
  piece_.resize(got);
  pos_ = 0;
  return got > 0;
}

bool TextLineReader::Next(std::string& line, std::size_t max) {
  line.clear();
  bool any = false;
  for (;;) {
    if (pos_ == piece_.size() && !Fill()) break;
    any = true;
    const char* at = piece_.data() + pos_;
    std::size_t left = piece_.size() - pos_;
    const void* end = std::memchr(at, '\n', left);
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - at) : left;
    // Appends only the room left: with max 10 and 8 characters held, 2 more. The inner min keeps
    // the subtraction from wrapping, and pos_ still advances over what was dropped.
    line.append(at, std::min(n, max - std::min(max, line.size())));
    pos_ += n;
    if (end) {
      ++pos_;
      break;
    }
  }
  // Done after the loop because CR and LF may lie in different pieces.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

namespace {
// Returned by reference so that SetPrinterDevices can assign to the list. A port outside 1..2 gets
// list 0.
std::vector<std::string>& PrinterDevices(int port = 0) {
  static std::vector<std::string> devices[3] = {
      {"/dev/usb/lp0", "/dev/lp0", "/dev/usb/lp1", "/dev/lp1"},
      {"/dev/usb/lp1", "/dev/lp1"},
      {"/dev/usb/lp2", "/dev/lp2"}};
  return devices[port >= 1 && port <= 2 ? port : 0];
}
}  // namespace

bool IsPrinterName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(UpperCp437(static_cast<uint8_t>(c)));
  return upper == "PRN" || upper == "LPT1" || upper == "LPT2" || upper == "LPT3";
}

std::FILE* OpenPrinter() {
  for (const std::string& dev : PrinterDevices()) {
    if (!FileExists(dev)) continue;
    // A device that exists but cannot be opened is passed over for the next one.
    if (std::FILE* f = std::fopen(dev.c_str(), "ab")) return f;
  }
  return nullptr;
}

void SetPrinterDevices(std::vector<std::string> devices, int port) {
  PrinterDevices(port) = std::move(devices);
}

// Checks existence only, so the device returned may still refuse to open.
std::string PrinterPortDevice(int port) {
  for (const std::string& dev : PrinterDevices(port))
    if (FileExists(dev)) return dev;
  return {};
}

// The order matters: ferror catches an earlier failed write, and fflush must hand the buffer to
// the system before fsync can put it on disk. The file stays open.
bool CommitToDisk(std::FILE* file) {
  if (std::ferror(file) || std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

}  // namespace zentar
