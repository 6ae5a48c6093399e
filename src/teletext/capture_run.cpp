#include "teletext/capture_run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "config/config.h"
#include "log/reading_log.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/signals.h"
#include "teletext/capture_screen.h"
#include "teletext/control_file.h"
#include "teletext/decoder_driver.h"
#include "teletext/teletext_port.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr int kSignalTries = 9;
constexpr int kLoopWaitMs = 40;  // between two acquisition steps the run waits for a key

// A message of the run: a waiting box with a user, a log line in a batch run.
void Say(CaptureContext& c, std::string_view text) {
  if (c.batch) {
    if (c.log && c.log->log_open) WriteLogLine(*c.log, text);
    MirrorMessage(*c.ui, text);
  } else {
    ErrorBox(*c.ui, text, kHelpGeneral);
  }
}

// The capture screen's window as long as the run lasts: drawn at the start, the text screen
// back at the end.
class CaptureWindow {
 public:
  CaptureWindow(CaptureContext& c, std::string_view source) : c_(c) {
    if (c_.batch) return;
    Screen& s = c_.ui->screen;
    saved_attr_ = s.text_attr;
    rect_ = Rect{1, 2, s.Cols(), s.Rows()};
    OpenWindow(s, rect_, "Kurse aus " + std::string(source) + " einlesen", &save_);
    s.text_attr = s.colours.window;
    ShowCaptureScreen(*c_.ui, source);
    open_ = true;
  }
  ~CaptureWindow() {
    if (!open_) return;
    Screen& s = c_.ui->screen;
    CloseWindow(s, rect_, save_);
    s.text_attr = saved_attr_;
  }
  CaptureWindow(const CaptureWindow&) = delete;
  CaptureWindow& operator=(const CaptureWindow&) = delete;

 private:
  CaptureContext& c_;
  Rect rect_;
  SavedArea save_;
  uint8_t saved_attr_ = 7;
  bool open_ = false;
};

// The acquisition of a run with its settings.
void SetUpAcquisition(CaptureContext& c, Acquisition& a) {
  const Config& cfg = ConfigSettings;
  a.clock = c.clock;
  a.input_dir = cfg.input_path.empty() ? "." : cfg.input_path;
  a.settings = AcquisitionSettingsFromConfig(cfg);
}

// What a run shows and logs: the capture screen with a user, the log alone in a batch run.
class RunEvents {
 public:
  RunEvents(CaptureContext& c, Acquisition& a) : log_(c.log, a.settings.loglev) {
    if (!c.batch) screen_.emplace(*c.ui, c.log, a.settings.loglev, a.settings.vtmax, a.input_dir);
    a.events = screen_ ? static_cast<AcquisitionEvents*>(&*screen_) : &log_;
  }
  CaptureScreen* screen() { return screen_ ? &*screen_ : nullptr; }

 private:
  CaptureLog log_;
  std::optional<CaptureScreen> screen_;
};

// The reading that parses the run's files: the user's hooks, or none in a batch run.
PriceCapture MakeReading(CaptureContext& c, Acquisition& a, RunEvents& events, bool teletext) {
  PriceCapture p;
  p.db = c.db;
  p.settings = PriceTextSettingsFromConfig(ConfigSettings);
  p.switches = &c.switches;
  p.teletext = teletext;
  if (c.batch)
    p.hooks.report = [&a](std::string_view text, int category) {
      ReportCaptureMessage(a, text, category);
    };
  else
    p.hooks = UiPriceCaptureHooks(*c.db, *events.screen(), a, c.switches);
  return p;
}

