// The stored layouts of price files (the ten slots of ZENTAR.CFG) and the look into a price
// file, both opened from the "Parameter" dialog. For the settings dialogs of config/ only.
#pragma once

namespace zentar {

struct Ui;

namespace settings {

// Ctrl+L and Ctrl+S: the list of the ten layouts ("Konfigurationen"), loading one into the
// settings or (store) storing the current one under a name, which writes ZENTAR.CFG; current
// is the entry it opens on, left on the one chosen.
void LayoutList(Ui& ui, bool store, int& current);
// Ctrl+E: the beginning of a price file of INPUT in a window, until a key.
void ShowPriceFile(Ui& ui);

}  // namespace settings
}  // namespace zentar
