// The help viewer: topics between marker lines, its three errors, F1 passed back.
#include "ui/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_support.h"

namespace zentar {
namespace {

// Drives the help viewer through the key reader with scripted keys. A test writes a small help
// file, puts a topic on the stack, queues F1 and what follows, then reads a key. The read shows
// the help itself and returns only with a key meant for the caller, so the queue must also hold
// the keys that close the window or the error box. What stood on the screen meanwhile is looked up
// in the display's history.
class Help : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    EnableHelpKey(f.ui);
    // The help window is closed again before the read returns, so the checks need the earlier
    // screens and not just the last one.
    f.display.keep_history = true;
    f.ui.help_file = "ZENTAR.HLP";
  }
  testing::UiFixture f;
};

TEST_F(Help, ShowsTheTopicInAHelpWindow) {
  Write("ZENTAR.HLP",
        "vorab\r\n~1 Hauptmenue (nicht gezeigt)\r\nErste Zeile\r\nZweite\r\n~2\r\nB\r\n");
  PushHelpTopic(f.ui, 1);
  // A copy, so that the comparison after the read shows the window gave back every cell it
  // covered.
  auto before = f.ui.screen.video.cells;
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Char(27));  // closes the help window
  f.keys.Add(InputEvent::Char('x'));
  EXPECT_EQ(ReadChar(f.ui), 'x');  // F1 was swallowed
  EXPECT_TRUE(f.WasShown(" Hilfe "));
  EXPECT_TRUE(f.WasShown("Erste Zeile"));
  EXPECT_FALSE(f.WasShown("nicht gezeigt"));
  EXPECT_FALSE(f.WasShown("vorab"));
  EXPECT_EQ(f.ui.screen.video.cells, before);
  // Must still be set after the viewer has run, or the next F1 would go to the caller instead of
  // opening help.
  EXPECT_TRUE(f.ui.keys.f1_help);
}

// A topic whose marker line names another goes on there with PgDn; PgUp goes back the way
// PgDn came; at the ends of the series the keys do nothing.
TEST_F(Help, PgDnFollowsTheSeriesAndPgUpGoesBack) {
  // Topics 1 and 4 both lead to 2, so PgUp from 2 tells the way taken (4) from the mere
  // predecessor in the file (1).
  Write("ZENTAR.HLP", "~1 >2\r\nEins\r\n~2 >3\r\nZwei\r\n~3\r\nDrei\r\n~4 >2\r\nVier\r\n");
  PushHelpTopic(f.ui, 4);
  auto before = f.ui.screen.video.cells;
  for (uint8_t k : {key::kF1, key::kPgUp, key::kPgDn, key::kPgDn, key::kPgDn, key::kPgUp,
                    key::kPgUp, key::kPgUp})
    f.keys.Add(InputEvent::Ext(k));
  f.keys.Add(InputEvent::Char(27));
  f.keys.Add(InputEvent::Char('x'));
  EXPECT_EQ(ReadChar(f.ui), 'x');
  // the topics in the order shown: 4, 2, 3, (3), 2, 4, (4)
  std::vector<std::string> seen;
  // Consecutive screens with the same topic count once, so the keys that do nothing at either end
  // add no entry.
  for (const std::string& screen : f.Shown())
    for (const char* t : {"Eins", "Zwei", "Drei", "Vier"})
      if (screen.find(t) != std::string::npos && (seen.empty() || seen.back() != t))
        seen.push_back(t);
  EXPECT_EQ(seen, (std::vector<std::string>{"Vier", "Zwei", "Drei", "Zwei", "Vier"}));
  EXPECT_EQ(f.ui.screen.video.cells, before);
  EXPECT_TRUE(f.ui.keys.f1_help);
}

