// The display settings on the screen: text mode, colours, the hotkey colour and the image mode
// of charts.
#pragma once

#include "config/config.h"

namespace zentar {

struct Ui;

// Applies the display settings (text mode, colours, hotkey colour) to the screen.
void ApplyDisplaySettings(const Config& c, Ui& ui);

}  // namespace zentar
