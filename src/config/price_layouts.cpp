#include "config/price_layouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/fields.h"
#include "calendar/texts.h"
#include "config/config.h"
#include "config/config_writer.h"
#include "config/settings_menu.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/program_exit.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar::settings {

// ---------------------------------------------------------------------------------------------
// The stored layouts of price files

namespace {

void TakeLayout(const PriceFileLayout& l) {
  Config& c = ConfigSettings;
  for (int p = 0; p < kLayoutParams; ++p)
    c.number[static_cast<std::size_t>(kFirstLayoutParam + p)] =
        l.params[static_cast<std::size_t>(p)];
  c.number[kUmsfak] = l.volume_factor;
  const int keys[5] = {kAllow, kInput, kKrsext, kKrssq1, kKrssq2};
  for (int t = 0; t < 5; ++t)
    c.text[static_cast<std::size_t>(keys[t])] = l.texts[static_cast<std::size_t>(t)];
}

void StoreLayout(PriceFileLayout& l) {
  const Config& c = ConfigSettings;
  l.used = true;
  for (int p = 0; p < kLayoutParams; ++p)
    l.params[static_cast<std::size_t>(p)] = c.Byte(static_cast<NumberKey>(kFirstLayoutParam + p));
  l.volume_factor = c.Real(kUmsfak);
  const int keys[5] = {kAllow, kInput, kKrsext, kKrssq1, kKrssq2};
  for (int t = 0; t < 5; ++t)
    l.texts[static_cast<std::size_t>(t)] = c.text[static_cast<std::size_t>(keys[t])];
}

bool AskLayoutName(Ui& ui, std::string& name) {
  PushHelpTopic(ui, kHelpLayoutName);
  bool ok = PromptText(ui, "Neue Bezeichnung:", static_cast<int>(kMaxLayoutText), name);
  PopHelpTopic(ui);
  return ok && !name.empty();
}

}  // namespace

// The list of the ten layouts; loading (store false) or storing. Enter acts on a slot and
// closes the list; ">" renames a slot; Esc closes it.
void LayoutList(Ui& ui, bool store, int& current) {
  Config& c = ConfigSettings;
  ListMenuArgs a;
  a.title = "Konfigurationen";
  a.exit_keys = ExitKeys{">", std::string(1, static_cast<char>(key::kF1))};
  PushHelpTopic(ui, store ? kHelpLayoutStore : kHelpLayoutLoad);
  SelectMenu(ui, kMenuLayouts);
  for (;;) {
    std::vector<std::string> names;
    for (const PriceFileLayout& l : c.layouts) names.push_back(l.used ? l.name : "-frei-");
    a.keep_open = false;
    KeyPress k = ListMenu(ui, names, current, a);
    if (current < 1) {
      current = 1;
      break;
    }
    PriceFileLayout& slot = c.layouts[static_cast<std::size_t>(current - 1)];
    if (IsExtKey(k, key::kF1)) {
      KeyLegendMenu(ui, 0, 0,
                    {{store ? "CR   Konfiguration sichern" : "CR   Konfiguration laden",
                      {key::kEnter, 0, false}},
                     {">    Umbenennen", {'>', 0, false}},
                     {"ESC  Abbruch", {key::kEsc, 0, false}}},
                    0);
      continue;
    }
    if (k.ch == '>') {
      std::string name = slot.name;
      if (AskLayoutName(ui, name)) {
        slot.name = name;
        slot.used = true;
        SaveConfig(c, ui);
      }
      continue;
    }
    if (k.ch == key::kEsc) break;
    if (k.ch != key::kEnter) continue;
    if (!store) {
      if (!slot.used) {
        ErrorBox(ui, "Eintrag ist noch nicht belegt", kHelpLayoutLoad);
        continue;
      }
      TakeLayout(slot);
      CheckPriceFileDirectory(ui);
      break;
    }
    std::string name = slot.name;
    if (!slot.used ? !AskLayoutName(ui, name)
                   : !AskYesNo(ui, "Alten Eintrag überschreiben?"_cp, kHelpGeneral, true))
      continue;
    slot.name = name;
    StoreLayout(slot);
    SaveConfig(c, ui);
    break;
  }
  FreeMenu(ui, -kMenuLayouts);
  PopHelpTopic(ui);
}

// ---------------------------------------------------------------------------------------------
// Ctrl+E: the beginning of a price file of INPUT

void ShowPriceFile(Ui& ui) {
  std::string name = "*.KRS";
  if (!PromptText(ui, "Dateiname:", 12, name, true) || name.empty()) return;
  if (name.find_first_of("/\\:") != std::string::npos) {
    ErrorBox(ui, "Pfadangabe nicht erlaubt", kHelpGeneral);
    return;
  }
  if (!CheckPriceFileDirectory(ui)) return;
  std::vector<std::string> found = FindFiles(ConfigSettings.input_path, name);
  if (found.empty()) {
    ErrorBox(ui, "Datei nicht gefunden", kHelpGeneral);
    return;
  }
  std::string file = found.front();
  std::string path = ConfigSettings.input_path + "/" + file;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    ErrorBox(ui, "Kann Datei " + file + std::string(" nicht öffnen"_cp), kHelpGeneral);
    return;
  }
  Screen& s = ui.screen;
  Rect r{2, std::max(2, s.Rows() - 11), s.Cols() - 1, s.Rows()};
  int lines = r.bottom - r.top - 1;
  std::vector<std::string> text;
  std::string line;
  while (static_cast<int>(text.size()) < lines && ReadTextLine(in, line, 4096))
    text.push_back(line);
  bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    ErrorBox(ui, "Fehler beim Lesen der Datei", kHelpGeneral);
    return;
  }
  SavedArea save;
  OpenWindow(s, r, file, &save);
  int width = r.right - r.left - 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string shown = text[i];
    std::replace(shown.begin(), shown.end(), '\t', ' ');
    if (static_cast<int>(shown.size()) > width) shown.resize(static_cast<std::size_t>(width));
    WriteTextAttr(s, r.left + 1, r.top + 1 + static_cast<int>(i), shown, s.colours.window);
  }
  ReadKeyPress(ui);
  CloseWindow(s, r, save);
}

}  // namespace zentar::settings
