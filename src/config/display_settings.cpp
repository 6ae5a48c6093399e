#include "config/display_settings.h"

#include "config/config.h"
#include "ui/ui.h"

namespace zentar {

void ApplyDisplaySettings(const Config& c, Ui& ui) {
  Screen& s = ui.screen;
  int mode = c.Byte(kTextMode);
  // 0 and unknown values go back to the start-up mode (after 3, the terminal may be 25 rows again)
  bool monochrome = s.start_monochrome;
  int rows = s.start_rows;
  if (mode == 1) monochrome = true, rows = 25;
  if (mode == 2) monochrome = false, rows = 25;
  if (mode == 3) monochrome = false, rows = 50;
  if (rows != s.video.rows || monochrome != s.monochrome) {
    s.video.Resize(rows, s.Cols());
    s.rows = rows;
    s.monochrome = monochrome;
    FullScreenWindow(s);
    if (ui.display) ui.display->Invalidate();
  }
  if (ui.display) {
    int graftm = c.Byte(kGraftm);
    ui.display->SetImageMode(graftm <= 4 ? static_cast<ImageMode>(graftm) : ImageMode::kAutomatic);
  }
  s.colours.hotkey = s.monochrome ? 15 : (c.Byte(kHotkey) & 0x0F);
  SetCursorKind(s, 0);
  FillRows(s, 1, s.Rows(), s.colours.desktop);
}

}  // namespace zentar
