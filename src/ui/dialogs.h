// Message boxes and the yes/no question.
#pragma once

#include <string_view>

#include "ui/screen.h"

namespace zentar {

struct Ui;

struct MessageState {
  bool open = false;  // a box without wait is on the screen
  Rect rect;
  SavedArea save;
  int lines = 1;
  bool beep_on_error = true;
  bool long_running = false;     // a long function runs: Esc in a message may end it
  bool abort_requested = false;  // the user chose to end it
};

// Shows text in a centred box. With wait it is an error ("Fehler"): it beeps, waits for Enter
// or Esc and closes; extra < 0 is then a help topic. Without wait the box stays open until
// CloseMessageBox; extra columns are left free after the text for a field.
void MessageBox(Ui& ui, std::string_view text, bool wait, int extra = 0);
void CloseMessageBox(Ui& ui);
// An error message that waits.
void ErrorBox(Ui& ui, std::string_view text, int help_topic = 0);

// Asks a question answered with J(a) or N(ein); Esc counts as Nein.
bool AskYesNo(Ui& ui, std::string_view question, int help_topic, bool default_yes);

}  // namespace zentar