// The control file of the run: VT (or the command line's), else chosen from a list.
std::FILE* OpenControlFile(CaptureContext& c, std::string& name) {
  Config& cfg = ConfigSettings;
  // The name is written into the global setting itself, as is a later choice from the list. Only
  // RestoreFormatSettings at the end of the run brings the configured VT back.
  if (c.batch && !c.control_file.empty()) cfg.text[kVt] = c.control_file.substr(0, 79);
  std::string& vt = cfg.text[kVt];
  // An empty setting becomes a mask, so it leads to the list and not to an attempt to open a file.
  if (vt.empty()) vt = "*";
  bool mask = vt.find_first_of("*?") != std::string::npos;
  std::FILE* f = mask ? nullptr : std::fopen(ResolveDosPath(vt).c_str(), "rb");
  if (f) {
    name = vt;
    return f;
  }
  if (c.batch) {
    if (c.log && c.log->log_open)
      WriteLogLine(*c.log, std::string("VT-Steuerdatei konnte nicht geöffnet werden"_cp));
    MirrorMessage(*c.ui, std::string("VT-Steuerdatei konnte nicht geöffnet werden: "_cp) + vt);
    return nullptr;
  }
  // A plain name that could not be opened gives way to the general mask; a mask from the settings
  // is kept as it is.
  if (!mask) vt = "*.VT";
  // Static, so the list opens the next time at the entry last chosen. It counts from 1.
  static int current = 1;
  std::vector<std::string> names;
  PushHelpTopic(*c.ui, kHelpControlFiles);
  KeyPress k = FileListDialog(*c.ui, 0, 0, "", vt, ExitKeys{}, current, names);
  PopHelpTopic(*c.ui);
  if (names.empty()) {
    ErrorBox(*c.ui, vt + " nicht gefunden", kHelpGeneral);
    return nullptr;
  }
  if (k.ch != key::kEnter || current < 1 || current > static_cast<int>(names.size()))
    return nullptr;
  name = names[static_cast<std::size_t>(current - 1)];
  // The setting gets the bare file name, while name keeps the path that is opened. If that open
  // fails, the caller gets null and ends as it does without a control file.
  vt = std::filesystem::path(name).filename().string();
  return std::fopen(name.c_str(), "rb");
}

// How long a run waits for the signal at its start: nine tries, 200 ms after each (another
// 2000 ms in a batch run).
int SignalTimeoutMs(const CaptureContext& c) {
  return kSignalTries * (200 + (c.batch ? 2000 : 0));
}

// A live broadcast can stall in the middle of a run. The decoder's status is looked at every
// 200 ms; once the signal has been gone for as long as a run waits for it at its start, the
// run ends as it would have ended then.
class SignalWatch {
 public:
  SignalWatch(CaptureContext& c, DecoderDriver* driver)
      : c_(c), driver_(driver), last_look_(Now()), last_signal_(last_look_) {}
  bool Lost() {
    if (!driver_) return false;
    const int64_t now = Now();
    if (Since(last_look_, now) < 200) return false;
    last_look_ = now;
    uint8_t status = 0;
    if (driver_->ReadDecoderStatus(status) && SignalPresent(status)) last_signal_ = now;
    return Since(last_signal_, now) > SignalTimeoutMs(c_);
  }

 private:
  int64_t Now() const { return c_.clock->Centiseconds(); }
  static int64_t Since(int64_t then, int64_t now) {  // ms, across midnight too
    int64_t cs = now - then;
    if (cs < 0) cs += 8640000;
    return cs * 10;
  }
  CaptureContext& c_;
  DecoderDriver* driver_;
  int64_t last_look_, last_signal_;
};

bool WaitForSignal(CaptureContext& c, DecoderDriver& driver) {
  for (int t = 0; t < kSignalTries && !(c.batch && PendingTerminateSignal()); ++t) {
    uint8_t status = 0;
    if (driver.ReadDecoderStatus(status) && SignalPresent(status)) return true;
    c.clock->SleepMs(200);
    if (c.batch) c.clock->SleepMs(2000);
  }
  return false;
}

// The ruler and every page of the table in the status area, each first one requested.
void RequestPages(Acquisition& a, CaptureScreen* screen) {
  if (screen) screen->ShowPages(a.table);
  for (const PageEntry& e : a.table)
    if (e.first_of_page) QueuePageRequest(a, e.page, false);
}

