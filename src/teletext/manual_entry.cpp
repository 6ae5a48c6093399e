// "Einlesen manuell": the closes of one date typed in, security after security, written into a
// price file of INPUT as a reader expects it, and read like any price file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "prices/price_files.h"
#include "records/catalogue_dialogs.h"
#include "teletext/capture_run.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// The securities of the entry: all, or the members of a group; false after Esc.
bool ChooseSecurities(CaptureContext& c, std::vector<int>& list) {
  Database& db = *c.db;
  static int kind = 1;
  std::vector<std::string> kinds = {"Kurse zu allen Werten eingeben",
                                    "Kurse zu Werten aus Gruppe eingeben"};
  SelectMenu(*c.ui, kMenuManualEntry);
  KeyPress k = ListMenu(*c.ui, kinds, kind, ListMenuArgs{});
  FreeMenu(*c.ui, -kMenuManualEntry);
  if (k.ch != key::kEnter || kind < 1) {
    // Puts the remembered choice back on a valid row for the next call.
    kind = std::max(kind, 1);
    return false;
  }
  list.clear();
  if (kind == 1) {
    for (int i = 1; i <= db.Count(); ++i) list.push_back(i);
    return true;
  }
  static int group = 1;
  if (GroupMenu(db, *c.ui, group).ch != key::kEnter || group < 1 ||
      group > static_cast<int>(db.catalogue.groups.size()))
    return false;
  // Numbers without a place in the table give 0 and are left out, so the list can end up empty.
  for (const auto& m : db.catalogue.groups[static_cast<std::size_t>(group - 1)].members)
    if (int t = TableIndexOfNumber(db, m.first)) list.push_back(t);
  return true;
}

// One price typed after the security's name: true with a price, false when skipped; Esc ends.
enum class Typed { kPrice, kSkipped, kEscape };
Typed AskPrice(Ui& ui, const std::string& name, std::string& price) {
  // Asks until the answer can be used: Esc ends the entry, an empty field skips the security, and
  // a number above 0 is taken. Anything else beeps and the field starts empty again.
  for (;;) {
    price.clear();
    MessageBox(ui, name + ":", false, 9);
    GotoCell(ui.screen, ui.screen.video.cursor_col + 1, ui.screen.video.cursor_row);
    ui.edit.start_offset = 0;
    KeyPress k = LineEdit(ui, price, 8, 8, ".0123456789", ExitKeys{"\r\x1b", ""});
    CloseMessageBox(ui);
    if (k.ch == key::kEsc) return Typed::kEscape;
    TrimText(price);
    if (price.empty()) return Typed::kSkipped;
    char* end = nullptr;
    double v = std::strtod(price.c_str(), &end);
    // The whole text must be one number: for "1.2.3" strtod stops at the second point and the
    // answer is refused, as is "0".
    if (end && *end == '\0' && v > 0) return Typed::kPrice;
    Beep(ui, 250, 100);
  }
}

}  // namespace

void ManualPriceEntry(CaptureContext& c) {
  Ui& ui = *c.ui;
  PushHelpTopic(ui, kHelpManualEntry);
  struct Popped {
    Ui& ui;
    ~Popped() { PopHelpTopic(ui); }
  } popped{ui};
  Config& cfg = ConfigSettings;
  static PackedDate last = 0;
  SavedFormatSettings saved = SaveFormatSettings();
  const std::pair<NumberKey, int> entry_settings[] = {{kDatum, 1},   {kKurs, 1},   {kBezsp1, 1},
                                                      {kBezsp2, 20}, {kSpalte, 0}, {kDatanz, 0},
                                                      {kDatzl, 0},   {kVortag, 0}, {kSpaces, 1}};
  for (;;) {
    for (auto [k, v] : entry_settings) cfg.number[k] = v;
    PackedDate date = last ? last : TodayPacked;
    Screen& s = ui.screen;
    Rect r{20, 8, 60, 12};
    SavedArea save;
    OpenWindow(s, r, "Kurse eingeben", &save);
    WriteTextAttr(s, 22, 10, "Datum:", s.colours.window);
    KeyPress key;
    bool ok = DateField(ui, date, 0, 0, 29, 10, key);
    CloseWindow(s, r, save);
    if (!ok) break;
    last = date;
    std::vector<int> list;
    if (!ChooseSecurities(c, list)) break;

    // the file: the date without its points and the price-file extension, in INPUT
    PriceFileFormat f = PriceFileFormatFromConfig(cfg);
    std::string stem = DateText(date);
    stem.erase(std::remove(stem.begin(), stem.end(), '.'), stem.end());
    std::string ext = PriceFileExtension(f.mask);
    // the directory in front of the name only when INPUT is not where the program runs
    std::error_code ec;
    bool here = cfg.input_path.empty() ||
                std::filesystem::equivalent(cfg.input_path, std::filesystem::current_path(ec), ec);
    std::string prefix = here ? "" : cfg.input_path + "/";
    OutputFile out;
    std::string name;
    if (!OutputFilePrompt(ui, out, prefix + stem, name, ext, false, true)) break;
    std::string path = out.path;
    std::string text = DateText(date) + "\r\n";
    std::fwrite(text.data(), 1, text.size(), out.file);
    MessageBox(ui, "Bitte die Kurse eingeben!", false);
    PresentScreen(ui);
    CloseMessageBox(ui);
    int prices = 0;
    bool completed = true;
    for (int i : list) {
      std::string price;
      Typed t = AskPrice(ui, c.db->Record(i).name, price);
      if (t == Typed::kEscape) {
        completed = false;
        break;
      }
      if (t == Typed::kSkipped) continue;
      char line[64];
      std::snprintf(line, sizeof line, "%-21s%8.2f\r\n", c.db->Record(i).name.c_str(),
                    std::strtod(price.c_str(), nullptr));
      std::fwrite(line, 1, std::strlen(line), out.file);
      ++prices;
    }
    if (prices == 0) {
      out.Abandon();  // no file made; a file that was there stays as it was
      continue;
    }
    if (FinishOutputFile(out) != 0) {
      ErrorBox(ui, "Fehler bei Dateiausgabe", kHelpGeneral);
      continue;
    }
    if (completed || AskYesNo(ui, "Eingegebene Kurse verwenden?", kHelpConfirm, true)) {
      CaptureContext run = c;
      // read where it was written (a name typed without the directory puts it elsewhere than
      // INPUT): a name with its directory is read from there
      std::error_code ec;
      std::filesystem::path written = std::filesystem::absolute(path, ec);
      run.price_file = ec ? path : written.string();
      PriceFileRun(run);
    }
    std::string file = std::filesystem::path(path).filename().string();
    if (AskYesNo(ui, "Erstellte Datei \"" + file + std::string("\" wieder löschen?"_cp),
                 kHelpConfirm, false))
      std::remove(path.c_str());
  }
  RestoreFormatSettings(saved);
}

}  // namespace zentar
