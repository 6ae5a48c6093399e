/*
 * Passes capture messages to the reading log and, when a user is present, draws them in a
 * scrolling area below a grid of page status cells. Message text goes to the log first and then to
 * the screen, or into a temporary file while the screen is frozen; the next arriving page after
 * the freeze replays that file. The acquisition reports progress through the status calls, which
 * mark one cell per table entry and highlight the latest ones. ShowPages has to lay out the grid
 * before those marks make sense.
 */
#include "teletext/capture_screen.h"

#include <algorithm>

#include "log/reading_log.h"
#include "platform/dos_files.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr const char* kFreezeFile = "FREEZE$$.TMP";
constexpr uint8_t kRingAttr = 0x79, kRingFailedAttr = 0x7C, kFailedAttr = 0x74;
// The row just under the top edge that ShowCaptureScreen draws at row 14; the two must move
// together.
constexpr int kMessageTop = 15;

}  // namespace

void CaptureLog::Message(std::string_view text, int category) {
  if (log_ && log_->log_open && CaptureMessageLogged(category, loglev_)) WriteLogText(*log_, text);
}

void CaptureLog::LogLine(std::string_view text) {
  if (log_ && log_->log_open && loglev_ > 0) WriteLogText(*log_, text);
}

CaptureScreen::CaptureScreen(Ui& ui, ReadingLog* log, int loglev, int circuits,
                             std::string input_dir)
    : CaptureLog(log, loglev), ui_(ui), circuits_(circuits), input_dir_(std::move(input_dir)) {}

CaptureScreen::~CaptureScreen() {
  if (freeze_file_) std::fclose(freeze_file_);
}

std::string CaptureScreen::FreezePath() const {
  return input_dir_.empty() ? kFreezeFile : input_dir_ + "/" + kFreezeFile;
}

void CaptureScreen::Message(std::string_view text, int category) {
  CaptureLog::Message(text, category);
  if (freeze) {
    // Opened only when the first message is held back. If that fails, the text reaches the log at
    // most, not the screen.
    if (!freeze_file_) freeze_file_ = std::fopen(FreezePath().c_str(), "w+b");
    if (freeze_file_) std::fwrite(text.data(), 1, text.size(), freeze_file_);
    return;
  }
  WriteMessageArea(text);
}

void CaptureScreen::Prompt(std::string_view text) {
  if (!freeze) WriteMessageArea(text);
}

void CaptureScreen::ReplayFrozenMessages() {
  if (!freeze_file_) return;
  // Besides going back to the start, this is the repositioning C demands between writing and
  // reading one stream.
  std::rewind(freeze_file_);
  std::string line;
  bool first = true;
  while (ReadTextLine(freeze_file_, line)) {
    // Breaks are put back between lines but not before the first, so the replay adds no blank line
    // of its own.
    WriteMessageArea(first ? line : "\r\n" + line);
    first = false;
  }
  std::fclose(freeze_file_);
  freeze_file_ = nullptr;
  std::remove(FreezePath().c_str());
}

void CaptureScreen::PageArriving() {
  if (!freeze) ReplayFrozenMessages();
}

// The message area: inside the messages' frame of the capture screen, columns 4 to 77 and
// lines 15 to the one above the frame's bottom edge; CR goes to the start of the line, LF
// down, scrolling the area when it is full.
void CaptureScreen::WriteMessageArea(std::string_view text) {
  Screen& s = ui_.screen;
  const int first_col = 4, last_col = s.Cols() - 3;
  int bottom = std::max(kMessageTop, s.Rows() - 2);
  uint8_t attr = s.text_attr;
  auto scroll = [&] {
    // PutChar takes row before column, CellChar and CellAttr column before row.
    for (int r = kMessageTop; r < bottom; ++r)
      for (int c = first_col; c <= last_col; ++c)
        PutChar(s, r, c, CellChar(s, c, r + 1), CellAttr(s, c, r + 1));
    FillCells(s, bottom, first_col, last_col - first_col + 1, MakeCell(' ', attr));
  };
  auto next_line = [&] {
    message_col = first_col;
    if (++message_row > bottom) {
      scroll();
      message_row = bottom;
    }
  };
  if (message_col < first_col) message_col = first_col;
  for (char ch : text) {
    if (ch == '\r') {
      message_col = first_col;
    } else if (ch == '\n') {
      // A bare LF keeps the column, so next_line's return to the left edge is undone here.
      int col = message_col;
      next_line();
      message_col = col;
    } else {
      // Wrapping waits for the next character: a line filled exactly to last_col and followed by
      // CR LF leaves no empty line behind.
      if (message_col > last_col) next_line();
      PutChar(s, message_row, message_col++, static_cast<uint8_t>(ch), attr);
    }
  }
}

