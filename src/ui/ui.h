// Everything the text user interface owns, in one place: the screen, the key reader and the
// list-menu records, with the display, input and clock they work on. The program has one;
// tests make their own.
#pragma once

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/session.h"

namespace zentar {

struct Ui {
  Screen screen;
  KeyReader keys;
  MenuTable menus;
  MessageState message;
  LineEditState edit;
  std::string help_file = "ZENTAR.HLP";
  int first_typed = -1;  // a character typed in a field selector, for the line editor
  SavedArea legend_box;
  Rect legend_rect;
  Display* display = nullptr;
  KeySource* input = nullptr;
  Clock* clock = nullptr;
  // A run without a terminal (a batch job from a scheduler): every message shown in a box is
  // also written here, so that nobody is left without the reason for an exit code.
  std::FILE* mirror = nullptr;
  // Where menus and dialogs were left, for the next time they open in this run.
  SessionMemory session;
};

// A ready Ui on the given display, input and clock: 25 x 80 screen, one menu record.
void InitUi(Ui& ui, Display* display, KeySource* input, Clock* clock, int rows = 25, int cols = 80);

}  // namespace zentar
