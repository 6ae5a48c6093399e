// The report operation and the reading log: a plain text file, or a FidoNet netmail to the
// sysop of the own node (a stored message "n.MSG" or the packet ZENTAR.PKT in a mail directory).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zentar {

struct Ui;

struct LogSettings {
  std::string log;                        // the LOG setting as read (upper-case); empty: no log
  uint16_t net = 0, node = 0, point = 0;  // own FidoNet address from ADDRSS; net 0: none
  int loglev = 5;
};

enum class LogKind { kPlain, kStoredMessage, kPacket };

struct ReadingLog {
  LogSettings settings;
  bool batch = false;     // a batch run: reports go to the log instead of message boxes
  bool log_open = false;  // a reading run is logging
  // The file every opening appends to once one was opened; empty: none yet.
  std::string assigned_path;
  LogKind assigned_kind = LogKind::kPlain;
  std::FILE* file = nullptr;  // the log file while it is open
  LogKind file_kind = LogKind::kPlain;
  // The first failed write, flush or close of the log (an errno value), and whether it was
  // said; a batch run that lost log lines does not end as done.
  int write_error = 0;
  bool write_error_said = false;
  bool at_line_start = true;  // the last byte written ended a line
};

// The configuration was read again or LOG changed: the next opening starts afresh.
void ForgetLogFile(ReadingLog& log);
// Opens the log for appending (creating it, or a new netmail, as needed); true at once when it
// is open already. Failures of the netmail form are shown in waiting message boxes.
bool OpenLog(Ui& ui, ReadingLog& log);
void CloseLog(ReadingLog& log);

// A message of a long-running function: a message box, or in a batch run a log line.
void ReportMessage(Ui& ui, ReadingLog& log, std::string_view text, bool wait, int help_topic);
// Says a failed writing of the log once: "Kann nicht in Logfile schreiben" with the file and the
// error number, in a message box (and so on stderr in a run without a terminal).
void SayLogWriteError(Ui& ui, ReadingLog& log);

// The start line of a reading run; source is " aus VT" for teletext, empty for files.
void StartReadingLog(Ui& ui, ReadingLog& log, std::string_view source);
// While a run is logging: the text and a line end; WriteLogText writes the text as it is (for
// messages that bring their own line ends). A text that does not begin with a line end starts
// on a new line when the log's last line has not ended. Texts that go into the log (these and
// reports) may quote files: their control bytes other than CR and LF are written visibly
// (VisibleControls), so the log and a netmail's message text hold no escape sequence and no NUL
// from them.
void WriteLogLine(ReadingLog& log, std::string_view text);
void WriteLogText(ReadingLog& log, std::string_view text);
// The end line (" beendet" or " abgebrochen"); only the first one of a run is written.
void EndReadingLog(Ui& ui, ReadingLog& log, std::string_view end_text);

// Whether a capture message of the category (1..5) goes into the log at the LOGLEV setting.
bool CaptureMessageLogged(int category, int loglev);

}  // namespace zentar
