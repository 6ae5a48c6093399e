// VTINFO.TXT: the captured pages kept for reading, one block a page starting with a line "@".
// Listed newest first, shown in a window, deleted through a copy that replaces the file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "db/database.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "teletext/capture_run.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr const char* kInfoFile = "VTINFO.TXT";
constexpr int kMaxPages = 16370;

struct InfoFile {
  std::vector<std::string> lines;  // each up to 80 characters
  std::vector<int> starts;         // 0-based line of each page's "@" line, in file order
};

// A failed open returns before info is cleared, so the caller keeps its old contents; a successful
// one replaces them completely.
bool ReadInfo(InfoFile& info) {
  std::FILE* f = std::fopen(kInfoFile, "rb");
  if (!f) return false;
  info = InfoFile{};
  std::string line;
  while (ReadTextLine(f, line, 80)) {
    // One start beyond kMaxPages is recorded, so 16371 entries tell the viewer that there are too
    // many, while further "@" lines are stored only as text.
    if (!line.empty() && line[0] == '@' && static_cast<int>(info.starts.size()) < kMaxPages + 1)
      info.starts.push_back(static_cast<int>(info.lines.size()));
    info.lines.push_back(line);
  }
  std::fclose(f);
  return true;
}

// The line must not be empty, because its first character is overwritten; entries of starts meet
// this, as they begin with "@". "@  100 News " gives "100 News", and a lone "@" gives an empty
// title.
std::string Title(const std::string& line) {
  std::string t = line;
  t[0] = ' ';
  std::size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The page whose block runs from line s to t - 1, in a window in the middle of the screen.
void ShowPage(Ui& ui, const InfoFile& info, int s, int t) {
  Screen& sc = ui.screen;
  int n = std::max(0, (t - s) - 4);
  int rows = sc.Rows();
  // The window grows evenly around the middle row. With 50 rows and n = 20 this gives 16 and 36,
  // which the taller-screen step widens to 15 and 37.
  int top = rows / 2 - n / 2 + 1, bottom = rows / 2 + (n + 1) / 2 + 1;
  if (rows >= 30) {
    --top;
    ++bottom;
  }
  // A long page would push the frame off the screen; after this clamp the loop below stops at the
  // bottom frame, so the surplus text is cut.
  top = std::max(top, 1);
  bottom = std::min(std::max(bottom, top + 1), rows);
  Rect r{18, top, 62, bottom};
  SavedArea save;
  OpenWindow(sc, r, "", &save);
  for (int k = 0; k < n && top + 1 + k < bottom; ++k) {
    std::size_t at = static_cast<std::size_t>(s + 3 + k);
    if (at >= info.lines.size()) break;
    // 41 characters fill columns 20 to 60, leaving one blank column inside each side of the frame
    // at 18 and 62.
    std::string text = info.lines[at].substr(0, 41);
    WriteTextAttr(sc, 20, top + 1 + k, text, sc.colours.window);
  }
  PushHelpTopic(ui, kHelpVtPage);
  for (KeyPress k;;) {
    k = ReadKeyPress(ui);
    if (k.ch == key::kEnter || k.ch == key::kEsc) break;
  }
  PopHelpTopic(ui);
  CloseWindow(sc, r, save);
}

// Removes lines s .. t - 1: a copy without them replaces the file.
bool DeletePage(Ui& ui, InfoFile& info, int s, int t) {
  std::string text;
  for (int k = 0; k < static_cast<int>(info.lines.size()); ++k) {
    if (k >= s && k < t) continue;
    text += info.lines[static_cast<std::size_t>(k)] + "\r\n";
  }
  if (ReplaceFile(ResolveDosPath(kInfoFile), text) != 0) {
    // the file stays as it was
    ErrorBox(ui, "Temporäre Datei konnte nicht angelegt werden"_cp, kHelpGeneral);
    return false;
  }
  return ReadInfo(info);
}

}  // namespace

void VtInfoViewer(Database& db, Ui& ui) {
  InfoFile info;
  if (!ReadInfo(info)) {
    ErrorBox(ui, "Datei VTINFO.TXT existiert nicht", kHelpGeneral);
    return;
  }
  if (static_cast<int>(info.starts.size()) > kMaxPages) {
    ErrorBox(ui, "Zu viele VT-Seiten in der Datei", kHelpGeneral);
    info.starts.resize(kMaxPages);
  }
  // Static, so the list reopens on the entry chosen last, even in a later call.
  static int current = 1;
  for (;;) {
    if (info.starts.empty()) {
      ErrorBox(ui, "Keine VT-Seiten gefunden", kHelpGeneral);
      return;
    }
    // newest first: the page appended last is entry 1
    std::vector<std::string> titles;
    for (auto it = info.starts.rbegin(); it != info.starts.rend(); ++it)
      titles.push_back(Title(info.lines[static_cast<std::size_t>(*it)]));
    int count = static_cast<int>(titles.size());
    // The page count may have shrunk: after deleting entry 5 of 5, the choice becomes 4. The empty
    // check above guarantees count is at least 1, which clamp needs.
    current = std::clamp(current, 1, count);
    ListMenuArgs m;
    m.top = 4;
    m.exit_keys = ExitKeys::Exts({key::kF8});
    m.help_base = 0;
    SelectMenu(ui, kMenuVtInfo);
    PushHelpTopic(ui, kHelpVtList);
    int entry = current;
    KeyPress k = ListMenu(ui, titles, entry, m);
    PopHelpTopic(ui);
    FreeMenu(ui, -kMenuVtInfo);
    if (k.ch == key::kEsc || entry < 1) return;
    current = entry;
    // Turns the newest-first entry back into an index in file order: of 5 pages, entry 1 is index
    // 4 and entry 5 is index 0.
    std::size_t page = info.starts.size() - static_cast<std::size_t>(entry);
    int s = info.starts[page];
    int t = page + 1 < info.starts.size() ? info.starts[page + 1]
                                          : static_cast<int>(info.lines.size()) + 1;
    if (k.ch == key::kEnter) {
      ShowPage(ui, info, s, t);
    } else if (IsExtKey(k, key::kF8)) {
      if (RefuseReadOnly(db)) continue;
      if (AskYesNo(ui, "Seite wirklich löschen?"_cp, kHelpConfirm, true))
        DeletePage(ui, info, s, std::min(t, static_cast<int>(info.lines.size())));
    }
  }
}

}  // namespace zentar
