// The dialogs of a reading with a user. While one of them waits in a teletext capture, the
// decoder keeps being served (AcquisitionTick from the key wait) and the capture's messages go
// to the freeze file, to be shown when the dialog closes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "records/catalogue_dialogs.h"
#include "records/selection.h"
#include "teletext/capture_run.h"
#include "teletext/capture_screen.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr uint8_t kWarningColour = 0x4F;     // white on red
constexpr uint8_t kWarningSelection = 0x6E;  // yellow on brown

// A dialog's time: frozen messages, the decoder served from the key wait.
class DialogScope {
 public:
  DialogScope(CaptureScreen& screen, Acquisition& a)
      : ui_(screen.ui()), screen_(screen), a_(a), idle_(ui_.keys.idle) {
    screen_.freeze = true;
    if (a_.teletext && a_.driver)
      ui_.keys.idle = [this] { screen_.Serve(a_, AcquisitionTick(a_)); };
  }
  ~DialogScope() {
    ui_.keys.idle = idle_;
    screen_.freeze = false;
  }
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;

 private:
  Ui& ui_;
  CaptureScreen& screen_;
  Acquisition& a_;
  std::function<void()> idle_;
};

// Learning an identifier for a security: a new one ("<") or one the chooser picks; then the
// identifier is added after a yes. 0 when it was not learnt.
int Learn(Database& db, Ui& ui, std::string_view identifier, bool new_security) {
  int chosen = 0;
  if (new_security) {
    chosen = AddSecurity(db, ui, "", 0, 0);
  } else {
    static int current = 1;
    current = std::clamp(current, 1, std::max(db.Count(), 1));
    KeyPress k = ChooseSecurity(db, ui, current, ChooserArgs{});
    if (k.ch == key::kEnter && current >= 1 && current <= db.Count()) chosen = current;
  }
  if (chosen <= 0) return 0;
  if (AskYesNo(ui, "Neuen Bezeichner permanent aufnehmen?", kHelpConfirm, true)) {
    IdentifierAssignment a = AssignIdentifier(db, identifier, chosen);
    if (a.ok && AppendIdentifier(db, chosen, a.pool_pos, false))
      WriteSecurity(db, chosen, false, true);
  }
  return chosen;
}

// The "Warnung" menu: white on red with its own menu record, so that it opens a window of
// its own over the pull-down the reading was started from and gives back what it covered.
WarningChoice WarningMenu(Database& db, CaptureScreen& screen, Acquisition& a,
                          WarningSwitches& switches, int category, bool replay,
                          std::string_view identifier, int& security) {
  Ui& ui = screen.ui();
  WarningChoice choice = WarningChoice::kContinue;
  {
    DialogScope scope(screen, a);
    Screen& s = ui.screen;
    std::vector<std::string> entries;
    if (category == 4) entries.push_back("Bezeichner lernen");
    for (std::string_view e :
         {std::string_view("OK, weiter"), "Diese Warnung unterdrücken"_cp,
          std::string_view("Alle Warnungen ignorieren"), std::string_view("Abbruch")})
      entries.emplace_back(e);
    int offset = category == 4 ? 1 : 0;
    for (;;) {
      int current = 1;
      ListMenuArgs m;
      m.title = "Warnung";
      if (category == 4) m.exit_keys.chars = "<";
      ColourSlots saved = s.colours;
      // the list menu draws its lines in the menu text colour
      s.colours.window = s.colours.menu_text = s.colours.frame = kWarningColour;
      s.colours.selection = kWarningSelection;
      SelectMenu(ui, kMenuPriceWarning);
      PushHelpTopic(ui, kHelpPriceWarning);
      KeyPress k = ListMenu(ui, entries, current, m);
      PopHelpTopic(ui);
      FreeMenu(ui, -kMenuPriceWarning);  // closed already unless the keys ran out
      s.colours = saved;
      if (k.ch == '<' || (k.ch == key::kEnter && offset && current == 1)) {
        security = Learn(db, ui, identifier, k.ch == '<');
        if (security) {
          choice = WarningChoice::kLearnt;
          break;
        }
        continue;  // learning cancelled: the menu again
      }
      int item = current - offset;
      if (k.ch == key::kEsc || item == 4) choice = WarningChoice::kAbort;
      if (k.ch == key::kEnter && item == 2 && category >= 1 && category <= 6)
        switches.on[static_cast<std::size_t>(category - 1)] = false;
      if (k.ch == key::kEnter && item == 3) switches.on.fill(false);
      break;
    }
  }
  if (replay || choice == WarningChoice::kAbort) screen.ReplayFrozenMessages();
  return choice;
}

