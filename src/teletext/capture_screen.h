// The events of a capture run (see AcquisitionEvents): CaptureLog writes the reading log, all
// that a run without a user has; CaptureScreen adds the capture screen of a run with one: the
// status characters of the pages with their highlight ring, the subcodes that came, the
// message area with its cursor, the freeze file that holds messages while a dialog covers the
// screen, and the Enter key that confirms a row error. Only CaptureScreen reads keys, and only
// in Serve, never inside an acquisition step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "teletext/acquisition.h"

namespace zentar {

struct Ui;
struct ReadingLog;

// A run's messages into the reading log: a message when LOGLEV logs its category, the
// acquisition's own lines when LOGLEV is above 0; nothing while the log is not open.
class CaptureLog : public AcquisitionEvents {
 public:
  CaptureLog(ReadingLog* log, int loglev) : log_(log), loglev_(loglev) {}
  void Message(std::string_view text, int category) override;
  void LogLine(std::string_view text) override;

 private:
  ReadingLog* log_;  // may be null
  int loglev_;
};

// The capture screen as the acquisition and the reading's dialogs write on it; the window and
// its frames are drawn by whoever opens it (ShowCaptureScreen).
class CaptureScreen : public CaptureLog {
 public:
  // circuits: VTMAX, the highest circuit in use (the highlight ring has one cell more);
  // input_dir: where the freeze file is kept.
  CaptureScreen(Ui& ui, ReadingLog* log, int loglev, int circuits, std::string input_dir);
  ~CaptureScreen() override;  // the freeze file closed
  CaptureScreen(const CaptureScreen&) = delete;
  CaptureScreen& operator=(const CaptureScreen&) = delete;

  // Into the log as CaptureLog has it, and onto the message area, or into the freeze file
  // while a dialog covers the screen.
  void Message(std::string_view text, int category) override;
  void Status(const PageEntry& entry, char status, bool highlight) override;
  void Highlight(const PageEntry& entry) override;
  void ArrivedSubcode(const PageTable& table, uint16_t page, std::string_view subcode) override;
  void PageArriving() override;  // the frozen messages, once no dialog covers the screen
  // A beep and "CR..." in the message area.
  bool AskRowConfirmation() override;

  // What a step left: while a page waits for a confirmation, the keys up to Enter (others are
  // ignored), then the step goes on; until the acquisition runs again. Inside its own key wait
  // (a dialog's idle hook calls it) it does nothing: the acquisition rests meanwhile.
  void Serve(Acquisition& a, StepState state);

  // The ruler of the subpage columns and every page of the table with its status "o".
  void ShowPages(const PageTable& table);
  // Text for the message area only (a prompt), not for the log; nothing while frozen.
  void Prompt(std::string_view text);
  // The messages of the freeze file onto the message area; the file goes.
  void ReplayFrozenMessages();

  Ui& ui() { return ui_; }

  bool freeze = false;                    // a dialog covers the screen
  int message_col = 2, message_row = 15;  // where the message area writes next

 private:
  void WriteMessageArea(std::string_view text);
  std::string FreezePath() const;

  Ui& ui_;
  int circuits_;
  std::string input_dir_;
  std::FILE* freeze_file_ = nullptr;
  std::vector<std::pair<int, int>> ring_;  // highlighted status cells (column, row)
  std::size_t ring_pos_ = 0;
  bool confirming_ = false;  // Serve waits for Enter
};

}  // namespace zentar
