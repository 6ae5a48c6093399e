/*
 * Displays one page of the help file in a framed, centred window and lets keys close it or turn to
 * a linked topic. ShowHelp takes the topic number from the top of the help stack, and ReadTopic
 * scans the file from its start for each page. ReadKey runs this viewer through the show_help
 * hook, and the viewer reads its own keys with ReadKey, so F1 help is switched off meanwhile to
 * stop it nesting. After the screen state is pushed, each return goes through finish.
 */
#include "ui/help.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::size_t kMaxLine = 80;

enum class TopicResult { kFound, kNoFile, kNoTopic };

// The lines of a topic, and the topic its marker line names after ">" (0: none): the page
// that PgDn shows next in a series of topics.
TopicResult ReadTopic(const std::string& file, int topic, int max_lines,
                      std::vector<std::string>& lines, int& next) {
  std::FILE* f = std::fopen(ResolveDosPath(file).c_str(), "rb");
  if (!f) return TopicResult::kNoFile;
  std::string line, marker;
  int markers = 0;
  // A topic number counts marker lines: topic 3 is the text after the third line starting with
  // "~". The number written in the marker is not compared.
  while (markers < topic && ReadTextLine(f, line, kMaxLine))
    if (!line.empty() && line[0] == '~') {
      ++markers;
      marker = line;
    }
  if (markers < topic) {
    std::fclose(f);
    return TopicResult::kNoTopic;
  }
  next = 0;
  std::size_t link = marker.find('>');
  // atoi stops at the first non-digit, so "~570 >571" gives 571; a ">" without a number gives 0,
  // which means no link.
  if (link != std::string::npos) next = std::atoi(marker.c_str() + link + 1);
  while (static_cast<int>(lines.size()) < max_lines && ReadTextLine(f, line, kMaxLine)) {
    if (!line.empty() && line[0] == '~') break;
    lines.push_back(line);
  }
  std::fclose(f);
  return TopicResult::kFound;
}

}  // namespace

uint8_t ShowHelp(Ui& ui) {
  if (ui.keys.help_topics.empty()) return key::kF1;
  Screen& s = ui.screen;
  int topic = TopHelpTopic(ui);
  // Topic 0 stands for no help here; returning before anything is pushed means there is nothing to
  // undo.
  if (topic == 0) return key::kF1;
  PushScreenState(s);
  SetCursorKind(s, 0);
  FullScreenWindow(s);
  // No help for the help window or its error messages.
  bool saved_f1 = ui.keys.f1_help;
  ui.keys.f1_help = false;
  auto finish = [&](uint8_t k) {
    ui.keys.f1_help = saved_f1;
    PopScreenState(s);
    return k;
  };

  // A topic may go on in another one (PgDn); PgUp goes back the way PgDn came.
  std::vector<int> came_from;
  for (;;) {
    std::vector<std::string> lines;
    int next = 0;
    switch (ReadTopic(ui.help_file, topic, s.Rows(), lines, next)) {
      case TopicResult::kNoFile:
        ErrorBox(ui, "Fehler beim Zugriff auf Hilfedateien");
        return finish(key::kF1);
      case TopicResult::kNoTopic:
        ErrorBox(ui, "Fehler in Hilfedatei");
        return finish(key::kF1);
      case TopicResult::kFound:
        break;
    }
    int count = static_cast<int>(lines.size());
    // ReadTopic may deliver up to Rows() lines, two more than fit, so an overlong topic shows up
    // here instead of being cut. With 25 rows, 23 lines pass and 24 do not.
    if (count > s.Rows() - 2) {
      ErrorBox(ui, "Too many help lines");
      return finish(key::kF1);
    }
    int longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, static_cast<int>(l.size()));
    // With 80 columns and a longest line of 40, left is 20 and the frame spans columns 18 to 62,
    // leaving a margin on both sides.
    int left = s.Cols() / 2 - longest / 2;
    int top = s.Rows() / 2 - count / 2;
    Rect r{left - 2, top, left + longest + 2, top + count + 1};
    ColourSlots saved_colours = s.colours;
    uint8_t saved_style = s.frame_style;
    s.colours.frame = s.colours.help_frame;
    s.colours.window = s.colours.help_window;
    s.frame_style = kFrameDouble;
    SavedArea save;
    OpenWindow(s, r, "Hilfe", &save, s.pointer_mode);
    s.frame_style = saved_style;
    for (int j = 1; j <= count; ++j)
      WriteTextAttr(s, left, top + j, lines[static_cast<std::size_t>(j - 1)],
                    s.colours.help_window);
    s.colours = saved_colours;

    uint8_t result = 0;
    int go_to = 0;
    while (result == 0 && go_to == 0) {
      uint8_t mouse_ext = 0, key_ext = 0;
      uint8_t ch = ReadKey(ui, &mouse_ext, &key_ext);
      KeyPress k{ch, ch ? uint8_t{0} : (mouse_ext ? mouse_ext : key_ext), mouse_ext != 0};
      ClickedRowInside(ui, k, r);
      if (k.ch == key::kEnter || k.ch == key::kEsc) {
        result = k.ch;
      } else if (k.ch == 0 && k.ext == key::kF1) {
        result = key::kF1;
      } else if (k.ch == 0 && k.ext == key::kPgDn && next > 0 && next != topic) {
        came_from.push_back(topic);
        go_to = next;
      } else if (k.ch == 0 && k.ext == key::kPgUp && !came_from.empty()) {
        go_to = came_from.back();
        came_from.pop_back();
      }
    }
    CloseWindow(s, r, save);
    if (result) return finish(result);
    topic = go_to;
  }
}

void EnableHelpKey(Ui& ui) {
  // ReadKey tests both the flag and the hook, so both must be set before F1 opens help.
  ui.keys.f1_help = true;
  ui.keys.show_help = [](Ui& u) { return ShowHelp(u); };
}

}  // namespace zentar
