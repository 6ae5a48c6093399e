// The line editor: number fields, automatic exit, Esc, editing keys, options; the editing
// keys on their own; NextToken.
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dialogs.h"

namespace zentar {
namespace {

using testing::UiFixture;

// Checks the line editor on two levels. LineEdit runs a whole field on queued keys and is judged
// by the text, the key it returns, the screen row and the bells, so a script has to end with an
// exit key or fill a field that leaves by itself. EditKey takes one line state, one key and the
// field's rules and returns the next state, which lets tables cover single keys without a screen.
// Settings in f.ui.edit, such as the cursor offset, outlive an edit, so tests that edit twice set
// them again where it matters.
const ExitKeys kEnterEsc{"\r\x1b", ""};

// The field starts at the cursor, so it is put on column 10, row 5 first; the Row checks and the
// mouse click rely on that place. The text is both the start value and the result.
KeyPress EditAt(UiFixture& f, std::string& text, int length_mode, int width,
                std::string_view allowed, const ExitKeys& exits = kEnterEsc) {
  GotoCell(f.ui.screen, 10, 5);
  return LineEdit(f.ui, text, length_mode, width, allowed, exits);
}

// The same place on the screen, but with the rules as named options instead of markers inside the
// allowed set.
KeyPress EditAt(UiFixture& f, std::string& text, int length_mode, int width,
                const LineEditOptions& options, const ExitKeys& exits = kEnterEsc) {
  GotoCell(f.ui.screen, 10, 5);
  return LineEdit(f.ui, text, length_mode, width, options, exits);
}

TEST(LineEdit, NumberFieldIsAsWideAsTheMaximumAndRefusesMore) {
  UiFixture f;
  std::string text;
  f.keys.AddText("1234\r");
  // With length mode 0 and a set of digits the width argument is the largest value: 999 gives a
  // field of three places.
  KeyPress k = EditAt(f, text, 0, 999, "0123456789");
  EXPECT_EQ(k.ch, '\r');
  EXPECT_EQ(text, "123");
  EXPECT_EQ(f.display.bells, 1);  // the fourth digit
  EXPECT_EQ(f.Row(5, 10, 4), "123 ");

  text = "12";
  // End puts the cursor behind "12", so the 9 is tried as 129 and not as a replacement for the 1.
  f.keys.Add(InputEvent::Ext(key::kEnd));
  f.keys.AddText("9\r");  // 129 > 100
  EditAt(f, text, 0, 100, "0123456789");
  EXPECT_EQ(text, "12");
  // The bell count runs on through the test: one from the first field, one from this.
  EXPECT_EQ(f.display.bells, 2);

  f.ui.edit.start_offset = 0;  // the last edit left the cursor on the 3rd place
  text = "abc";                // not a number: cleared
  f.keys.AddText("12,5\r");
  // The set names only the point, yet a typed comma is accepted as the separator and stays a comma
  // in the text.
  EditAt(f, text, 0, 9999, "0123456789.");
  EXPECT_EQ(text, "12,5");
}

TEST(LineEdit, AutoExitLeavesAFullFieldWithTheFirstExitKey) {
  UiFixture f;
  std::string text;
  // No exit key is queued: the fourth character has to end the edit, and the result is the first
  // key of the exit list, here Tab.
  f.keys.AddText("ABCD");
  std::string allowed = std::string(1, kEditAutoExit);
  KeyPress k = EditAt(f, text, 4, 4, allowed, ExitKeys{"\t\r\x1b", ""});
  EXPECT_EQ(k.ch, '\t');
  EXPECT_EQ(text, "ABCD");
  EXPECT_EQ(f.ui.edit.start_offset, 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);

  text.clear();  // number mode: leaves when one more digit would pass the maximum
  f.keys.AddText("25");
  // After "25" the smallest longer number is 250, which is above 249, so the field is full with
  // two of its three places used.
  k = EditAt(f, text, 0, 249, std::string("0123456789") + kEditAutoExit);
  EXPECT_EQ(k.ch, '\r');
  EXPECT_EQ(text, "25");
}

TEST(LineEdit, EscRestoresTheTextAfterSeveralEdits) {
  UiFixture f;
  std::string text = "Siemens";
  // The first four keys turn "Siemens" into "iemen"; typing and Ctrl+T change it further. Esc has
  // to bring back the text from before all of them, not just undo the last step.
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
  // The screen must show the old text again too, with no leftovers behind it.
  EXPECT_EQ(f.Row(5, 10, 8), "Siemens ");
}

TEST(LineEdit, EditingKeys) {
  struct Case {
    const char* start;
    std::vector<InputEvent> keys;
    const char* expect;
  };
  using E = InputEvent;
  // Each start text is edited from its first place. In the second "abc def" case End goes to
  // offset 7 and four Lefts to offset 3, the blank, so Ctrl+T removes the gap and not a word.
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
       "abcdef"},                                              // blanks
      {"a.b", {E::Ext(key::kRight), E::Ctrl('T')}, "ab"},      // one separator
      {"", {E::Ctrl('P'), E::Char(7)}, "\a"},                  // literal
      {"ab", {E::Ctrl('U'), E::Char(7), E::Char('x')}, "xb"},  // other control keys: refused
      {"abc", {E::Ext(key::kDel), E::Ext(key::kDel)}, "c"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so neither the cursor offset nor the insert mode of one case
    // reaches the next.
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
  // Letters are raised before they are looked up in the set; otherwise the typed "a" would be
  // refused, as only capitals are listed.
  EditAt(f, text, 0, 10, std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E") + kEditUpper);
  EXPECT_EQ(text, "AB\x8E");
  EXPECT_EQ(f.display.bells, 1);  // "-"

  // Here date mode is a setting of the editor and not of one field, so it stays on until it is
  // cleared below.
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
  // A character set here is handled as if it had been typed first in the field: it overwrites the
  // "a", moves the cursor on by one and is used up, which the -1 shows.
  f.ui.first_typed = 'n';
  f.keys.Add(InputEvent::Char('\r'));
  EditAt(f, text, 0, 10, "");
  EXPECT_EQ(text, "nlt");
  EXPECT_EQ(f.ui.first_typed, -1);
  EXPECT_EQ(f.ui.edit.start_offset, 1);

  // Backspace leaves only from the first place; with the offset of 1 from the edit before it would
  // delete a character.
  f.ui.edit.start_offset = 0;
  f.ui.edit.backspace_leaves = true;
  f.keys.Add(InputEvent::Char(key::kBackspace));
  KeyPress k = EditAt(f, text, 0, 10, "");
  // Backspace is returned although it is not in the exit list.
  EXPECT_EQ(k.ch, key::kBackspace);
  f.ui.edit.backspace_leaves = false;
}

TEST(LineEdit, MouseClickInTheFieldMovesTheCursor) {
  UiFixture f;
  SetUpMouse(f.ui, 2);
  std::string text = "abcdef";
  // Column 13 is offset 3 in the field, so the X replaces the "d".
  f.keys.Add(InputEvent::MouseAt(13, 5, kMouseLeft, true));  // field starts at column 10
  f.keys.AddText("X\r");
  EditAt(f, text, 0, 10, "");
  EXPECT_EQ(text, "abcXef");
}

TEST(LineEdit, OptionsInsteadOfMarkersAndSettings) {
  UiFixture f;
  f.ui.edit.insert_mode = true;
  f.ui.edit.start_offset = 0;
  std::string text = "1.1.94";
  f.keys.AddText("2,");  // overwrites, and "," becomes "."
  f.keys.Add(InputEvent::Ext(key::kIns));
  f.keys.AddText("\r");
  LineEditOptions date{.allowed = "0123456789. ", .date_mode = true, .start_overwrite = true};
  EditAt(f, text, 8, 8, date);
  EXPECT_EQ(text, "2.1.94");
  EXPECT_TRUE(f.ui.edit.insert_mode);  // as it was, Ins in the field notwithstanding
  // The option holds for its one field and must not switch on the lasting setting.
  EXPECT_FALSE(f.ui.edit.date_mode);

  f.keys.Add(InputEvent::Ext(key::kIns));  // without the option Ins stays for the next field
  f.keys.AddText("\r");
  EditAt(f, text, 8, 8, LineEditOptions{});
  EXPECT_FALSE(f.ui.edit.insert_mode);

  f.ui.edit.start_offset = 0;
  text.clear();
  f.keys.AddText("7x5");  // a number field with digits by default: "x" is refused
  LineEditOptions number{.number_field = true, .auto_exit = true};
  KeyPress k = EditAt(f, text, 0, 99, number);
  // Even 750, the smallest number with one more digit, is above 99, so the field leaves by itself.
  EXPECT_EQ(k.ch, '\r');  // full after two digits
  EXPECT_EQ(text, "75");
  EXPECT_EQ(f.display.bells, 1);
}

TEST(LineEdit, OptionsOfAnAllowedSet) {
  struct Case {
    std::string allowed;
    std::string expect_allowed;
    bool number, upper, auto_exit;
  } cases[] = {
      {"", "", false, false, false},
      {std::string(1, kEditAutoExit), "", false, false, true},
      {std::string(1, kEditUpper) + "ABC", "ABC", false, true, false},
      {"0123456789", "0123456789", true, false, false},
      {std::string("0123456789.") + kEditAutoExit, "0123456789.", true, false, true},
      {"0123456789. ", "0123456789. ", false, false, false},  // a date: not a number
      {" -0123456789.", " -0123456789.", false, false, false},
  };
  for (const Case& c : cases) {
    // The marker characters turn into flags and vanish from the set, so they can never count as
    // allowed input. The two digit sets that contain a blank do not make a number field.
    LineEditOptions o = LineEditOptionsFromAllowed(c.allowed);
    EXPECT_EQ(o.allowed, c.expect_allowed) << c.allowed;
    EXPECT_EQ(o.number_field, c.number) << c.allowed;
    EXPECT_EQ(o.upper_case, c.upper) << c.allowed;
    EXPECT_EQ(o.auto_exit, c.auto_exit) << c.allowed;
  }
}

// A line for EditKey as text with the cursor marked by "|"; "~" are places past the end of
// the text before a cursor that stands there.
EditLine LineOf(std::string marked, bool insert = false) {
  // "abc~|" becomes the text "abc" with the cursor at 4: the places marked "~" count for the
  // position but are cut from the text. The mark "|" must be there, or the erase throws.
  EditLine line;
  line.pos = static_cast<int>(marked.find('|'));
  marked.erase(static_cast<std::size_t>(line.pos), 1);
  line.text = marked.substr(0, marked.find('~'));
  line.insert_mode = insert;
  return line;
}

// The reverse of LineOf, so the tables can compare text and cursor as one string: "abc" with the
// cursor at 4 gives "abc~|".
std::string Marked(const EditLine& line) {
  std::string t = line.text;
  if (line.pos > static_cast<int>(t.size())) t.resize(static_cast<std::size_t>(line.pos), '~');
  return t.insert(static_cast<std::size_t>(line.pos), 1, '|');
}

const EditField kTen{.width = 10, .max_len = 10};

TEST(EditKey, CursorMovesAndDeletions) {
  using namespace key;
  EditField no_skip = kTen;
  no_skip.end_skips_trailing_blanks = false;
  // Del and Backspace leave the field only where they have nothing to delete, at the end of the
  // text and at the first place.
  EditField leaving = kTen;
  leaving.backspace_leaves = leaving.delete_leaves = true;
  // Control letters arrive as their number in the alphabet, so Ctrl+T is 20.
  const KeyPress ctrl_t{20, 0, false}, enter{kEnter, 0, false}, backspace{kBackspace, 0, false};
  struct Case {
    const char* before;
    KeyPress key;
    EditField field;
    const char* after;
    bool leave;
  } cases[] = {
      {"ab|c", {0, kHome}, kTen, "|abc", false},
      {"|abc", {0, kLeft}, kTen, "|abc", false},
      {"ab|c", {0, kLeft}, kTen, "a|bc", false},
      {"abc|", {0, kRight}, kTen, "abc~|", false},  // beyond the text
      {"abcdefghi|j", {0, kRight}, kTen, "abcdefghi|j", false},
      {"|ab  ", {0, kEnd}, kTen, "ab|  ", false},  // before trailing blanks
      {"|ab  ", {0, kEnd}, no_skip, "ab  |", false},
      {"|abcdefghij", {0, kEnd}, kTen, "abcdefghi|j", false},  // a full field: the last place
      {"a|bc", {0, kDel}, kTen, "a|c", false},
      {"abc|", {0, kDel}, kTen, "abc|", false},
      {"abc|", {0, kDel}, leaving, "abc|", true},
      {"ab|c", backspace, kTen, "a|c", false},
      {"|abc", backspace, kTen, "|abc", false},
      {"|abc", backspace, leaving, "|abc", true},
      {"ab~~|", backspace, kTen, "ab~|", false},  // past the end only the cursor moves
      {"ab  |", backspace, kTen, "ab |", false},
      {"|abc def", ctrl_t, kTen, "| def", false},
      {"abc|   def", ctrl_t, kTen, "abc|def", false},
      {"a|.b", ctrl_t, kTen, "a|b", false},
      {"ab|c", enter, kTen, "ab|c", false},
      {"ab|c", {0, kF5}, kTen, "ab|c", false},
  };
  for (const Case& c : cases) {
    EditStep step = EditKey(LineOf(c.before), c.key, c.field);
    EXPECT_EQ(Marked(step.line), c.after)
        << c.before << " key " << int{c.key.ch} << "/" << int{c.key.ext};
    // Enter and F5 come back with the line unchanged and no wish to leave: EditKey is not given
    // the exit keys, so the caller has to look for them.
    EXPECT_EQ(step.leave, c.leave) << c.before;
    EXPECT_FALSE(step.refused) << c.before;
  }
  // The insert mode travels in the returned line, so the second Ins must get that line to switch
  // it off again.
  EditStep ins = EditKey(LineOf("a|b"), {0, kIns}, kTen);
  EXPECT_TRUE(ins.line.insert_mode);
  EXPECT_FALSE(EditKey(ins.line, {0, kIns}, kTen).line.insert_mode);
}

TEST(EditKey, TypedCharacters) {
  EditField three{.width = 3, .max_len = 3};
  // The same three places with and without automatic exit: both take the "c", but only this one
  // reports full.
  EditField three_auto = three;
  three_auto.auto_exit = true;
  EditField capitals = kTen;
  capitals.upper_case = true;
  capitals.allowed = "ABC\x8E";
  EditField dates = kTen;
  dates.date_mode = true;
  // The value is checked as it would stand after the key: 12 and a 9 make 129 and are refused, 10
  // and a 0 make exactly 100 and pass.
  EditField hundred{
      .width = 3, .max_len = 3, .allowed = "0123456789,", .number = true, .maximum = 100};
  // Full depends on the value here, not on the width: after 24 the digits up to 249 still fit,
  // after 25 none does.
  EditField up_to_249 = hundred;
  up_to_249.maximum = 249;
  up_to_249.auto_exit = true;
  struct Case {
    const char* before;
    bool insert;
    uint8_t ch;
    EditField field;
    const char* after;
    bool refused, full;
  } cases[] = {
      {"|abc", false, 'x', kTen, "x|bc", false, false},
      {"|abc", true, 'x', kTen, "x|abc", false, false},
      {"|abc", true, 'x', three, "|abc", true, false},    // no room to insert
      {"a~~|", false, 'z', kTen, "a  z|", false, false},  // blanks fill the gap
      {"ab|", false, 'c', three, "ab|c", false, false},   // the cursor stays on the last place
      {"ab|", false, 'c', three_auto, "ab|c", false, true},
      {"|", false, 0x84, capitals, "\x8E|", false, false},  // ä becomes Ä
      {"|", false, 'c', capitals, "C|", false, false},
      {"|", false, '-', capitals, "|", true, false},
      {"|", false, 255, kTen, "|", true, false},
      {"1|", false, ',', dates, "1.|", false, false},
      {"12|", false, '9', hundred, "12|", true, false},  // 129 is more than 100
      {"1|", false, '0', hundred, "10|", false, false},
      {"10|", false, '0', hundred, "100|", false, false},  // after the last digit
      {"1|", false, 'x', hundred, "1|", true, false},
      {"1,2|", false, ',', hundred, "1,2|", true, false},  // one separator only
      {"2|", false, '5', up_to_249, "25|", false, true},   // 250 would be too much
      {"2|", false, '4', up_to_249, "24|", false, false},
  };
  for (const Case& c : cases) {
    EditStep step = EditKey(LineOf(c.before, c.insert), {c.ch, 0, false}, c.field);
    EXPECT_EQ(Marked(step.line), c.after) << c.before << " + " << int{c.ch};
    // Refused and full are separate answers: a refused key leaves text and cursor alone, while the
    // key that fills the field has been taken in.
    EXPECT_EQ(step.refused, c.refused) << c.before << " + " << int{c.ch};
    EXPECT_EQ(step.full, c.full) << c.before << " + " << int{c.ch};
  }
}

TEST(EditKey, CtrlPPutsTheNextKeyInAsItIs) {
  EditField capitals = kTen;
  capitals.allowed = "ABC";
  EditStep step = EditKey(LineOf("|"), {16, 0, false}, capitals);
  // The mark is kept in the line state, so it reaches the next key only if the returned line is
  // passed on.
  EXPECT_TRUE(step.line.literal);
  step = EditKey(step.line, {27, 0, false}, capitals);  // Esc, not allowed otherwise
  EXPECT_EQ(step.line.text, "\x1b");
  EXPECT_FALSE(step.line.literal);
  EXPECT_FALSE(step.refused);
  // Home must not move the cursor here, which would give the mark in front of the Esc character;
  // the literal mode takes the key and drops it.
  step = EditKey(EditKey(step.line, {16, 0, false}, capitals).line, {0, key::kHome}, capitals);
  EXPECT_EQ(Marked(step.line), "\x1b|");  // an extended key after Ctrl+P is dropped
}

TEST(NextToken, SkipsBlanksAndStopsAtDelimiters) {
  std::size_t pos = 0;
  std::string_view line = "  DATUM = 12.03.94 ; x";
  // Blanks in front are skipped, those before the delimiter stay in the token. The "=" stands at
  // offset 8, and the position moves past it to 9.
  EXPECT_EQ(NextToken(line, 0, pos, "="), "DATUM ");
  EXPECT_EQ(pos, 9u);
  // The position serves as start and result at once, so repeated calls walk through the line.
  EXPECT_EQ(NextToken(line, pos, pos, ";"), "12.03.94 ");
  EXPECT_EQ(NextToken(line, pos, pos, ";"), "x");
  EXPECT_EQ(pos, line.size());
  // At the end of the line the token is empty, as it is for a line of blanks and tabs.
  EXPECT_EQ(NextToken(line, pos, pos, ";"), "");
  EXPECT_EQ(NextToken("\t ", 0, pos, ","), "");
}

}  // namespace
}  // namespace zentar
