// Terminal byte sequences decoded into PC key codes, without a terminal.
#include "platform/key_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace zentar {
namespace {

// Feeds byte strings straight into TerminalInputParser and checks how many bytes it consumed,
// whether an event came out and what the event holds. Parse's second argument says whether more
// bytes may follow: with true an unfinished sequence consumes nothing, with false it is settled at
// once. The parser keeps held mouse buttons and the paste state between calls, so the key tables
// take a fresh parser for each case, while the mouse and paste tests reuse one on purpose.
struct KeyCase {
  const char* bytes;
  uint8_t ch;
  uint8_t ext;
  uint8_t scan;
};

TEST(KeyParser, SequencesGiveTheirPcKeys) {
  // A key has either a character in ch or an extended code in ext, the other being 0; for extended
  // keys scan repeats ext. Characters arrive in code page 437: the two UTF-8 bytes C3 A4 become
  // the single byte 0x84, with scan 0.
  const KeyCase cases[] = {
      {"a", 'a', 0, 0x1E},        {"K", 'K', 0, 0x25},
      {"\r", 13, 0, 0x1C},        {"\x7f", 8, 0, 0x0E},
      {"\t", 9, 0, 0x0F},         {"\x10", 16, 0, 0x19},     // Ctrl+P
      {"\x11", 17, 0, 0x10},      {"\x1bq", 0, 0x10, 0x10},  // Alt+Q
      {"\x1bK", 0, 0x25, 0x25},   {"\x1b[A", 0, 72, 72},
      {"\x1b[B", 0, 80, 80},      {"\x1b[C", 0, 77, 77},
      {"\x1b[D", 0, 75, 75},      {"\x1bOA", 0, 72, 72},
      {"\x1b[H", 0, 71, 71},      {"\x1b[F", 0, 79, 79},
      {"\x1b[1~", 0, 71, 71},     {"\x1b[4~", 0, 79, 79},
      {"\x1b[2~", 0, 82, 82},     {"\x1b[3~", 0, 83, 83},
      {"\x1b[5~", 0, 73, 73},     {"\x1b[6~", 0, 81, 81},
      {"\x1bOP", 0, 59, 59},      {"\x1bOS", 0, 62, 62},
      {"\x1b[15~", 0, 63, 63},    {"\x1b[21~", 0, 68, 68},
      {"\x1b[[A", 0, 59, 59},     {"\x1b[Z", 0, 15, 15},  // Shift+Tab
      {"\x1b[1;2R", 0, 86, 86},                           // Shift+F3
      {"\x1b[1;5P", 0, 94, 94},                           // Ctrl+F1
      {"\x1b[5;5~", 0, 132, 132},                         // Ctrl+PgUp
      {"\x1b[1;5D", 0, 115, 115}, {"\x1b[1;3A", 0, 152, 152},
      {"\xc3\xa4", 0x84, 0, 0},  // ä typed on a UTF-8 terminal
      {"\xc3\x9f", 0xE1, 0, 0},
  };
  for (const KeyCase& c : cases) {
    TerminalInputParser p;
    std::string bytes = c.bytes;
    ParseResult r = p.Parse(bytes, false);
    ASSERT_TRUE(r.has_event) << "bytes " << ::testing::PrintToString(bytes);
    // Bytes left unconsumed would be parsed next as keys of their own, so the whole sequence must
    // go.
    EXPECT_EQ(r.consumed, bytes.size()) << ::testing::PrintToString(bytes);
    EXPECT_EQ(r.event.kind, InputKind::kKey);
    EXPECT_EQ(r.event.ch, c.ch) << ::testing::PrintToString(bytes);
    EXPECT_EQ(r.event.ext, c.ext) << ::testing::PrintToString(bytes);
    EXPECT_EQ(r.event.scan, c.scan) << ::testing::PrintToString(bytes);
  }
}

TEST(KeyParser, ShiftWithCursorKeysGivesThePlainCodeAndTheShiftState) {
  // The modifier parameter is 1 plus a bit mask of Shift 1, Alt 2 and Ctrl 4, so 6 is Ctrl+Shift.
  // Shift+Left and Left both give 75 and differ in the shift flag alone; where the code already
  // tells the modifier, as 86 and 115 do, the flag stays false.
  const struct {
    const char* bytes;
    uint8_t ext;
    bool shift;
  } cases[] = {{"\x1b[1;2D", 75, true},   {"\x1b[1;2C", 77, true}, {"\x1b[1;2A", 72, true},
               {"\x1b[1;2B", 80, true},   {"\x1b[5;2~", 73, true}, {"\x1b[D", 75, false},
               {"\x1b[1;6D", 115, false},  // Ctrl+Shift: the Ctrl key's code alone
               {"\x1b[1;2R", 86, false}};  // Shift+F3 has a code of its own
  for (const auto& c : cases) {
    TerminalInputParser p;
    ParseResult r = p.Parse(c.bytes, false);
    // Skipping the ESC keeps a failure message from sending a live escape sequence to the terminal
    // it is printed on.
    ASSERT_TRUE(r.has_event) << c.bytes + 1;
    EXPECT_EQ(r.event.ext, c.ext) << c.bytes + 1;
    EXPECT_EQ(r.event.shift, c.shift) << c.bytes + 1;
  }
}

TEST(KeyParser, ModifiedKeysWhileTheirReportingIsOn) {
  // The same key comes in two layouts: 27;modifier;code~ and code;modifier u, where a missing
  // modifier means none. Ctrl with a letter must give the control character: 108 is 'l', and 108 -
  // 96 = 12.
  const KeyCase cases[] = {
      {"\x1b[27;5;13~", 10, 0, 0x1C},  // Ctrl-Enter (xterm modifyOtherKeys)
      {"\x1b[27;3;13~", 0, 28, 28},    // Alt-Enter
      {"\x1b[27;2;13~", 0, 240, 240},  // Shift-Enter
      {"\x1b[13;5u", 10, 0, 0x1C},     // the kitty forms
      {"\x1b[13;3u", 0, 28, 28},      {"\x1b[13;2u", 0, 240, 240},
      {"\x1b[13u", 13, 0, 0x1C},      {"\x1b[27u", 27, 0, 0x01},  // Esc
      {"\x1b[108;5u", 12, 0, 0x26},                               // Ctrl-L
      {"\x1b[100;5u", 4, 0, 0x20},                                // Ctrl-D
      {"\x1b[113;3u", 0, 0x10, 0x10},                             // Alt-Q
      {"\x1b[9;2u", 0, 15, 15},                                   // Shift-Tab
  };
  for (const KeyCase& c : cases) {
    TerminalInputParser p;
    std::string bytes = c.bytes;
    ParseResult r = p.Parse(bytes, false);
    EXPECT_EQ(r.consumed, bytes.size()) << bytes.substr(1);
    ASSERT_TRUE(r.has_event) << bytes.substr(1);
    EXPECT_EQ(r.event.ch, c.ch) << bytes.substr(1);
    EXPECT_EQ(r.event.ext, c.ext) << bytes.substr(1);
    EXPECT_EQ(r.event.scan, c.scan) << bytes.substr(1);
  }
}

TEST(KeyParser, UnfinishedSequencesWaitUnlessTheInputPaused) {
  TerminalInputParser p;
  // Each of these could still grow into something longer; a lone ESC may be the Esc key or the
  // start of a sequence. Consuming 0 tells the caller to keep the bytes and pass them again with
  // more.
  for (const char* part : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xc3", "\x1b[<0;5"}) {
    EXPECT_EQ(p.Parse(part, true).consumed, 0u) << ::testing::PrintToString(std::string(part));
  }
  ParseResult esc = p.Parse("\x1b", false);
  ASSERT_TRUE(esc.has_event);
  EXPECT_EQ(esc.event.ch, 27);
  // A sequence cut off by a pause is dropped whole, since its rest would otherwise turn up as
  // typed "[1;5".
  ParseResult cut = p.Parse("\x1b[1;5", false);
  EXPECT_EQ(cut.consumed, 5u);
  EXPECT_FALSE(cut.has_event);
}

TEST(KeyParser, UnknownSequencesAreSwallowedWhole) {
  TerminalInputParser p;
  for (const char* seq : {"\x1b[99~", "\x1b[?1;2c", "\x1b[300~", "\x1bOx", "\x1b[12;34;56;78;9X"}) {
    std::string bytes = seq;
    // The "z" stands for the next key typed and must stay unconsumed: of "\x1b[99~z" exactly 5
    // bytes go.
    ParseResult r = p.Parse(bytes + "z", true);
    EXPECT_FALSE(r.has_event) << ::testing::PrintToString(bytes);
    EXPECT_EQ(r.consumed, bytes.size()) << ::testing::PrintToString(bytes);
  }
}

TEST(KeyParser, MouseReportsGivePixelsAndButtons) {
  TerminalInputParser p;
  ParseResult press = p.Parse("\x1b[<0;10;3M", false);
  ASSERT_TRUE(press.has_event);
  EXPECT_EQ(press.event.kind, InputKind::kMouse);
  EXPECT_EQ(press.event.x, 72);  // (column - 1) * 8
  EXPECT_EQ(press.event.y, 16);  // (row - 1) * 8
  EXPECT_TRUE(press.event.press);
  EXPECT_EQ(press.event.buttons, kMouseLeft);

  // No release came in between, so the left button still counts as held; the release of button 0
  // below then leaves the right one alone.
  ParseResult both = p.Parse("\x1b[<2;10;3M", false);
  EXPECT_EQ(both.event.buttons, kMouseLeft | kMouseRight);
  ParseResult up = p.Parse("\x1b[<0;10;3m", false);
  EXPECT_FALSE(up.event.press);
  EXPECT_EQ(up.event.buttons, kMouseRight);

  // The older report form has three raw bytes, each offset by 32: button 0, column 1, row 1, hence
  // pixel 0,0.
  ParseResult x10 =
      p.Parse(std::string("\x1b[M") + char(32 + 0) + char(32 + 1) + char(32 + 1), false);
  EXPECT_EQ(x10.event.x, 0);
  EXPECT_EQ(x10.event.y, 0);
  // A wheel step comes out as a key with the code of cursor down, 80, not as a mouse event.
  ParseResult wheel = p.Parse("\x1b[<65;1;1M", false);
  EXPECT_EQ(wheel.event.kind, InputKind::kKey);
  EXPECT_EQ(wheel.event.ext, 80);
}

// Bracketed paste: between the markers only characters come, each marked as pasted; line ends
// are Enter, control bytes and escape sequences are dropped. Markers may arrive in pieces.
TEST(KeyParser, PastedTextIsTextOnly) {
  TerminalInputParser p;
  std::string in = "x\x1b[20";
  std::string got;
  // Parses until nothing more is consumed and logs each event as "+" for pasted or "-" for typed,
  // then its character, with <X> for a key that has none. The erase must come before the has_event
  // check, or swallowed bytes would be parsed forever.
  auto take = [&](bool more) {
    for (;;) {
      ParseResult r = p.Parse(in, more);
      if (r.consumed == 0) return;
      in.erase(0, r.consumed);
      if (!r.has_event) continue;
      const InputEvent& e = r.event;
      got += e.pasted ? "+" : "-";
      got += e.ch == 13 ? std::string("<CR>") : e.ch ? std::string(1, char(e.ch)) : "<X>";
    }
  };
  take(true);  // "x", then the marker waits for its end
  in += "0~a\tb\r\nc\x1b[A\x01\xc3\xa4\n\x7f\x1b[2";
  // Completes the start marker and ends within the closing one, whose "\x1b[2" must wait and not
  // count as text.
  take(true);
  in += "01~\x1b[A";
  take(false);
  // The tab became a blank and "\r\n" a single Enter. Of the pasted "\x1b[A" the ESC is gone but
  // "[" and "A" stay as text; the same bytes after the closing marker are the Up key again.
  EXPECT_EQ(got, "-x+a+ +b+<CR>+c+[+A+\x84+<CR>-<X>");
  EXPECT_FALSE(p.in_paste);
}

}  // namespace
}  // namespace zentar
