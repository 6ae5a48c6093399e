// The line editor: number fields, automatic exit, Esc, editing keys; NextToken.
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dialogs.h"

namespace zentar {
namespace {

using testing::UiFixture;

const ExitKeys kEnterEsc{"\r\x1b", ""};

KeyPress EditAt(UiFixture& f, std::string& text, int length_mode, int width,
                std::string_view allowed, const ExitKeys& exits = kEnterEsc) {
  GotoCell(f.ui.screen, 10, 5);
  return LineEdit(f.ui, text, length_mode, width, allowed, exits);
}

TEST(LineEdit, NumberFieldIsAsWideAsTheMaximumAndRefusesMore) {
  UiFixture f;
  std::string text;
  f.keys.AddText("1234\r");
  KeyPress k = EditAt(f, text, 0, 999, "0123456789");
  EXPECT_EQ(k.ch, '\r');
  EXPECT_EQ(text, "123");
  EXPECT_EQ(f.display.bells, 1);  // the fourth digit
  EXPECT_EQ(f.Row(5, 10, 4), "123 ");

  text = "12";
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.AddText("9\r");  // 129 > 100
  EditAt(f, text, 0, 100, "0123456789");
  EXPECT_EQ(text, "12");
  EXPECT_EQ(f.display.bells, 2);

  f.ui.edit.start_offset = 0;  // the last edit left the cursor on the 3rd place
  text = "abc";                // not a number: cleared
  f.keys.AddText("12,5\r");
  EditAt(f, text, 0, 9999, "0123456789.");
  EXPECT_EQ(text, "12,5");
}

TEST(LineEdit, AutoExitLeavesAFullFieldWithTheFirstExitKey) {
  UiFixture f;
  std::string text;
  f.keys.AddText("ABCD");
  std::string allowed = std::string(1, kEditAutoExit);
  KeyPress k = EditAt(f, text, 4, 4, allowed, ExitKeys{"\t\r\x1b", ""});
  EXPECT_EQ(k.ch, '\t');
  EXPECT_EQ(text, "ABCD");
  EXPECT_EQ(f.ui.edit.start_offset, 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);

  text.clear();  // number mode: leaves when one more digit would pass the maximum
  f.keys.AddText("25");
  k = EditAt(f, text, 0, 249, std::string("0123456789") + kEditAutoExit);
  EXPECT_EQ(k.ch, '\r');
  EXPECT_EQ(text, "25");
}

TEST(LineEdit, EscRestoresTheTextAfterSeveralEdits) {
  UiFixture f;
  std::string text = "Siemens";
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.Add(InputEvent::Char(key::kBackspace));
  f.keys.Add(InputEvent::Ext(key::kHome));
  f.keys.Add(InputEvent::Ext(key::kDel));
  f.keys.AddText("XY");
  f.keys.Add(InputEvent::Ctrl('T'));
  f.keys.Add(InputEvent::Char(27));
  KeyPress k = EditAt(f, text, 0, 20, "");
  EXPECT_EQ(k.ch, 27);
  EXPECT_EQ(text, "Siemens");
  EXPECT_EQ(f.Row(5, 10, 8), "Siemens ");
}

TEST(LineEdit, EditingKeys) {
  struct Case {
    const char* start;
    std::vector<InputEvent> keys;
    const char* expect;
  };
  using E = InputEvent;
  const Case cases[] = {
      {"abc", {E::Char('x')}, "xbc"},                                          // overwrite
      {"abc", {E::Ext(key::kIns), E::Char('x')}, "xabc"},                      // insert
      {"abc", {E::Ext(key::kEnd), E::Char('d')}, "abcd"},                      // append
      {"a", {E::Ext(key::kRight), E::Ext(key::kRight), E::Char('z')}, "a z"},  // blanks fill
      {"abc", {E::Ext(key::kRight), E::Char(8)}, "bc"},                        // backspace
      {"abc def", {E::Ctrl('T')}, " def"},                                     // word
      {"abc def",
       {E::Ext(key::kEnd), E::Ext(key::kLeft), E::Ext(key::kLeft), E::Ext(key::kLeft),
        E::Ext(key::kLeft), E::Ctrl('T')},
       "abcdef"},                                          // blanks
      {"a.b", {E::Ext(key::kRight), E::Ctrl('T')}, "ab"},  // one separator
      {"", {E::Ctrl('P'), E::Char(7)}, "\a"},              // literal
      {"abc", {E::Ext(key::kDel), E::Ext(key::kDel)}, "c"},
  };
  for (const Case& c : cases) {
    UiFixture f;
    f.ui.edit.insert_mode = false;
    for (const E& e : c.keys) f.keys.Add(e);
    f.keys.Add(E::Char('\r'));
    std::string text = c.start;
    EditAt(f, text, 0, 10, "");
    EXPECT_EQ(text, c.expect) << c.start;
  }
}

TEST(LineEdit, AllowedSetsCapitalsAndDateMode) {
  UiFixture f;
  std::string text;
  f.keys.AddText("a-b\x84\r");
  EditAt(f, text, 0, 10, std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E") + kEditUpper);
  EXPECT_EQ(text, "AB\x8E");
  EXPECT_EQ(f.display.bells, 1);  // "-"

  f.ui.edit.date_mode = true;
  f.ui.edit.start_offset = 0;
  text.clear();
  f.keys.AddText("1,2,94\r");
  EditAt(f, text, 0, 10, "");
  EXPECT_EQ(text, "1.2.94");
  f.ui.edit.date_mode = false;
}

TEST(LineEdit, FirstTypedCharacterAndLeavingKeys) {
  UiFixture f;
  std::string text = "alt";
  f.ui.first_typed = 'n';
  f.keys.Add(InputEvent::Char('\r'));
  EditAt(f, text, 0, 10, "");
  EXPECT_EQ(text, "nlt");
  EXPECT_EQ(f.ui.first_typed, -1);
  EXPECT_EQ(f.ui.edit.start_offset, 1);

  f.ui.edit.start_offset = 0;
  f.ui.edit.backspace_leaves = true;
  f.keys.Add(InputEvent::Char(key::kBackspace));
  KeyPress k = EditAt(f, text, 0, 10, "");
  EXPECT_EQ(k.ch, key::kBackspace);
  f.ui.edit.backspace_leaves = false;
}

TEST(LineEdit, MouseClickInTheFieldMovesTheCursor) {
  UiFixture f;
  SetUpMouse(f.ui, 2);
  std::string text = "abcdef";
  f.keys.Add(InputEvent::MouseAt(13, 5, kMouseLeft, true));  // field starts at column 10
  f.keys.AddText("X\r");
  EditAt(f, text, 0, 10, "");
  EXPECT_EQ(text, "abcXef");
}

TEST(NextToken, SkipsBlanksAndStopsAtDelimiters) {
  std::size_t pos = 0;
  std::string_view line = "  DATUM = 12.03.94 ; x";
  EXPECT_EQ(NextToken(line, 0, pos, "="), "DATUM ");
  EXPECT_EQ(pos, 9u);
  EXPECT_EQ(NextToken(line, pos, pos, ";"), "12.03.94 ");
  EXPECT_EQ(NextToken(line, pos, pos, ";"), "x");
  EXPECT_EQ(pos, line.size());
  EXPECT_EQ(NextToken(line, pos, pos, ";"), "");
  EXPECT_EQ(NextToken("\t ", 0, pos, ","), "");
}

}  // namespace
}  // namespace zentar
