#include "teletext/acquisition.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "config/config.h"
#include "log/reading_log.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "teletext/page_rows.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr const char* kFreezeFile = "FREEZE$$.TMP";
constexpr uint8_t kRingAttr = 0x79, kRingFailedAttr = 0x7C, kFailedAttr = 0x74;
constexpr int kMessageTop = 15;

std::string PageText(uint16_t page) {
  char t[8];
  std::snprintf(t, sizeof t, "%03u", static_cast<unsigned>(page % 1000));
  return t;
}

std::string InputPath(const Acquisition& a, const std::string& name) {
  return a.input_dir.empty() ? name : a.input_dir + "/" + name;
}

bool Interactive(const Acquisition& a) {
  return a.ui != nullptr;
}

// Logged lines of the acquisition itself (give-ups, time-outs): only when the log is open and
// LOGLEV is above 0.
void LogGiveUp(Acquisition& a, const std::string& text) {
  if (a.log && a.log->log_open && a.settings.loglev > 0) WriteLogText(*a.log, text);
}

// The message area: inside the messages' frame of the capture screen, columns 4 to 77 and
// lines 15 to the one above the frame's bottom edge; CR goes to the start of the line, LF
// down, scrolling the area when it is full.
void WriteMessageArea(Acquisition& a, std::string_view text) {
  if (!a.ui) return;
  Screen& s = a.ui->screen;
  const int first_col = 4, last_col = s.Cols() - 3;
  int bottom = std::max(kMessageTop, s.Rows() - 2);
  uint8_t attr = s.text_attr;
  auto scroll = [&] {
    for (int r = kMessageTop; r < bottom; ++r)
      for (int c = first_col; c <= last_col; ++c)
        PutChar(s, r, c, CellChar(s, c, r + 1), CellAttr(s, c, r + 1));
    FillCells(s, bottom, first_col, last_col - first_col + 1, MakeCell(' ', attr));
  };
  auto next_line = [&] {
    a.message_col = first_col;
    if (++a.message_row > bottom) {
      scroll();
      a.message_row = bottom;
    }
  };
  if (a.message_col < first_col) a.message_col = first_col;
  for (char ch : text) {
    if (ch == '\r') {
      a.message_col = first_col;
    } else if (ch == '\n') {
      int col = a.message_col;
      next_line();
      a.message_col = col;
    } else {
      if (a.message_col > last_col) next_line();
      PutChar(s, a.message_row, a.message_col++, static_cast<uint8_t>(ch), attr);
    }
  }
}

// A status character in the entry's cell; the cell joins the highlight ring of the most
// recently processed entries (as many as there are circuits in use).
void ShowStatus(Acquisition& a, const PageEntry& e, char ch, bool highlight = true) {
  if (!a.ui) return;
  int col, row;
  if (!StatusCell(e, col, row)) return;
  Screen& s = a.ui->screen;
  PutChar(s, row, col, static_cast<uint8_t>(ch), s.text_attr);
  if (!highlight) return;
  std::size_t size = static_cast<std::size_t>(std::clamp(a.settings.vtmax, 0, 3) + 1);
  if (a.ring.size() != size) {
    a.ring.assign(size, {0, 0});
    a.ring_pos = 0;
  }
  auto& slot = a.ring[a.ring_pos];
  if (slot.first && slot != std::make_pair(col, row)) {
    bool failed = CellChar(s, slot.first, slot.second) == '#';
    SetAttrs(s, slot.second, slot.first, 1, failed ? kFailedAttr : s.text_attr);
  }
  slot = {col, row};
  a.ring_pos = (a.ring_pos + 1) % size;
  SetAttrs(s, row, col, 1, ch == '#' ? kRingFailedAttr : kRingAttr);
}

