// Message boxes and the yes/no question in keyboard and pointer mode.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "test_support.h"

namespace zentar {
namespace {

using testing::UiFixture;

// The script is read in order, so "x", "y" and the cursor key must be passed over for "j" to be
// reached; the count of remaining keys shows that no answer came early and none was left over.
TEST(AskYesNo, KeyboardModeTakesJNEnterAndEsc) {
  UiFixture f;
  auto before = f.ui.screen.video.cells;
  f.keys.AddText("xy");
  f.keys.Add(InputEvent::Ext(key::kLeft));
  f.keys.AddText("j");
  EXPECT_TRUE(AskYesNo(f.ui, "Programm beenden?", 176, false));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_EQ(f.ui.screen.video.cells, before);  // box closed, screen as before
  EXPECT_TRUE(f.ui.keys.help_topics.empty());

  f.keys.AddText("n");
  EXPECT_FALSE(AskYesNo(f.ui, "Programm beenden?", 0, true));
  f.keys.Add(InputEvent::Char(27));
  EXPECT_FALSE(AskYesNo(f.ui, "Programm beenden?", 0, true));
  // Enter takes the default the question names in capitals
  f.keys.AddText("\r");
  EXPECT_TRUE(AskYesNo(f.ui, "Programm beenden?", 0, true));
  f.keys.AddText("\r");
  EXPECT_FALSE(AskYesNo(f.ui, "Programm beenden?", 0, false));
}

TEST(AskYesNo, KeyboardAnswersAreNamedAndTheAnswerEchoed) {
  UiFixture f;
  f.keys.AddText("N");
  AskYesNo(f.ui, "Frage?", 0, true);
  // A reference: the second question below updates it too. The display's last picture is read
  // because the box is already gone from the screen when AskYesNo returns.
  const VideoMemory& v = f.display.last;  // presented after the echo
  std::string row;
  for (int c = 1; c <= 80; ++c) row += static_cast<char>(v.cells[v.Index(c, 12)] & 0xFF);
  EXPECT_NE(row.find("Frage? (J/n) N"), std::string::npos) << row;
  f.keys.AddText("\r");
  AskYesNo(f.ui, "Frage?", 0, false);
  row.clear();
  for (int c = 1; c <= 80; ++c) row += static_cast<char>(v.cells[v.Index(c, 12)] & 0xFF);
  // Enter is echoed as the letter it stands for, here N from the default, and not as a blank.
  EXPECT_NE(row.find("Frage? (j/N) N"), std::string::npos) << row;
}

TEST(AskYesNo, PointerModeOffersButtonsStartingOnTheDefault) {
  UiFixture f;
  SetUpMouse(f.ui, 2);
  f.keys.Add(InputEvent::Char(13));
  EXPECT_TRUE(AskYesNo(f.ui, "Programm beenden?", 176, true));
  f.keys.Add(InputEvent::Char(13));
  EXPECT_FALSE(AskYesNo(f.ui, "Programm beenden?", 176, false));
  // From the default "Ja" the right arrow moves to the other button, so Enter now gives false
  // although the default was true.
  f.keys.Add(InputEvent::Ext(key::kRight));
  f.keys.Add(InputEvent::Char(13));
  EXPECT_FALSE(AskYesNo(f.ui, "Programm beenden?", 176, true));
  // The default is false here, so a true answer can only come from the click.
  f.keys.Add(InputEvent::MouseAt(37, 13, kMouseLeft, true));  // click on " Ja "
  EXPECT_TRUE(AskYesNo(f.ui, "Programm beenden?", 176, false));
  EXPECT_TRUE(f.ui.screen.close_box_stack.empty());
}

TEST(MessageBox, ErrorBeepsWaitsAndRestores) {
  UiFixture f;
  auto before = f.ui.screen.video.cells;
  // If "x" closed the box, the Esc after it would stay in the script and the count of remaining
  // keys would not be 0.
  f.keys.AddText("x");
  f.keys.Add(InputEvent::Char(27));
  ErrorBox(f.ui, "Datei konnte nicht angelegt werden");
  EXPECT_EQ(f.display.bells, 1);
  EXPECT_EQ(f.display.last_bell_frequency, 440);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_EQ(f.ui.screen.video.cells, before);
}

TEST(MessageBox, BoxWithoutWaitStaysUntilClosed) {
  UiFixture f;
  auto before = f.ui.screen.video.cells;
  MessageBox(f.ui, "Datenbank wird geladen\r\n", false);
  int col = 0, row = 0;
  ASSERT_TRUE(f.Find("Datenbank wird geladen", &col, &row));
  EXPECT_EQ(row, 12);
  // The text has 22 characters and starts in column 40 - 10 = 30, so it fills columns 30 to 51
  // with 29 free on either side of 80.
  EXPECT_EQ(col, 40 - 21 / 2);
  CloseMessageBox(f.ui);
  EXPECT_EQ(f.ui.screen.video.cells, before);
}

TEST(MessageBox, EscInALongFunctionAsksWhetherToEndIt) {
  UiFixture f;
  // ErrorBox hands no answer back here. With this flag set, Esc leads to a further question, and
  // its "j" shows only in abort_requested, which the long function has to look at itself.
  f.ui.message.long_running = true;
  f.keys.Add(InputEvent::Char(27));
  f.keys.AddText("j");
  ErrorBox(f.ui, "Zu viele Kurse");
  EXPECT_TRUE(f.ui.message.abort_requested);
}

}  // namespace
}  // namespace zentar