// A short text edited where the message area's cursor stands.
bool EditInPlace(CaptureScreen& screen, Acquisition& a, std::string& text, int length,
                 std::string_view allowed) {
  Ui& ui = screen.ui();
  DialogScope scope(screen, a);
  GotoCell(ui.screen, screen.message_col, screen.message_row);
  ui.edit.start_offset = 0;
  KeyPress k = LineEdit(ui, text, length, length, allowed, ExitKeys{"\r\x1b", ""});
  return k.ch != key::kEsc;
}

}  // namespace

PriceCaptureHooks UiPriceCaptureHooks(Database& db, CaptureScreen& screen, Acquisition& a,
                                      WarningSwitches& switches) {
  Ui& ui = screen.ui();
  PriceCaptureHooks h;
  h.report = [&a](std::string_view text, int category) { ReportCaptureMessage(a, text, category); };
  h.beep = [&ui] { Beep(ui, 250, 100); };
  h.warning_menu = [&db, &screen, &a, &switches](int category, bool replay, std::string_view id,
                                                 int& security) {
    return WarningMenu(db, screen, a, switches, category, replay, id, security);
  };
  h.ask = [&ui, &screen, &a](std::string_view question, bool default_yes) {
    DialogScope scope(screen, a);
    return AskYesNo(ui, question, kHelpConfirm, default_yes);
  };
  h.edit_year = [&screen, &a](std::string& year) {
    screen.message_col = std::max(2, screen.message_col - 2);  // over the year just written
    return EditInPlace(screen, a, year, 2, "0123456789");
  };
  h.edit_date = [&ui, &screen, &a](PackedDate& date) {
    DialogScope scope(screen, a);
    MessageBox(ui, "Richtiges Datum:", false, g_text_settings.date_width + 1);
    KeyPress k;
    bool ok =
        DateField(ui, date, 0, 0, ui.screen.video.cursor_col + 1, ui.screen.video.cursor_row, k);
    CloseMessageBox(ui);
    return ok;
  };
  h.edit_price = [&screen, &a](std::string& price) {
    return EditInPlace(screen, a, price, 10, ". 0123456789");
  };
  h.escape_typed = [&ui] { return EscapeTyped(ui); };
  h.ask_file_name = [&ui, &screen](std::string& mask, std::string_view directory) {
    screen.Prompt(
        std::string("\r\nDie einzulesenden Aktienkurse müssen sich im\r\nVerzeichnis "_cp) +
        std::string(directory) + " befinden.\r\n");
    return PromptText(ui, "Dateiname (*,? ok):", 12, mask, true) && !mask.empty();
  };
  h.error = [&ui](std::string_view text) { ErrorBox(ui, text, kHelpGeneral); };
  h.progress = [&ui, &a](std::string_view file, int left) {
    if (a.teletext) return;  // teletext pages show in the status area
    Screen& s = ui.screen;
    std::string text =
        "Datei " + std::string(file) +
        (left ? ", noch " + std::to_string(left) + (left == 1 ? " Datei" : " Dateien") : "");
    text.resize(60, ' ');
    WriteTextAttr(s, 4, 4, text, s.colours.window);
    PresentScreen(ui);
  };
  return h;
}

}  // namespace zentar
