/*
 * Puts a Ui, fresh or used, into its starting state.
 */
#include "ui/ui.h"

namespace zentar {

void InitUi(Ui& ui, Display* display, KeySource* input, Clock* clock, int rows, int cols) {
  // Also resets mirror and help_file, so set those afterwards.
  ui = Ui{};
  ui.display = display;
  ui.input = input;
  ui.clock = clock;
  InitScreen(ui.screen, rows, cols);
}

}  // namespace zentar