// A status character in the entry's cell; the cell joins the highlight ring of the most
// recently processed entries (as many as there are circuits in use).
void CaptureScreen::Status(const PageEntry& e, char ch, bool highlight) {
  int col, row;
  if (!StatusCell(e, col, row)) return;
  Screen& s = ui_.screen;
  PutChar(s, row, col, static_cast<uint8_t>(ch), s.text_attr);
  if (!highlight) return;
  // One to four slots: with circuits_ at 3, the fifth highlight takes the first one's slot and
  // resets its cell's colour.
  std::size_t size = static_cast<std::size_t>(std::clamp(circuits_, 0, 3) + 1);
  if (ring_.size() != size) {
    ring_.assign(size, {0, 0});
    ring_pos_ = 0;
  }
  auto& slot = ring_[ring_pos_];
  // Column 0 marks a slot not used yet. A cell replacing itself is left alone, and a '#' keeps a
  // failure colour after leaving the ring.
  if (slot.first && slot != std::make_pair(col, row)) {
    bool failed = CellChar(s, slot.first, slot.second) == '#';
    SetAttrs(s, slot.second, slot.first, 1, failed ? kFailedAttr : s.text_attr);
  }
  slot = {col, row};
  ring_pos_ = (ring_pos_ + 1) % size;
  SetAttrs(s, row, col, 1, ch == '#' ? kRingFailedAttr : kRingAttr);
}

void CaptureScreen::Highlight(const PageEntry& e) {
  int col, row;
  if (!StatusCell(e, col, row)) return;
  // Writes back the character already in the cell, so only the colour and the ring change.
  Status(e, static_cast<char>(CellChar(ui_.screen, col, row)), true);
}

void CaptureScreen::ArrivedSubcode(const PageTable& table, uint16_t page,
                                   std::string_view subcode) {
  int col, row;
  if (!ArrivedSubcodeCell(table, page, col, row)) return;
  Screen& s = ui_.screen;
  WriteTextAttr(s, col, row, "/" + std::string(subcode.substr(0, 4)), s.text_attr);
}

// Only shows the prompt, even during a freeze; the wait for Enter happens in Serve.
bool CaptureScreen::AskRowConfirmation() {
  Beep(ui_, 250, 100);
  WriteMessageArea("\r\nCR...");
  return true;
}

void CaptureScreen::Serve(Acquisition& a, StepState state) {
  // A nested call returns at once, leaving the held page to the outer loop.
  if (confirming_) return;
  confirming_ = true;
  while (state == StepState::kAwaitingConfirmation) {
    while (ReadKeyPress(ui_).ch != key::kEnter) {
    }
    ConfirmHeldPage(a);
    // The step after a confirmation may stop at another row, hence the loop.
    state = AcquisitionStep(a, a.all_done);
  }
  confirming_ = false;
}

void CaptureScreen::ShowPages(const PageTable& table) {
  Screen& s = ui_.screen;
  int groups = 0;
  for (const PageEntry& e : table) groups = std::max<int>(groups, e.screen_group);
  // At most three groups of 20 columns get a heading, starting at columns 8, 28 and 48.
  for (int j = 0; j <= std::min(groups, 2); ++j)
    WriteTextAttr(s, 3 + j * 20 + 5, 4, "01234567890", s.text_attr);
  for (const PageEntry& e : table) {
    int col, row;
    if (!StatusCell(e, col, row)) continue;
    char page[8];
    std::snprintf(page, sizeof page, "%03u", static_cast<unsigned>(e.page % 1000));
    WriteTextAttr(s, 3 + e.screen_group * 20 + 1, row, page, s.text_attr);
    PutChar(s, row, col, 'o', s.text_attr);
  }
}

}  // namespace zentar
