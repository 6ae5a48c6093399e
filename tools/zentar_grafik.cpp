// Shows a sample chart on the graphics surface in this terminal, between two showings of a
// text screen, to see how the terminal shows images and that the text screen comes back.
// Usage: zentar-grafik [--modus 0..4] [--png FILE]
//   --modus  0 automatic, 1 symbols, 2 sixel, 3 kitty, 4 iTerm2 (as the setting GRAFTM)
//   --png    writes the chart to FILE and ends, without a terminal
// Keys: any key shows the chart, the next one returns to the text screen, the third ends.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/graphics_surface.h"
#include "platform/cp437.h"
#include "platform/terminal.h"

namespace {

using namespace zentar;

void DrawSample(GraphicsSurface& s) {
  const int right = MaxX(s) - 11 * TextWidth(s, "X"), bottom = MaxY(s) - TextHeight(s, "X") - 5;
  const int top = TextHeight(s, "X") + 3;
  SetColour(s, 15);
  DrawText(s, MaxX(s) / 2, 0, "Beispielchart: Kurs und 38-Tage-Linie"_cp,
           HorizontalJustify::kCenter);
  SetLineStyle(s, LineStyle::kDotted);
  SetColour(s, 8);
  for (int i = 0; i <= 4; ++i) {
    int y = top + (bottom - top) * i / 4;
    SetPixelKind(s, kPixelGrid);
    Line(s, 0, y, right, y);
    SetPixelKind(s, kPixelAxis);
    SetColour(s, 7);
    DrawText(s, right + 8, y, std::to_string(2000 - 250 * i) + ",00", HorizontalJustify::kLeft,
             VerticalJustify::kCenter);
    SetColour(s, 8);
  }
  SetLineStyle(s, LineStyle::kSolid);
  SetColour(s, 7);
  Line(s, 0, bottom, right, bottom);
  const char* dates[] = {"2.1.95", "3.4.95", "3.7.95", "2.10.95"};
  for (int i = 0; i < 4; ++i)
    DrawText(s, right * i / 4 + 24, bottom + 3, dates[i], HorizontalJustify::kCenter);
  SetColour(s, 14);
  SetPixelKind(s, kPixelPrice);
  MoveTo(s, 0, (top + bottom) / 2);
  for (int x = 2; x <= right; x += 2) {
    int y = (top + bottom) / 2 - static_cast<int>(60 * std::sin(x / 40.0) + 0.1 * x);
    LineTo(s, x, y);
  }
  SetColour(s, 12);
  SetPixelKind(s, kPixelLine);
  Circle(s, right, (top + bottom) / 2 - static_cast<int>(60 * std::sin(right / 40.0) + 0.1 * right),
         2);
}

bool WaitKey(TerminalKeys& keys) {
  InputEvent e;
  for (;;) {
    if (!keys.Next(e, 1000)) continue;
    if (e.kind == InputKind::kKey) return true;
    if (e.kind == InputKind::kTerminate) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int mode = 0;
  const char* png = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--modus"))
      mode = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--png"))
      png = argv[i + 1];
  }
  GraphicsSurface surface;
  StartGraphics(surface, kAutomaticDriver);
  DrawSample(surface);
  if (png) return WriteSurfacePng(surface, png) ? 0 : 1;

  static TerminalDisplay display;
  static TerminalKeys keys;
  if (!HaveTerminal() || !display.Start()) {
    std::fputs("zentar-grafik braucht ein Terminal.\n", stderr);
    return 1;
  }
  display.AttachKeys(&keys);
  display.SetImageMode(mode >= 0 && mode <= 4 ? static_cast<ImageMode>(mode)
                                              : ImageMode::kAutomatic);
  VideoMemory text;
  auto put = [&](int col, int row, std::string_view s, uint8_t attr) {
    for (std::size_t i = 0; i < s.size(); ++i)
      text.cells[static_cast<std::size_t>(text.Index(col + static_cast<int>(i), row))] =
          static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(s[i]));
  };
  put(5, 3, "Textbildschirm: eine Taste zeigt den Chart."_cp, 0x1E);
  put(5, 4,
      "Danach eine Taste zur\x81"
      "ck, noch eine beendet.",
      0x07);
  put(1, 25, " F1 Hilfe  \xc4\xc4 Esc Ende ", 0x70);
  text.cursor_col = 12;
  text.cursor_row = 7;
  display.EnableMouse(false);
  display.Present(text);
  bool ok = WaitKey(keys);
  if (ok) {
    ShowSurface(surface, display);
    ok = WaitKey(keys);
    display.EndImage();
    display.Present(text);
    if (ok) WaitKey(keys);
  }
  display.Stop();
  return 0;
}
