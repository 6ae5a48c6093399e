// Writing ZENTAR.CFG back: the values in memory go into the lines of the file they came from,
// the user's comments and the order of the file stay, keys the file lacks are appended.
#pragma once

#include "config/config.h"

namespace zentar {

struct Ui;

// Writes ZENTAR.CFG back, keeping comments and the order of the file. The new file replaces
// the old one only when it was written whole; a failed writing shows "Plattenfehler bei
// File-Refresh" and asks whether to try again (a new try writes the whole file anew, "N" ends
// the program). Returns 0, or the errno value when the file could not be written (its
// temporary could not be made): the old file stays then.
int WriteConfig(Config& c, Ui& ui);
// WriteConfig, and when that fails the message "ZENTAR.CFG konnte nicht geschrieben werden"
// with the error number. True when the file was written.
bool SaveConfig(Config& c, Ui& ui);

}  // namespace zentar
