/*
 * Keeps one log file, plain text or FidoNet netmail, in the shared ReadingLog. OpenLog chooses the
 * form from the LOG setting and remembers the path, so later openings append to the same file
 * until ForgetLogFile clears it. A run calls StartReadingLog, then WriteLogText or WriteLogLine,
 * then EndReadingLog; ReportMessage joins an open run or opens and closes the log around its own
 * line. Put records the first write error for SayLogWriteError to show.
 */
#include "log/reading_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "log/netmail.h"
#include "log/timestamp.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::string_view kPacketName = "ZENTAR.PKT";
constexpr std::size_t kMaxMailDirLength = 67;
constexpr uint32_t kMessageNumberLimit = 65535;

// Without an own net the setting counts as a plain file name, whatever its ending. Otherwise the
// last six characters decide: "C:\MAIL\*.MSG" gives kStoredMessage.
LogKind NetmailKind(const LogSettings& s) {
  if (s.net == 0 || s.log.size() < 6) return LogKind::kPlain;
  std::string_view tail = std::string_view(s.log).substr(s.log.size() - 6);
  if (tail == "\\*.MSG") return LogKind::kStoredMessage;
  if (tail == "\\*.PKT") return LogKind::kPacket;
  return LogKind::kPlain;
}

FidoAddress OwnAddress(const LogSettings& s) {
  return {s.net, s.node, s.point};
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only the first error is kept. An errno of 0 becomes EIO, because 0 in write_error means that
// nothing failed.
void NoteWriteError(ReadingLog& log, int error) {
  if (!log.write_error) log.write_error = error ? error : EIO;
}

// Bytes of the log's own making (line ends, stamps, the netmail terminators).
void Put(ReadingLog& log, std::string_view text) {
  // The empty case must leave before text.back(); CloseLog relies on it, as a plain log has an
  // empty terminator.
  if (!log.file || text.empty()) return;
  // each piece reaches the file at once: a run that is stopped leaves its log up to there
  if (std::fwrite(text.data(), 1, text.size(), log.file) != text.size() ||
      std::fflush(log.file) != 0)
    NoteWriteError(log, errno);
  log.at_line_start = text.back() == '\n';
}

// A message that brings no line end of its own in front does not run on from the last line.
void StartLine(ReadingLog& log, std::string_view text) {
  if (!log.at_line_start && !text.empty() && text.front() != '\r' && text.front() != '\n')
    Put(log, "\r\n");
}

// Text that may quote a file.
void PutText(ReadingLog& log, std::string_view text) {
  Put(log, VisibleControls(text));
}

// The result is not looked at here: a failed fwrite sets the stream's error flag, which OpenLog
// tests after the headers.
void Put(std::FILE* f, const std::vector<uint8_t>& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), f);
}

void Put(std::FILE* f, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), f);
}

std::string_view Terminator(LogKind kind) {
  switch (kind) {
    case LogKind::kStoredMessage:
      return kStoredMessageEnd;
    case LogKind::kPacket:
      return kPacketEnd;
    case LogKind::kPlain:
      break;
  }
  return {};
}

// Mail software rejects a message or packet without its terminators, so they are written at
// every close; an opening that appends first takes them off again (only when they are there).
std::FILE* OpenForAppending(const std::string& path, LogKind kind) {
  // a plain log that went meanwhile (rotated, say) is begun again
  if (kind == LogKind::kPlain) return std::fopen(path.c_str(), "ab");
  // A netmail that has gone is not begun again here, since the new file would lack its headers.
  if (!FileExists(path)) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return nullptr;
  std::string_view end = Terminator(kind);
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  long n = static_cast<long>(end.size());
  // A packet of 500 bytes that ends in three NULs is cut to 497. A tail that differs stays as it
  // is; only a failed cut gives up the opening.
  if (size >= n) {
    char tail[8];
    std::fseek(f, size - n, SEEK_SET);
    if (std::fread(tail, 1, end.size(), f) == end.size() &&
        std::memcmp(tail, end.data(), end.size()) == 0 && ftruncate(fileno(f), size - n) != 0) {
      std::fclose(f);
      return nullptr;
    }
  }
  // After the cut the read position lies beyond the new end, and a stream open for update needs a
  // seek between reading and writing.
  std::fseek(f, 0, SEEK_END);
  return f;
}

