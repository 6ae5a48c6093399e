#include "teletext/acquisition.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "teletext/page_rows.h"

namespace zentar {

// A page on its way into its page file, from its arrival to its status; a row error the user
// is to confirm holds it across steps.
struct HeldPage {
  int circuit = 0;
  std::size_t entry = 0;  // into the page table
  TeletextPage page;
  uint16_t subcode = 0;
  std::string name, path;
  SafeFile out;
  bool wrote = false;          // a line is in the page file
  bool error_heading = false;  // "Fehler in Seite" was said
  bool confirmed = false;      // the user confirmed the row error it waits for
};

namespace {

// The remainder keeps the number within three digits, so 1230 gives "230" and 5 gives "005".
std::string PageText(uint16_t page) {
  char t[8];
  std::snprintf(t, sizeof t, "%03u", static_cast<unsigned>(page % 1000));
  return t;
}

std::string InputPath(const Acquisition& a, const std::string& name) {
  return a.input_dir.empty() ? name : a.input_dir + "/" + name;
}

// Logged lines of the acquisition itself (give-ups, time-outs).
void LogGiveUp(Acquisition& a, const std::string& text) {
  if (a.events) a.events->LogLine(text);
}

void ShowStatus(Acquisition& a, const PageEntry& e, char ch, bool highlight = true) {
  if (a.events) a.events->Status(e, ch, highlight);
}

// The control file positioned so that the next line read is line number `line`.
void SeekControlLine(Acquisition& a, int line) {
  if (a.control_line >= line) {
    std::rewind(a.control_file);
    a.control_line = 0;
  }
  std::string skipped;
  while (a.control_line < line - 1 && ReadTextLine(a.control_file, skipped, 255)) ++a.control_line;
}

std::string SubcodeDigits(uint16_t subcode) {
  char t[16];
  std::snprintf(t, sizeof t, "%04u", static_cast<unsigned>(subcode % 10000));
  return t;
}

std::string PageFileName(uint16_t page, uint16_t subcode) {
  return std::to_string(page) + "-" + std::to_string(subcode) + ".KRS";
}

bool Request(Acquisition& a, uint16_t page, uint8_t selector) {
  const bool same_circuit = (selector & 0x80) != 0;  // the driver leaves the circuit alone in it
  if (!a.driver->RequestPage(PageText(page), selector)) return false;
  int c = selector & 0x7F;
  if (c >= kCircuitCount) return true;
  CircuitRequest& r = a.requests[static_cast<std::size_t>(c)];
  // the same page asked for again on its circuit keeps its deadline: a page whose arrivals
  // never match (another subpage) is still given up in time
  if (same_circuit && r.page == page) return true;
  r = {page, HundredthsSinceMidnight(*a.clock), {}};
  return true;
}

// The row lines of the held page's entry against the page, written into its page file: true
// at the end of its rows, false at a row error the user is asked to confirm (the page stays
// held, and the next call goes on with the row after it).
bool WriteRows(Acquisition& a, HeldPage& h) {
  PageEntry& e = a.table[h.entry];
  std::string line;
  const std::string where = std::to_string(e.page) + "/" + std::to_string(h.subcode);
  while (ReadTextLine(a.control_file, line, 255)) {
    ++a.control_line;
    RowCheck r = CheckRowLine(h.page.data(), line, e.rows_matched);
    if (r.end) break;
    if (r.matched && r.row != r.wanted_row)
      ReportCaptureMessage(a,
                           "\r\nSeite " + where + ": Zeile " + std::to_string(r.wanted_row) +
                               " durch Zeile " + std::to_string(r.row) + " ersetzt",
                           3);
    bool last_attempt = e.attempts + 1 >= a.settings.vttry;
    bool confirm = false;
    if (!r.matched && r.file_line && last_attempt) {
      if (!h.error_heading) ReportCaptureMessage(a, "\r\nFehler in Seite " + where, 4);
      h.error_heading = true;
      ReportCaptureMessage(a,
                           "\r\nFehler in folgender Zeile:\r\n" +
                               PageRowText(h.page.data(), r.row) + "\r\nErwartet wurde:\r\n" +
                               r.pattern,
                           4);
      confirm = a.settings.vttry == 0 && a.events && a.events->AskRowConfirmation();
    }
    if (r.file_line) {
      std::string text = *r.file_line + "\r\n";
      std::fwrite(text.data(), 1, text.size(), h.out.file);
      h.wrote = true;
    }
    if (!r.matched && r.file_line) e.done = false;
    if (confirm) return false;
  }
  return true;
}

// The rest of a page after its rows: the page file in place, the record for the parser, the
// status.
void FinishEntry(Acquisition& a, HeldPage& h) {
  PageEntry& e = a.table[h.entry];
  bool wrote = h.wrote;
  bool flushed = !wrote || CommitReplace(h.out) == 0 || h.out.replaced;
  if (!flushed) {
    ReportCaptureMessage(a, "\r\nPlattenfehler bei File-Refresh (Disk write error)", 5);
    a.disk_error = true;
    // a page file that did not reach the disk whole is never read: the page counts as not
    // received, and is tried again while its attempts last
    wrote = false;
    e.done = false;
  }
  if (!wrote) {
    std::remove(h.path.c_str());
  } else if (e.done || a.settings.vtall) {
    PageFileRecord r;
    r.file_name = h.name;
    r.done = e.done;
    r.entry_index = static_cast<uint32_t>(h.entry + 1);
    r.format = e.format;
    a.page_files.push_back(r);
  }
  char status;
  if (e.done) {
    status = e.duplicate_follows ? '&' : '!';
  } else {
    ++e.attempts;
    if (e.attempts >= a.settings.vttry) {
      status = '#';
      e.done = true;
    } else {
      status = static_cast<char>('0' + e.attempts % 10);
    }
  }
  ShowStatus(a, e, status);
  if (status == '#' || !a.settings.vttemp) AppendPageText(a, h.page, h.path, true);
}

// The arrival of entry k's page on circuit c: the page file, the status, the record for the
// parser. False when the page is held for a confirmation.
bool ProcessEntry(Acquisition& a, int c, std::size_t k, const TeletextPage& page,
                  uint16_t subcode) {
  PageEntry& e = a.table[k];
  ++e.arrivals;
  if (e.done) {
    if (a.events) a.events->Highlight(e);
    return true;
  }
  if (e.parsing) return true;
  ShowStatus(a, e, '?', false);
  if (a.events) a.events->PageArriving();
  auto h = std::make_shared<HeldPage>();
  h->circuit = c;
  h->entry = k;
  h->page = page;
  h->subcode = subcode;
  h->name = PageFileName(e.page, subcode);
  h->path = InputPath(a, h->name);
  // written beside its name, which it takes only when complete
  if (int error = BeginReplace(h->out, h->path)) {
    ReportCaptureMessage(
        a, "\r\nFehler " + std::to_string(error) + " bei Dateierzeugung: " + h->name, 5);
    a.disk_error = true;
    return true;
  }
  e.done = true;
  SeekControlLine(a, e.first_row_line);
  ConvertPageText(h->page);
  if (e.log_info) AppendPageText(a, h->page, a.info_file, false);
  if (e.format.datum == 0) {
    // the header row, its first columns (no text) holding the subcode that came: four digits
    // alone are no date, so the date search passes over them
    std::string header = PageRowText(h->page.data(), 0);
    header.replace(1, 4, SubcodeDigits(subcode));
    header += "\r\n";
    std::fwrite(header.data(), 1, header.size(), h->out.file);
    h->wrote = true;
  }
  if (!WriteRows(a, *h)) {
    a.held = std::move(h);
    return false;
  }
  FinishEntry(a, *h);
  return true;
}

// After an arrival on circuit c (k: the entry that came, or the table's size for none): the
// page stays requested while an entry of it is outstanding and may still come.
void AfterArrival(Acquisition& a, int c, std::size_t k) {
  const uint16_t p = a.requests[static_cast<std::size_t>(c)].page;
  bool again = false;
  for (PageEntry& e : a.table) {
    if (e.page != p || e.done) continue;
    if (e.arrivals > 0 || k >= a.table.size() || a.table[k].arrivals < a.settings.vtrep) {
      again = true;
      break;
    }
    e.done = true;
    e.given_up = true;
    LogGiveUp(a, "\r\nSeite " + std::to_string(p) + "/" + std::to_string(e.subpage) +
                     " wird offenbar nicht gesendet");
    ShowStatus(a, e, '-', false);
  }
  if (again)
    Request(a, p, static_cast<uint8_t>(0x80 | c));
  else
    FreeCircuitAndRequestNext(a, c);
}

// The page that arrived on circuit c. False when it is held for a confirmation.
bool HandleArrival(Acquisition& a, int c) {
  const uint16_t p = a.requests[static_cast<std::size_t>(c)].page;
  TeletextPage page;
  page.fill(' ');
  a.driver->ReadPage(c, page);
  StripParity(page);
  Subcode s = DecodeSubcode(page);
  if (a.events) a.events->ArrivedSubcode(a.table, p, s.text);
  std::size_t k = a.table.size();  // no entry
  if (s.decimal)
    for (std::size_t i = 0; i < a.table.size(); ++i)
      if (a.table[i].page == p && a.table[i].subpage == s.number) {
        k = i;
        break;
      }
  if (k < a.table.size()) {
    if (!ProcessEntry(a, c, k, page, s.number)) return false;
  } else {
    a.requests[static_cast<std::size_t>(c)].other_subcode = s.text;
  }
  AfterArrival(a, c, k);
  return true;
}

void CheckTimeout(Acquisition& a, int c) {
  const CircuitRequest& r = a.requests[static_cast<std::size_t>(c)];
  int32_t elapsed = HundredthsSinceMidnight(*a.clock) - r.time;
  if (elapsed < 0) elapsed += kHundredthsPerDay;
  if (elapsed <= kPageTimeout) return;
  const uint16_t p = r.page;
  LogGiveUp(a, "\r\nSeite " + std::to_string(p) + " seit 3 Minuten nicht mehr eingetroffen");
  // it did come, but only as another subpage than the control file names: say which one
  bool arrived = false;
  for (const PageEntry& e : a.table)
    if (e.page == p && e.arrivals > 0) arrived = true;
  const std::string sent = arrived ? std::string() : r.other_subcode;
  if (!sent.empty())
    ReportCaptureMessage(a, "\r\nSeite " + PageText(p) + " sendet Unterseite " + sent, 5);
  for (PageEntry& e : a.table)
    if (e.page == p && !e.done) {
      e.done = true;
      e.given_up = true;
      e.sent_subcode = sent;
      ShowStatus(a, e, '-', false);
    }
  FreeCircuitAndRequestNext(a, c);
}

}  // namespace

// Starts again from 0 at midnight, so differences need the correction made in CheckTimeout.
int32_t HundredthsSinceMidnight(Clock& clock) {
  DateTime t = clock.Now();
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

// Each screen group takes 20 columns. Group 1, subpage 3 and screen row 5 give column 31 and row
// 9. Where an entry has no cell, the result is false and col and row stay unset.
bool StatusCell(const PageEntry& e, int& col, int& row) {
  if (e.screen_group > 2) return false;
  int area_col = e.screen_group * 20 + 5 + e.subpage;
  if (e.subpage == kRetiredSubpage || area_col > 74) return false;
  col = 3 + area_col;
  row = 3 + e.screen_row + 1;
  return true;
}

bool ArrivedSubcodeCell(const PageTable& table, uint16_t page, int& col, int& row) {
  const PageEntry* first = nullptr;
  for (const PageEntry& e : table) {
    if (e.page != page) continue;
    if (!first) first = &e;
    if (e.subpage != kRetiredSubpage && e.subpage >= 10) return false;
  }
  if (!first || first->screen_group > 2) return false;
  col = 3 + first->screen_group * 20 + 15;
  row = 3 + first->screen_row + 1;
  return true;
}

void BeginAcquisition(Acquisition& a) {
  if (a.control_file) std::rewind(a.control_file);
  a.control_line = 0;
  a.requests = {};
  a.pending.clear();
  a.page_files.clear();
  a.held.reset();
  a.all_done = false;
  a.ticks = 0;
}

void QueuePageRequest(Acquisition& a, uint16_t page, bool again) {
  uint8_t selector = 0;
  // A repeated request reuses the circuit that already has the page. If the page is still waiting
  // in the queue, nothing is done, so it is not queued twice.
  if (again) {
    int found = -1;
    for (int c = 0; c <= std::min(a.settings.vtmax, kCircuitCount - 1); ++c)
      if (a.requests[static_cast<std::size_t>(c)].page == page) {
        found = c;
        break;
      }
    if (found >= 0)
      selector = static_cast<uint8_t>(0x80 | found);
    else if (std::find(a.pending.begin(), a.pending.end(), page) != a.pending.end())
      return;
  }
  // A page the driver does not accept now waits at the end of the queue until
  // FreeCircuitAndRequestNext takes it up.
  if (!Request(a, page, selector)) a.pending.push_back(page);
}

void FreeCircuitAndRequestNext(Acquisition& a, int circuit) {
  // Must come before the request, so that the next page can take this circuit. The page leaves the
  // queue after it was accepted, so a refusal keeps its place at the front.
  a.driver->CircuitInUse[static_cast<std::size_t>(circuit)] = false;
  if (a.pending.empty()) return;
  if (Request(a, a.pending.front(), 0)) a.pending.erase(a.pending.begin());
}

StepState AcquisitionStep(Acquisition& a, bool& all_done) {
  int last = std::min(a.settings.vtmax, kCircuitCount - 1);
  int first = 0;
  if (a.held) {
    // the held page goes on with the row after the one confirmed, then its circuit
    if (!a.held->confirmed) return StepState::kAwaitingConfirmation;
    std::shared_ptr<HeldPage> h = a.held;
    h->confirmed = false;
    if (!WriteRows(a, *h)) return StepState::kAwaitingConfirmation;
    a.held.reset();
    FinishEntry(a, *h);
    AfterArrival(a, h->circuit, h->entry);
    if (a.driver->CircuitInUse[static_cast<std::size_t>(h->circuit)]) CheckTimeout(a, h->circuit);
    first = h->circuit + 1;
  }
  for (int c = first; c <= last; ++c) {
    if (!a.driver->CircuitInUse[static_cast<std::size_t>(c)]) continue;
    if (a.driver->PageArrived(c) && !HandleArrival(a, c)) return StepState::kAwaitingConfirmation;
    // also after an arrival: a page that keeps coming as another subpage still has its time
    if (a.driver->CircuitInUse[static_cast<std::size_t>(c)]) CheckTimeout(a, c);
  }
  all_done = true;
  for (int c = 0; c <= last; ++c)
    if (a.driver->CircuitInUse[static_cast<std::size_t>(c)]) all_done = false;
  return StepState::kRunning;
}

StepState AcquisitionTick(Acquisition& a) {
  if (++a.ticks <= kTickInterval)
    return a.held ? StepState::kAwaitingConfirmation : StepState::kRunning;
  a.ticks = 0;
  if (a.teletext && a.driver) return AcquisitionStep(a, a.all_done);
  return StepState::kRunning;
}

void ConfirmHeldPage(Acquisition& a) {
  if (a.held) a.held->confirmed = true;
}

void ReportCaptureMessage(Acquisition& a, std::string_view text, int category) {
  if (a.events) a.events->Message(text, category);
}

bool AppendPageText(Acquisition& a, const TeletextPage& page, const std::string& path, bool dump) {
  auto failed = [&a, &path](int error) {
    std::string name = std::filesystem::path(path).filename().string();
    ReportCaptureMessage(
        a, name + " konnte nicht geschrieben werden (Fehler " + std::to_string(error) + ")", 5);
    return false;
  };
  std::string text;
  if (dump) text += "@@@@@\r\n\r\n";
  for (int row = 0; row < 24; ++row) {
    std::string r = PageRowText(page.data(), row);
    r.erase(r.find_last_not_of(' ') + 1);
    if (row == 0) {
      if (r.empty()) r = " ";
      r[0] = '@';
    }
    if (dump) {
      char n[4];
      std::snprintf(n, sizeof n, "%02d", row);
      text += n;
    }
    text += r + "\r\n";
  }
  text += "\r\n\r\n";
  if (dump) {
    // the dump goes into a page file, which the next reading of INPUT may take: it is there
    // whole (after what the file held) or not at all, never cut off by a full disk
    int error = AppendToFile(path, text);
    return error == 0 || failed(error);
  }
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return failed(errno);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
            CommitToDisk(f);
  int error = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok || failed(error);
}

}  // namespace zentar