// One page file the acquisition finished, parsed with its page's settings.
void HandlePageFile(Acquisition& a, PriceCapture& reading, const PageFileRecord& r, bool& abort) {
  if (r.entry_index < 1 || r.entry_index > a.table.size()) return;
  PageEntry& e = a.table[r.entry_index - 1];
  SetFormatFromPageFile(reading.settings.layout, r.format);
  e.parsing = true;
  if (!ReadPriceText(reading, r.file_name)) abort = true;
  if (e.done && e.duplicate_follows && (!reading.date_failed || e.attempts + 1 >= a.settings.vttry))
    e.subpage = kRetiredSubpage;
  e.parsing = false;
  if (a.settings.vttemp && r.done) std::remove((a.input_dir + "/" + r.file_name).c_str());
  if (!reading.date_failed) return;
  if (e.done) ++e.attempts;
  if (e.attempts < a.settings.vttry) {
    if (a.events) a.events->Status(e, static_cast<char>('0' + e.attempts % 10), false);
    e.done = false;
    a.all_done = false;
    e.rows_matched = 0;
    QueuePageRequest(a, e.page, true);
  }
}

// The keys typed meanwhile (only Esc means something here), then a rest of ms on the clock:
// the process sleeps, so a capture that waits for pages uses no processor. True after Esc.
bool EscapeWithin(CaptureContext& c, int ms) {
  bool escape = false;
  if (!c.batch) {
    PresentScreen(*c.ui);
    KeyReader& k = c.ui->keys;
    bool saved = k.non_interactive;
    uint16_t saved_limit = k.poll_limit;
    // With these two settings ReadKeyPress returns at once when no key waits, giving 255. The old
    // values are put back afterwards so that dialogs wait for the user again.
    k.non_interactive = true;
    k.poll_limit = 0;
    // The limit of 64 keys keeps a held key from stopping the acquisition.
    for (int n = 0; n < 64; ++n) {
      KeyPress key = ReadKeyPress(*c.ui);
      if (key.ch == 255) break;
      if (key.ch == key::kEsc) escape = true;
    }
    k.non_interactive = saved;
    k.poll_limit = saved_limit;
  }
  // After Esc the wait is skipped, so the question appears at once.
  if (!escape && ms > 0) c.clock->SleepMs(ms);
  return escape;
}

// What a batch run that went through did not do: pages that never arrived, prices that
// were refused. Said on stderr and in the log; kDone when there is nothing of the kind.
CaptureOutcome BatchShortfall(CaptureContext& c, const Acquisition& a,
                              const PriceCapture& reading) {
  std::string missing, told;
  for (const PageEntry& e : a.table) {
    if (!e.given_up) continue;
    // the log has it from the acquisition; stderr too, for whoever reads the scheduler's mail
    const std::string sent =
        "Seite " + std::to_string(e.page) + " sendet Unterseite " + e.sent_subcode;
    if (!e.sent_subcode.empty() && told.find(sent) == std::string::npos) {
      MirrorMessage(*c.ui, sent);
      told += sent + "\n";
    }
    char page[16];
    std::snprintf(page, sizeof page, " %03u/%04u", static_cast<unsigned>(e.page % 1000),
                  static_cast<unsigned>(e.subpage));
    missing += page;
  }
  if (!missing.empty()) {
    Say(c, "Seiten nicht eingetroffen:" + missing);
    return CaptureOutcome::kPagesMissing;
  }
  if (reading.refused > 0) {
    Say(c, std::to_string(reading.refused) + " Kurse nicht gespeichert (siehe Protokoll)");
    return CaptureOutcome::kNotAllStored;
  }
  return CaptureOutcome::kDone;
}

CaptureOutcome CaptureLoop(CaptureContext& c, Acquisition& a, CaptureScreen* screen,
                           PriceCapture& reading, SignalWatch& watch) {
  bool abort = false, lost = false;
  PushHelpTopic(*c.ui, kHelpCapture);
  for (;;) {
    if (!a.all_done) {
      StepState state = AcquisitionStep(a, a.all_done);
      if (screen) screen->Serve(a, state);  // a row error confirmed with Enter
    }
    bool idle = a.page_files.empty();
    if (EscapeWithin(c, idle && !a.all_done ? kLoopWaitMs : 0) &&
        AskYesNo(*c.ui, "Einlesen der Kurse abbrechen?", kHelpConfirm, true)) {
      EndReadingLog(*c.ui, *c.log, " abgebrochen");
      abort = true;
    }
    if (c.batch && !abort && PendingTerminateSignal()) {
      Say(c, "Abbruch durch Signal " + std::to_string(PendingTerminateSignal()));
      abort = true;
    }
    while (!a.page_files.empty() && !abort) {
      PageFileRecord r = a.page_files.front();
      a.page_files.pop_front();
      HandlePageFile(a, reading, r, abort);
    }
    if (abort || (a.all_done && a.page_files.empty())) break;
    if (watch.Lost()) {
      Say(c, c.batch ? "Kein Videotext-Signal vorhanden" : "No teletext signal");
      lost = true;
      break;
    }
  }
  PopHelpTopic(*c.ui);
  return abort  ? CaptureOutcome::kAborted
         : lost ? CaptureOutcome::kNoSignal
                : CaptureOutcome::kDone;
}

}  // namespace