TEST_F(Help, F1InsideHelpIsPassedBack) {
  Write("ZENTAR.HLP", "~\nText\n");
  PushHelpTopic(f.ui, 1);
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Ext(key::kF1));
  KeyPress k = ReadKeyPress(f.ui);
  EXPECT_EQ(k.ext, key::kF1);
  // Both F1 presses are used up: the first opened the window, the second closed it and became the
  // result.
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(Help, NoTopicMeansF1ForTheCaller) {
  f.keys.Add(InputEvent::Ext(key::kF1));
  EXPECT_EQ(ReadKeyPress(f.ui).ext, key::kF1);  // empty stack
  // Topic 0 on the stack counts as no topic, just like an empty stack.
  PushHelpTopic(f.ui, 0);
  f.keys.Add(InputEvent::Ext(key::kF1));
  EXPECT_EQ(ReadKeyPress(f.ui).ext, key::kF1);
}

TEST_F(Help, ErrorsAreShownAndF1IsPassedOn) {
  struct Case {
    const char* file;  // nullptr: no help file
    int topic;
    const char* message;
  } cases[] = {
      {nullptr, 1, "Fehler beim Zugriff auf Hilfedateien"},
      {"~\nA\n~\nB\n", 3, "Fehler in Hilfedatei"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("ZENTAR.HLP");
    if (c.file) Write("ZENTAR.HLP", c.file);
    // Replaces the whole stack, so the topic of the case before does not stay underneath.
    f.ui.keys.help_topics = {static_cast<uint16_t>(c.topic)};
    f.keys.Add(InputEvent::Ext(key::kF1));
    f.keys.Add(InputEvent::Char(13));  // the error box
    EXPECT_EQ(ReadKeyPress(f.ui).ext, key::kF1) << c.message;
    // The Return was taken by the error box; without a box it would still be queued here.
    EXPECT_EQ(f.keys.Remaining(), 0u);
  }
  EXPECT_EQ(f.display.bells, 2);
}

TEST_F(Help, TopicMustFitTheScreen) {
  auto topic_of = [](int lines) {
    std::string t = "~\n";
    for (int i = 0; i < lines; ++i) t += "Zeile " + std::to_string(i) + "\n";
    return t;
  };
  // The frame takes two rows, so 24 lines would need 26 of the 25 rows, while 23 lines fill the
  // screen exactly.
  Write("ZENTAR.HLP", topic_of(24));  // rows - 1: refused
  PushHelpTopic(f.ui, 1);
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Char(13));
  EXPECT_EQ(ReadKeyPress(f.ui).ext, key::kF1);
  EXPECT_EQ(f.display.bells, 1);

  Write("ZENTAR.HLP", topic_of(23));  // rows - 2: shown from row 1 to row 25
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char('x'));
  EXPECT_EQ(ReadChar(f.ui), 'x');
  // Still the one bell of the refused topic, so this time Return closed the help window and not an
  // error box.
  EXPECT_EQ(f.display.bells, 1);
  ASSERT_GE(f.display.history.size(), 2u);
  const VideoMemory& v = f.display.history[f.display.history.size() - 2];  // help on screen
  // The longest line, "Zeile 10", has 8 characters; half of that puts the corner 4 columns left of
  // the empty topic's 38, at 34.
  EXPECT_EQ(v.cells[v.Index(34, 1)] & 0xFF, 0xC9);                         // top frame on row 1
}

TEST_F(Help, EmptyTopicShowsAWindowOfHeightTwo) {
  // Two marker lines in a row leave topic 1 without lines, so only the two frame rows remain.
  Write("ZENTAR.HLP", "~\n~\nB\n");
  PushHelpTopic(f.ui, 1);
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(InputEvent::Char(13));
  f.keys.Add(InputEvent::Char('x'));
  ReadChar(f.ui);
  ASSERT_GE(f.display.history.size(), 2u);
  // The last screen is the one shown while waiting for "x"; the one before it still has the
  // window.
  const VideoMemory& v = f.display.history[f.display.history.size() - 2];
  int top = 12;                                           // rows / 2 - 0
  EXPECT_EQ(v.cells[v.Index(38, top)] & 0xFF, 0xC9);      // ╔ at left - 2
  EXPECT_EQ(v.cells[v.Index(38, top + 1)] & 0xFF, 0xC8);  // ╚ right below
}

}  // namespace
}  // namespace zentar