// A new n.MSG after the number in the LASTREAD file.
std::FILE* CreateStoredMessage(Ui& ui, const LogSettings& s, const std::string& dir,
                               std::string& path) {
  std::string resolved_dir = ResolveDosPath(dir);
  std::vector<std::string> lastread = FindFiles(resolved_dir, "LASTREAD.*");
  if (lastread.empty()) {
    ErrorBox(ui, "LASTREAD-Datei nicht gefunden"_cp);
    return nullptr;
  }
  unsigned char number[2];
  std::FILE* f = std::fopen((resolved_dir + "/" + lastread.front()).c_str(), "rb");
  bool read = f && std::fread(number, 1, 2, f) == 2;
  if (f) std::fclose(f);
  if (!read) {
    ErrorBox(ui, "LASTREAD-Datei konnte nicht geöffnet werden"_cp);
    return nullptr;
  }
  // The number is stored low byte first: bytes 44 and 1 give 300, so 301.MSG is tried first.
  // Numbers already taken are skipped, and 65534 is the highest one used.
  for (uint32_t k = (number[0] | number[1] << 8) + 1u;; ++k) {
    if (k >= kMessageNumberLimit) {
      ErrorBox(ui, "Zu viele Netmails vorhanden"_cp);
      return nullptr;
    }
    path = ResolveDosPath(dir + std::to_string(k) + ".MSG");
    if (!FileExists(path)) break;
  }
  // The x makes the opening fail if the file has appeared since the check, so no existing message
  // is overwritten.
  f = std::fopen(path.c_str(), "wbx");
  if (!f) return nullptr;
  DateTime now = ui.clock->Now();
  Put(f, StoredMessageHeader(OwnAddress(s), now));
  Put(f, NetmailKludges(OwnAddress(s)));
  return f;
}

// ZENTAR.PKT: appended to when it exists, otherwise created with one message.
std::FILE* OpenPacket(Ui& ui, const LogSettings& s, const std::string& dir, std::string& path) {
  path = ResolveDosPath(dir + std::string(kPacketName));
  // An existing packet gets no new headers: its terminator comes off and the log text carries on
  // in its last message.
  if (FileExists(path)) return OpenForAppending(path, LogKind::kPacket);
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) return nullptr;
  DateTime now = ui.clock->Now();
  Put(f, PacketHeader(OwnAddress(s), now));
  Put(f, PackedMessageHeader(OwnAddress(s), now));
  Put(f, NetmailKludges(OwnAddress(s)));
  return f;
}

std::string Stamp(Ui& ui) {
  return LogTimeStamp(ui.clock->Now());
}

}  // namespace

// An open file is left alone, and file_kind with it, so CloseLog still writes the terminator that
// fits that file.
void ForgetLogFile(ReadingLog& log) {
  log.assigned_path.clear();
  log.assigned_kind = LogKind::kPlain;
}

bool OpenLog(Ui& ui, ReadingLog& log) {
  if (log.file) return true;
  // Going by the remembered path keeps a stored message in one file; a fresh search would take a
  // new number at each opening.
  if (!log.assigned_path.empty()) {
    log.file = OpenForAppending(log.assigned_path, log.assigned_kind);
    log.file_kind = log.assigned_kind;
    return log.file != nullptr;
  }
  const LogSettings& s = log.settings;
  LogKind kind = NetmailKind(s);
  std::string path;
  std::FILE* f = nullptr;
  if (kind == LogKind::kPlain) {
    path = ResolveDosPath(s.log);
    f = std::fopen(path.c_str(), "ab");
  } else {
    // NetmailKind has made sure of at least six characters, so the subtraction cannot wrap.
    // "C:\MAIL\*.MSG" leaves "C:\MAIL".
    std::string dir = s.log.substr(0, std::min(s.log.size() - 6, kMaxMailDirLength));
    // "\*.MSG" leaves nothing and "C:\*.MSG" leaves "C:"; both need the backslash back to mean the
    // root directory.
    if (dir.empty() || dir.back() == ':') dir += '\\';
    if (!IsDirectory(ResolveDosPath(dir))) {
      ErrorBox(ui, std::string("Mail-Verzeichnis "_cp) + dir.substr(0, 30) +
                       std::string(" nicht gefunden"_cp));
      return false;
    }
    if (dir.back() != '\\') dir += '\\';
    f = kind == LogKind::kStoredMessage ? CreateStoredMessage(ui, s, dir, path)
                                        : OpenPacket(ui, s, dir, path);
  }
  if (!f) return false;
  if (std::ferror(f)) NoteWriteError(log, errno);  // the netmail headers
  log.file = f;
  log.file_kind = kind;
  log.assigned_path = path;
  log.assigned_kind = kind;
  return true;
}