SavedFormatSettings SaveFormatSettings() {
  SavedFormatSettings s;
  for (int k = 0; k < kLayoutParams; ++k)
    s.bytes[static_cast<std::size_t>(k)] =
        ConfigSettings.number[static_cast<std::size_t>(kFirstLayoutParam + k)];
  s.vt = ConfigSettings.text[kVt];
  return s;
}

void RestoreFormatSettings(const SavedFormatSettings& saved) {
  for (int k = 0; k < kLayoutParams; ++k)
    ConfigSettings.number[static_cast<std::size_t>(kFirstLayoutParam + k)] =
        saved.bytes[static_cast<std::size_t>(k)];
  ConfigSettings.text[kVt] = saved.vt;
}

void ShowCaptureScreen(Ui& ui, std::string_view source) {
  Screen& s = ui.screen;
  uint8_t attr = s.colours.window;
  // two frames of single lines: the pages' status above (rows 3 to 12), the messages below
  // (row 14 to the next-to-last); each is labelled in its top edge
  auto frame = [&](int top, int bottom, std::string_view label) {
    const int left = 3, right = s.Cols() - 2;
    std::string edge(static_cast<std::size_t>(right - left - 1), static_cast<char>(0xC4));
    WriteTextAttr(
        s, left, top,
        std::string(1, static_cast<char>(0xDA)) + edge + std::string(1, static_cast<char>(0xBF)),
        attr);
    WriteTextAttr(
        s, left, bottom,
        std::string(1, static_cast<char>(0xC0)) + edge + std::string(1, static_cast<char>(0xD9)),
        attr);
    for (int row = top + 1; row < bottom; ++row) {
      PutChar(s, row, left, 0xB3, attr);
      PutChar(s, row, right, 0xB3, attr);
    }
    if (!label.empty()) WriteTextAttr(s, left + 2, top, label, attr);
  };
  frame(3, 12, source == "Videotext" ? " Seite  Unterseiten " : "");
  frame(14, std::max(15, s.Rows() - 1), " Meldungen ");
}