// The highlight moved to a done entry's cell, which keeps its character.
void RefreshHighlight(Acquisition& a, const PageEntry& e) {
  int col, row;
  if (!a.ui || !StatusCell(e, col, row)) return;
  ShowStatus(a, e, static_cast<char>(CellChar(a.ui->screen, col, row)));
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

// The row lines of entry e against the page, written into the open page file. True when a
// line was written.
bool WriteRows(Acquisition& a, PageEntry& e, TeletextPage& page, uint16_t subcode, std::FILE* out) {
  bool wrote = false;
  bool error_heading = false;
  std::string line;
  const std::string where = std::to_string(e.page) + "/" + std::to_string(subcode);
  while (ReadTextLine(a.control_file, line, 255)) {
    ++a.control_line;
    RowCheck r = CheckRowLine(page.data(), line, e.rows_matched);
    if (r.end) break;
    if (r.matched && r.row != r.wanted_row)
      ReportCaptureMessage(a,
                           "\r\nSeite " + where + ": Zeile " + std::to_string(r.wanted_row) +
                               " durch Zeile " + std::to_string(r.row) + " ersetzt",
                           3);
    bool last_attempt = e.attempts + 1 >= a.settings.vttry;
    if (!r.matched && r.file_line && last_attempt) {
      if (!error_heading) ReportCaptureMessage(a, "\r\nFehler in Seite " + where, 4);
      error_heading = true;
      ReportCaptureMessage(a,
                           "\r\nFehler in folgender Zeile:\r\n" + PageRowText(page.data(), r.row) +
                               "\r\nErwartet wurde:\r\n" + r.pattern,
                           4);
      if (a.settings.vttry == 0 && Interactive(a)) {
        Beep(*a.ui, 250, 100);
        WriteMessageArea(a, "\r\nCR...");
        while (ReadKeyPress(*a.ui).ch != key::kEnter) {
        }
      }
    }
    if (r.file_line) {
      std::string text = *r.file_line + "\r\n";
      std::fwrite(text.data(), 1, text.size(), out);
      wrote = true;
    }
    if (!r.matched && r.file_line) e.done = false;
  }
  return wrote;
}

// The arrival of entry k's page on a circuit: the page file, the status, the record for the
// parser.
void ProcessEntry(Acquisition& a, std::size_t k, TeletextPage& page, uint16_t subcode) {
  PageEntry& e = a.table[k];
  ++e.arrivals;
  if (e.done) {
    RefreshHighlight(a, e);
    return;
  }
  if (e.parsing) return;
  ShowStatus(a, e, '?', false);
  if (!a.freeze) ReplayFrozenMessages(a);
  const std::string name = PageFileName(e.page, subcode);
  const std::string path = InputPath(a, name);
  // written beside its name, which it takes only when complete
  SafeFile out;
  char status;
  if (int error = BeginReplace(out, path)) {
    ReportCaptureMessage(a, "\r\nFehler " + std::to_string(error) + " bei Dateierzeugung: " + name,
                         5);
    a.disk_error = true;
    return;
  }
  e.done = true;
  SeekControlLine(a, e.first_row_line);
  ConvertPageText(page);
  if (e.log_info) AppendPageText(a, page, a.info_file, false);
  bool wrote = false;
  if (e.format.datum == 0) {
    // the header row, its first columns (no text) holding the subcode that came: four digits
    // alone are no date, so the date search passes over them
    std::string header = PageRowText(page.data(), 0);
    header.replace(1, 4, SubcodeDigits(subcode));
    header += "\r\n";
    std::fwrite(header.data(), 1, header.size(), out.file);
    wrote = true;
  }
  wrote = WriteRows(a, e, page, subcode, out.file) || wrote;
  bool flushed = !wrote || CommitReplace(out) == 0 || out.replaced;
  if (!flushed) {
    ReportCaptureMessage(a, "\r\nPlattenfehler bei File-Refresh (Disk write error)", 5);
    a.disk_error = true;
    // a page file that did not reach the disk whole is never read: the page counts as not
    // received, and is tried again while its attempts last
    wrote = false;
    e.done = false;
  }
  if (!wrote) {
    std::remove(path.c_str());
  } else if (e.done || a.settings.vtall) {
    PageFileRecord r;
    r.file_name = name;
    r.done = e.done;
    r.entry_index = static_cast<uint32_t>(k + 1);
    r.format = e.format;
    a.page_files.push_back(r);
  }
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
  if (status == '#' || !a.settings.vttemp) AppendPageText(a, page, path, true);
}

// The subcode that arrived, beside its page's status line.
void ShowArrivedSubcode(Acquisition& a, uint16_t page, const std::string& subcode) {
  int col, row;
  if (!a.ui || !ArrivedSubcodeCell(a.table, page, col, row)) return;
  Screen& s = a.ui->screen;
  WriteTextAttr(s, col, row, "/" + subcode.substr(0, 4), s.text_attr);
}

void HandleArrival(Acquisition& a, int c) {
  const uint16_t p = a.requests[static_cast<std::size_t>(c)].page;
  TeletextPage page;
  page.fill(' ');
  a.driver->ReadPage(c, page);
  StripParity(page);
  Subcode s = DecodeSubcode(page);
  ShowArrivedSubcode(a, p, s.text);
  std::size_t k = a.table.size();  // no entry
  if (s.decimal)
    for (std::size_t i = 0; i < a.table.size(); ++i)
      if (a.table[i].page == p && a.table[i].subpage == s.number) {
        k = i;
        break;
      }
  if (k < a.table.size())
    ProcessEntry(a, k, page, s.number);
  else
    a.requests[static_cast<std::size_t>(c)].other_subcode = s.text;

  // Stays requested while an entry of the page is outstanding and may still come.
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

void SetFormatFromPageFile(Config& c, const PageFormat& f) {
  c.number[kDatum] = f.datum ? f.datum : 1;
  c.number[kKurs] = f.kurs;
  c.number[kBezsp1] = f.bezsp1;
  c.number[kBezsp2] = f.bezsp2;
  c.number[kSpalte] = f.spalte;
  c.number[kSpAlt] = f.sp_alt;
  c.number[kDatanz] = f.datanz;
  c.number[kXline] = f.xline;
  c.number[kDatzl] = f.datzl;
  c.number[kVortag] = f.vortag;
  c.number[kKrsmrk] = f.krsmrk;
  c.number[kSpaces] = f.spaces;
  c.number[kAktdat] = f.aktdat;
}

int32_t HundredthsSinceMidnight(Clock& clock) {
  DateTime t = clock.Now();
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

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
  a.ring.clear();
  a.ring_pos = 0;
  a.all_done = false;
  a.ticks = 0;
}

void QueuePageRequest(Acquisition& a, uint16_t page, bool again) {
  uint8_t selector = 0;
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
  if (!Request(a, page, selector)) a.pending.push_back(page);
}

void FreeCircuitAndRequestNext(Acquisition& a, int circuit) {
  a.driver->CircuitInUse[static_cast<std::size_t>(circuit)] = false;
  if (a.pending.empty()) return;
  if (Request(a, a.pending.front(), 0)) a.pending.erase(a.pending.begin());
}

void AcquisitionStep(Acquisition& a, bool& all_done) {
  int last = std::min(a.settings.vtmax, kCircuitCount - 1);
  for (int c = 0; c <= last; ++c) {
    if (!a.driver->CircuitInUse[static_cast<std::size_t>(c)]) continue;
    if (a.driver->PageArrived(c)) HandleArrival(a, c);
    // also after an arrival: a page that keeps coming as another subpage still has its time
    if (a.driver->CircuitInUse[static_cast<std::size_t>(c)]) CheckTimeout(a, c);
  }
  all_done = true;
  for (int c = 0; c <= last; ++c)
    if (a.driver->CircuitInUse[static_cast<std::size_t>(c)]) all_done = false;
}

void AcquisitionTick(Acquisition& a) {
  if (++a.ticks <= kTickInterval) return;
  a.ticks = 0;
  if (a.teletext && a.driver) AcquisitionStep(a, a.all_done);
}

void ReportCaptureMessage(Acquisition& a, std::string_view text, int category) {
  if (a.log && a.log->log_open && CaptureMessageLogged(category, a.settings.loglev))
    WriteLogText(*a.log, text);
  if (!Interactive(a)) return;
  if (a.freeze) {
    if (!a.freeze_file) a.freeze_file = std::fopen(InputPath(a, kFreezeFile).c_str(), "w+b");
    if (a.freeze_file) std::fwrite(text.data(), 1, text.size(), a.freeze_file);
    return;
  }
  WriteMessageArea(a, text);
}

void WriteCaptureText(Acquisition& a, std::string_view text) {
  if (!a.freeze) WriteMessageArea(a, text);
}

void ReplayFrozenMessages(Acquisition& a) {
  if (!a.freeze_file) return;
  std::rewind(a.freeze_file);
  std::string line;
  bool first = true;
  while (ReadTextLine(a.freeze_file, line)) {
    WriteMessageArea(a, first ? line : "\r\n" + line);
    first = false;
  }
  std::fclose(a.freeze_file);
  a.freeze_file = nullptr;
  std::remove(InputPath(a, kFreezeFile).c_str());
}

bool AppendPageText(Acquisition& a, const TeletextPage& page, const std::string& path, bool dump) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    std::string name = std::filesystem::path(path).filename().string();
    ReportCaptureMessage(
        a, name + " konnte nicht geschrieben werden (Fehler " + std::to_string(errno) + ")", 5);
    return false;
  }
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
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
            CommitToDisk(f);
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::string name = std::filesystem::path(path).filename().string();
    ReportCaptureMessage(
        a, name + " konnte nicht geschrieben werden (Fehler " + std::to_string(errno) + ")", 5);
  }
  return ok;
}

}  // namespace zentar