void CloseLog(ReadingLog& log) {
  if (!log.file) return;
  // The terminator has to go out while file is still set, because Put drops everything without an
  // open file.
  Put(log, Terminator(log.file_kind));
  if (std::fflush(log.file) != 0 || std::ferror(log.file)) NoteWriteError(log, errno);
  if (std::fclose(log.file) != 0) NoteWriteError(log, errno);
  log.file = nullptr;
}

void SayLogWriteError(Ui& ui, ReadingLog& log) {
  if (!log.write_error || log.write_error_said) return;
  log.write_error_said = true;
  ErrorBox(ui, std::string("Kann nicht in Logfile schreiben"_cp) + ": " +
                   VisibleControls(log.assigned_path) + " (Fehler " +
                   std::to_string(log.write_error) + ")");
}

// While a reading run is logging, its file stays open from start to end, and a report goes
// into that open file without closing it; otherwise the log is opened for the one line.
void ReportMessage(Ui& ui, ReadingLog& log, std::string_view text, bool wait, int help_topic) {
  if (!log.batch || log.settings.log.empty()) {
    MessageBox(ui, text, wait, help_topic > 0 ? -help_topic : 0);
    return;
  }
  MirrorMessage(ui, text);
  // Closing a run's file here would put the netmail terminator in the middle of its text and lose
  // the run's later lines.
  bool opened_here = !log.file;
  if (opened_here && !OpenLog(ui, log)) {
    ErrorBox(ui, "Kann nicht in Logfile schreiben"_cp);
    return;
  }
  Put(log, "\r\n" + Stamp(ui) + "  ");
  PutText(log, text);
  Put(log, "\r\n\r\n");
  if (opened_here) CloseLog(log);
  SayLogWriteError(ui, log);
}

void StartReadingLog(Ui& ui, ReadingLog& log, std::string_view source) {
  log.log_open = false;
  if (log.settings.log.empty()) return;
  CloseLog(log);
  if (OpenLog(ui, log)) {
    log.log_open = true;
    Put(log, "\r\n" + Stamp(ui) + "  Kurse" + std::string(source) + " einlesen\r\n");
    return;
  }
  constexpr std::string_view kCannotOpen = "Log-Datei konnte nicht geöffnet werden"_cp;
  if (!log.batch) {
    ErrorBox(ui, kCannotOpen);
    return;
  }
  // In a batch run the box stays for four seconds instead of waiting for a key, then the exception
  // ends the function with exit code 10.
  MessageBox(ui, kCannotOpen, false);
  PresentScreen(ui);
  ui.clock->SleepMs(4000);
  CloseMessageBox(ui);
  throw ProgramExit{10};
}

void WriteLogText(ReadingLog& log, std::string_view text) {
  if (!log.log_open) return;
  StartLine(log, text);
  PutText(log, text);
}

void WriteLogLine(ReadingLog& log, std::string_view text) {
  if (!log.log_open) return;
  StartLine(log, text);
  PutText(log, text);
  Put(log, "\r\n");
}

void EndReadingLog(Ui& ui, ReadingLog& log, std::string_view end_text) {
  if (!log.log_open) return;
  // Cleared before writing, so a second call for the same run returns at the check above.
  log.log_open = false;
  Put(log, "\r\n\r\n" + Stamp(ui) + "  Einlesen" + std::string(end_text) + "\r\n\r\n");
  CloseLog(log);
  SayLogWriteError(ui, log);
}

// A higher loglev lets more categories through: 5 logs categories 1 to 5, 2 logs only 4 and 5, and
// 0 logs none.
bool CaptureMessageLogged(int category, int loglev) {
  return 5 - category < loglev;
}

}  // namespace zentar