CaptureOutcome TeletextCaptureRun(CaptureContext& c) {
  Config& cfg = ConfigSettings;
  SavedFormatSettings saved = SaveFormatSettings();
  StartReadingLog(*c.ui, *c.log, " aus VT");
  CaptureOutcome outcome = CaptureOutcome::kDone;
  std::string control_name;
  std::FILE* control = OpenControlFile(c, control_name);
  TeletextPort port;
  std::string message;
  std::unique_ptr<DecoderDriver> driver;
  if (!control) {
    outcome = CaptureOutcome::kNoControlFile;
  } else if (!OpenTeletextPort(cfg, *c.clock, port, message)) {
    Say(c, message);
    outcome = CaptureOutcome::kNoCard;
  } else {
    if (!message.empty()) Say(c, message);  // a broadcast file that cannot be read
    driver = std::make_unique<DecoderDriver>(*port.port, *c.clock);
    if (port.simulated) driver->SetBusDelayLoops(0);
    driver->StartRun(cfg.vtio_port, cfg.Byte(kVtser) != 0, cfg.Byte(kVtpar) != 0, cfg.Byte(kVtmin),
                     cfg.Byte(kVtmax));
    if (!driver->InitDecoder()) {
      Say(c, "VT-Karte nicht gefunden (IO-Adresse falsch?)");
      outcome = CaptureOutcome::kNoCard;
    } else if (!WaitForSignal(c, *driver)) {
      if (c.batch && PendingTerminateSignal()) {  // asked to end while it waited
        Say(c, "Abbruch durch Signal " + std::to_string(PendingTerminateSignal()));
        outcome = CaptureOutcome::kAborted;
      } else {
        Say(c, c.batch ? "Kein Videotext-Signal vorhanden" : "No teletext signal");
        outcome = CaptureOutcome::kNoSignal;
      }
    }
  }
  if (outcome == CaptureOutcome::kDone) {
    CaptureWindow window(c, "Videotext");
    Acquisition a;
    SetUpAcquisition(c, a);
    RunEvents events(c, a);
    a.driver = driver.get();
    a.control_file = control;
    if (cfg.Byte(kVttime) && port.simulated) {
      // a recorded broadcast tells the time of its recording, not the time of day
      ReportCaptureMessage(
          a, std::string("\r\nUhrzeit aus einer Aufzeichnung wird nicht übernommen"_cp), 5);
    } else if (cfg.Byte(kVttime)) {
      if (driver->SetClockFromTeletext() == ClockOutcome::kRefused)
        ReportCaptureMessage(a, "\r\n" + std::string(kClockRefusedText), 5);
      driver->CircuitInUse[DecoderDriver::HeaderCircuit] = false;
    }
    StatusSlots slots;
    bool parsed = ParseControlFile(
        control, control_name, a.table, slots,
        [&a](std::string_view text, int category) { ReportCaptureMessage(a, text, category); });
    if (!parsed) {
      if (c.batch)  // what is wrong stands in the log with the line
        Say(c, "Fehler beim Einlesen der Steuerdatei " + control_name + " (siehe Protokoll)");
      else
        ErrorBox(*c.ui, "Fehler beim Einlesen der Steuerdatei", kHelpGeneral);
      outcome = CaptureOutcome::kControlFileError;
    } else {
      BeginAcquisition(a);
      RequestPages(a, events.screen());
      PriceCapture reading = MakeReading(c, a, events, true);
      SignalWatch watch(c, port.live ? driver.get() : nullptr);
      outcome = CaptureLoop(c, a, events.screen(), reading, watch);
      // without a user nobody saw the disk error on the screen: the run must not end as done
      if (c.batch && a.disk_error && outcome == CaptureOutcome::kDone) {
        Say(c, "Plattenfehler: Videotextseiten konnten nicht gespeichert werden");
        outcome = CaptureOutcome::kDiskError;
      }
      if (c.batch && outcome == CaptureOutcome::kDone) outcome = BatchShortfall(c, a, reading);
    }
    if (a.settings.vttemp)
      for (const PageFileRecord& r : a.page_files)
        std::remove((a.input_dir + "/" + r.file_name).c_str());
  }
  if (control) std::fclose(control);
  RestoreFormatSettings(saved);
  if (outcome == CaptureOutcome::kAborted) EndReadingLog(*c.ui, *c.log, " abgebrochen");
  EndReadingLog(*c.ui, *c.log, " beendet");
  return outcome;
}

CaptureOutcome PriceFileRun(CaptureContext& c) {
  SavedFormatSettings saved = SaveFormatSettings();
  StartReadingLog(*c.ui, *c.log, "");
  CaptureOutcome outcome;
  {
    CaptureWindow window(c, "Datei");
    Acquisition a;
    SetUpAcquisition(c, a);
    RunEvents events(c, a);
    a.teletext = false;
    PriceCapture reading = MakeReading(c, a, events, false);
    std::string name = !c.price_file.empty() ? c.price_file
                       : c.batch             ? reading.settings.format.mask
                                             : "";
    bool done = ReadPriceText(reading, name);
    c.files_found = reading.files_found;
    c.files_read = reading.files_read;
    c.prices_stored = reading.stored;
    outcome = !done                                ? CaptureOutcome::kAborted
              : reading.files_read > 0 || !c.batch ? CaptureOutcome::kDone
                                                   : CaptureOutcome::kNoFiles;
    if (c.batch && outcome == CaptureOutcome::kDone) outcome = BatchShortfall(c, a, reading);
    if (outcome == CaptureOutcome::kAborted) EndReadingLog(*c.ui, *c.log, " abgebrochen");
  }
  RestoreFormatSettings(saved);
  EndReadingLog(*c.ui, *c.log, " beendet");
  return outcome;
}

}  // namespace zentar
