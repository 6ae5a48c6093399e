// Page acquisition: the pages of the control file handed to the decoder's four acquisition
// circuits (the rest waiting in turn), every arrival read, checked row by row against the
// control file and written as a page file for the price parser, and the rules that give up
// subpages that are not broadcast and pages that stop coming. One step never blocks: the
// capture run calls it in its loop, the parser's dialogs from their idle hook. What the
// acquisition has to tell (messages, status characters, a row error the user confirms) goes to
// its events; it draws nothing and reads no key itself.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "teletext/decoder_driver.h"
#include "teletext/page_table.h"

namespace zentar {

// The page last asked for on a circuit and when (hundredths of a second since midnight).
struct CircuitRequest {
  uint16_t page = 0;
  int32_t time = 0;           // of the first request: asking again does not move the deadline
  std::string other_subcode;  // a subcode of the page that arrived but was not asked for
};

// A page file waiting for the parser.
struct PageFileRecord {
  std::string file_name;
  bool done = false;
  uint32_t entry_index = 0;  // 1-based, into the page table
  PageFormat format;
};

struct AcquisitionSettings {
  int vtmin = 0, vtmax = 3;
  int vttry = 0;        // attempts before a page fails for good
  int vtrep = 0;        // arrivals of one subpage after which a missing subpage is given up
  bool vtall = false;   // page files of failed attempts go to the parser too
  bool vttemp = false;  // page files are temporary: no dump appended
  int loglev = 5;
};

struct Config;
AcquisitionSettings AcquisitionSettingsFromConfig(const Config& c);  // capture_settings.cpp

// What an acquisition tells whoever runs it: the capture screen with a user, the reading log
// alone in a batch run. The screen's members draw; every default does nothing.
class AcquisitionEvents {
 public:
  virtual ~AcquisitionEvents() = default;
  // A message of the capture and its category 1..5 (the log takes it when LOGLEV asks).
  virtual void Message(std::string_view text, int category) = 0;
  // A line for the log alone (a subpage given up, a page that stopped coming).
  virtual void LogLine(std::string_view text) = 0;
  // The status character of an entry; with highlight its cell joins the ring of the most
  // recently processed entries.
  virtual void Status(const PageEntry& /*entry*/, char /*status*/, bool /*highlight*/) {}
  // The highlight moved to a done entry's cell, which keeps its character.
  virtual void Highlight(const PageEntry& /*entry*/) {}
  // The subcode that arrived last on page (its text as broadcast).
  virtual void ArrivedSubcode(const PageTable& /*table*/, uint16_t /*page*/,
                              std::string_view /*subcode*/) {}
  // A page is about to be written: messages held back while a dialog covered the screen come.
  virtual void PageArriving() {}
  // A row of a page failed on its last attempt while VTTRY is 0: true when the user is asked
  // to confirm it. The step then ends with kAwaitingConfirmation and goes on with the page
  // once ConfirmHeldPage was called.
  virtual bool AskRowConfirmation() { return false; }
};

// How a step ended.
enum class StepState {
  kRunning,
  kAwaitingConfirmation,  // a page waits in the middle of its rows for the user's confirmation
};

struct HeldPage;  // a page whose writing waits for a confirmation

constexpr int32_t kPageTimeout = 18000;  // hundredths: 3 minutes
constexpr int32_t kHundredthsPerDay = 8640000;
constexpr int kTickInterval = 200;  // AcquisitionTick serves every 201st tick

// Everything a capture run shares with the acquisition.
struct Acquisition {
  DecoderDriver* driver = nullptr;
  Clock* clock = nullptr;
  AcquisitionEvents* events = nullptr;  // null: nothing is shown or logged
  AcquisitionSettings settings;
  PageTable table;
  std::FILE* control_file = nullptr;  // the run's control file, open for the whole run
  std::string input_dir = ".";        // where the page files are written
  std::string info_file = "VTINFO.TXT";
  bool teletext = true;  // a teletext run (AcquisitionTick serves only these)

  std::array<CircuitRequest, kCircuitCount> requests{};
  std::vector<uint16_t> pending;          // PendingPages, oldest first
  std::deque<PageFileRecord> page_files;  // PageFileList, oldest first
  bool all_done = false;
  bool disk_error = false;  // a page file could not be created or written: its page was lost
  uint8_t ticks = 0;

  // Internal state.
  int control_line = 0;            // lines of the control file read so far
  std::shared_ptr<HeldPage> held;  // the page of a step that waits for a confirmation
};

// The clock as CircuitRequest keeps it.
int32_t HundredthsSinceMidnight(Clock& clock);

// The start of the acquisition, after the control file was parsed: its row lines are read
// from its start again, no circuit has a request, nothing waits.
void BeginAcquisition(Acquisition& a);

void QueuePageRequest(Acquisition& a, uint16_t page, bool again);
void FreeCircuitAndRequestNext(Acquisition& a, int circuit);
// Every circuit in use looked at once: arrivals written, time-outs given up; all_done when no
// circuit is in use any more. While a page waits for a confirmation a step does nothing and
// ends with kAwaitingConfirmation; the step after ConfirmHeldPage goes on where it stopped.
StepState AcquisitionStep(Acquisition& a, bool& all_done);
// Every 201st call a step of a teletext run (into a.all_done).
StepState AcquisitionTick(Acquisition& a);
// The user confirmed the row error the held page waits for.
void ConfirmHeldPage(Acquisition& a);

// A message of the capture, to the events (the log, the message area).
void ReportCaptureMessage(Acquisition& a, std::string_view text, int category);

// The status cell of an entry: its page's line, the column of its subpage (screen cells);
// false when its column group is not shown.
bool StatusCell(const PageEntry& e, int& col, int& row);
// Where the subcode that arrived last is shown beside a page ("/0002" at the end of its
// column group): false when the group is not shown or a subpage from 10 on needs the cells.
bool ArrivedSubcodeCell(const PageTable& table, uint16_t page, int& col, int& row);

// Appends a converted page to a text file: the VTINFO.TXT form, or with dump the page-dump
// form (with "@@@@@" and row numbers) that the parser never reads prices from. The dump is
// appended through a safe replace: the file gets it whole or stays as it was (none, when there
// was none). False when the file could not be written (reported as a capture message).
bool AppendPageText(Acquisition& a, const TeletextPage& page, const std::string& path, bool dump);

}  // namespace zentar
