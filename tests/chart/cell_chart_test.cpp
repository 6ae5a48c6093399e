// Charts drawn for the cell grid: read back from the cells and held against the pixel chart
// (the price line's height column by column, the grid never heavier than the data, the axis
// labels on the rows of their lines), and kept as pictures of the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "calendar/texts.h"
#include "chart/chart_fixture.h"
#include "chart/chart_screen.h"
#include "chart/indicator_panels.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "platform/half_blocks.h"
#include "platform/terminal_image.h"

namespace zentar {
namespace {

constexpr int kChartColour = 13;          // light magenta: no text, axis or average has it
constexpr int kChartTerminalColour = 13;  // the same in the terminal's numbering

struct Size {
  int cols, rows;
};
constexpr Size kSizes[] = {{80, 25}, {132, 43}};

std::string RowText(const SymbolPicture& p, int row) {
  std::u32string s;
  for (int col = 0; col < p.cols; ++col) s += p.At(col, row).ch;
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string PictureText(const SymbolPicture& p) {
  std::string out;
  for (int row = 0; row < p.rows; ++row) out += RowText(p, row) + "\n";
  return out;
}

// The cells as the row's characters in code page 437 (the texts; dots and rules as blanks),
// to look texts up by their columns.
std::string RowCp437(const SymbolPicture& p, int row) {
  std::string out;
  for (int col = 0; col < p.cols; ++col) {
    char32_t ch = p.At(col, row).ch;
    int b = ch == U'\u2500' ? 0 : Cp437FromUnicode(ch);
    out += b > 0 ? static_cast<char>(b) : ' ';
  }
  return out;
}

// Whether the row holds the text with a blank or the row's end on either side.
bool HasWord(const std::string& row, const std::string& text) {
  for (std::size_t at = row.find(text); at != std::string::npos; at = row.find(text, at + 1))
    if ((at == 0 || row[at - 1] == ' ') &&
        (at + text.size() == row.size() || row[at + text.size()] == ' '))
      return true;
  return false;
}

bool IsDots(char32_t ch) {
  return ch >= U'\u2800' && ch <= U'\u28FF';
}

double Luminance(int terminal_colour) {
  Rgb c = TerminalColourRgb(terminal_colour);
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// A picture of the cells as a terminal with an 8 x 16 font shows them: braille dots as small
// squares, half blocks, the texts in the chart's own font.
GraphicsSurface CellsImage(const SymbolPicture& p) {
  GraphicsSurface s;
  s.image.width = p.cols * 8;
  s.image.height = p.rows * 16;
  s.image.pixels.assign(static_cast<std::size_t>(s.image.width * s.image.height), 0);
  for (int i = 0; i < 256; ++i) s.image.palette.push_back(TerminalColourRgb(i));
  s.max_colour = 255;
  s.on = true;
  s.font_height = 16;
  s.viewport = {0, 0, s.image.width - 1, s.image.height - 1, true};
  constexpr uint8_t kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  for (int row = 0; row < p.rows; ++row)
    for (int col = 0; col < p.cols; ++col) {
      const SymbolCell& c = p.At(col, row);
      int x = col * 8, y = row * 16;
      SetFillColour(s, c.bg);
      Bar(s, x, y, x + 7, y + 15);
      SetColour(s, c.fg);
      if (IsDots(c.ch)) {
        unsigned bits = c.ch - U'\u2800';
        for (int r = 0; r < 4; ++r)
          for (int k = 0; k < 2; ++k)
            if (bits & kBit[r][k])
              Bar(s, x + 1 + 4 * k, y + 1 + 4 * r, x + 2 + 4 * k, y + 2 + 4 * r);
      } else if (c.ch == U'\u2580' || c.ch == U'\u2588') {
        Bar(s, x, y, x + 7, y + 7);
      }
      if (c.ch == U'\u2584' || c.ch == U'\u2588') Bar(s, x, y + 8, x + 7, y + 15);
      if (c.ch == U'\u2500') Line(s, x, y + 8, x + 7, y + 8);
      int b = Cp437FromUnicode(c.ch);
      if (b > 32 && c.ch != U'\u2500') DrawText(s, x, y, std::string(1, static_cast<char>(b)));
    }
  return s;
}

class CellChart : public Chart {
 protected:
  void SetUp() override {
    Chart::SetUp();
    db.catalogue.reference = 2;  // FTSE 100 for the correlation
  }

  const GraphicsImage& Image() const { return Charts().surface.image; }

  // Cell row and column of a pixel (of its centre).
  static int RowOf(const GraphicsImage& img, int y, int rows) {
    return static_cast<int>((2L * y + 1) * rows / (2L * img.height));
  }
  static int ColOf(const GraphicsImage& img, int x, int cols) {
    return static_cast<int>((2L * x + 1) * cols / (2L * img.width));
  }

  // The price line read from the cells (the rows of the cells in the chart colour) against its
  // pixels, column by column and panel by panel: the share of the columns with the line where
  // the cells pass within one cell of the pixels' mean height and stray no further than one
  // cell from the rows the pixels fill.
  double PriceLineAgreement(const SymbolPicture& p, std::string& worst) {
    const GraphicsImage& img = Image();
    std::vector<int> tops = {0};  // pixel rows where panels begin
    for (int t : img.panel_tops) tops.push_back(t);
    tops.push_back(img.height);
    int agree = 0, columns = 0;
    for (std::size_t panel = 0; panel + 1 < tops.size(); ++panel) {
      const int top = tops[panel], bottom = tops[panel + 1];
      const int first_row = RowOf(img, top, p.rows), end_row = RowOf(img, bottom - 1, p.rows) + 1;
      const std::size_t n_cols = static_cast<std::size_t>(p.cols);
      std::vector<double> pixel_sum(n_cols, 0);
      std::vector<int> pixel_count(n_cols, 0), pixel_lo(n_cols, 1 << 20), pixel_hi(n_cols, -1);
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < img.width; ++x)
          if (img.At(x, y) == kChartColour) {
            auto col = static_cast<std::size_t>(ColOf(img, x, p.cols));
            pixel_sum[col] += y;
            ++pixel_count[col];
            pixel_lo[col] = std::min(pixel_lo[col], RowOf(img, y, p.rows));
            pixel_hi[col] = std::max(pixel_hi[col], RowOf(img, y, p.rows));
          }
      for (int col = 0; col < p.cols; ++col) {
        const auto c_at = static_cast<std::size_t>(col);
        std::vector<int> lit;
        for (int row = first_row; row < end_row; ++row) {
          const SymbolCell& c = p.At(col, row);
          if (IsDots(c.ch) && c.fg == kChartTerminalColour) lit.push_back(row);
        }
        const int n = pixel_count[c_at];
        if (lit.empty() && !n) continue;
        ++columns;
        bool near = false, inside = n > 0;
        if (n) {
          // the mean height as a row of cells, its middle at .5
          double mean_row = (pixel_sum[c_at] / n + 0.5) * p.rows / img.height;
          for (int row : lit) {
            near = near || std::abs(row + 0.5 - mean_row) <= 1;
            inside = inside && row >= pixel_lo[c_at] - 1 && row <= pixel_hi[c_at] + 1;
          }
        }
        if (near && inside) {
          ++agree;
        } else {
          worst += " col " + std::to_string(col) + ": cells";
          for (int row : lit) worst += " " + std::to_string(row);
          worst +=
              " pixels " + std::to_string(pixel_lo[c_at]) + ".." + std::to_string(pixel_hi[c_at]);
        }
      }
    }
    return columns ? static_cast<double>(agree) / columns : 0;
  }

  // Cells whose pixels are grid and nothing else (texts aside) are dim and light: no more dots
  // and a darker colour than any cell of data. (The price line, one dot a column at the mean
  // height of its pixels there, may pass through a cell of grid pixels: then it is data.)
  void ExpectGridUnderData(const SymbolPicture& p) {
    const GraphicsImage& img = Image();
    std::vector<int> kinds(static_cast<std::size_t>(p.cols * p.rows), 0);  // bit 1 grid, 2 other
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint8_t k = img.KindAt(x, y);
        if (img.At(x, y) == ConfigSettings.Byte(kBackgr) || k == kPixelText) continue;
        kinds[static_cast<std::size_t>(RowOf(img, y, p.rows) * p.cols + ColOf(img, x, p.cols))] |=
            k == kPixelGrid ? 1 : 2;
      }
    int grid_cells = 0, data_cells = 0, max_grid_dots = 0, min_data_dots = 8;
    double brightest_grid = 0, darkest_data = 1e9;
    for (int row = 0; row < p.rows; ++row)
      for (int col = 0; col < p.cols; ++col) {
        const SymbolCell& c = p.At(col, row);
        if (!IsDots(c.ch)) continue;
        int dots = DotsOf(c.ch, SymbolSet::kBraille);
        int k = kinds[static_cast<std::size_t>(row * p.cols + col)];
        if (c.fg == kChartTerminalColour) k |= 2;
        if (k == 1) {
          ++grid_cells;
          max_grid_dots = std::max(max_grid_dots, dots);
          brightest_grid = std::max(brightest_grid, Luminance(c.fg));
        } else if (k & 2) {
          ++data_cells;
          min_data_dots = std::min(min_data_dots, dots);
          darkest_data = std::min(darkest_data, Luminance(c.fg));
        }
      }
    EXPECT_GT(grid_cells, 20);
    EXPECT_GT(data_cells, p.cols / 2);
    EXPECT_LE(max_grid_dots, min_data_dots);
    EXPECT_LT(brightest_grid, darkest_data);
  }

  // Every axis label that the cells show stands on the row of its grid line (the dotted line
  // through the middle of its text in the pixels), and most of them are shown; date labels
  // take the column of their vertical line among theirs.
  void ExpectLabelsOnTheirLines(const SymbolPicture& p) {
    const GraphicsImage& img = Image();
    std::map<int, int> grid_rows;  // y -> grid pixels in that pixel row
    std::map<int, int> grid_cols;  // x -> grid pixels in that pixel column
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.KindAt(x, y) == kPixelGrid) ++grid_rows[y], ++grid_cols[x];
    std::regex number("^-?[0-9.]+(,[0-9]+)?$"), date("^[0-9]{2}\\.[0-9]{2}\\.([0-9]{2})?$");
    int numbers = 0, shown_numbers = 0, dates = 0, shown_dates = 0;
    for (const ImageText& t : img.texts) {
      if (t.kind != kPixelAxis) continue;
      bool is_number = std::regex_match(t.text, number) && t.anchor == 2;
      bool is_date = std::regex_match(t.text, date);
      if (!is_number && !is_date) continue;
      // where the pixel chart put its line
      int line = -1;
      if (is_number) {
        int centre = t.y + t.height / 2;
        for (int y = centre - 1; y <= centre + 1; ++y)
          if (grid_rows[y] > 20) line = y;
      } else {
        int centre = t.x + t.width / 2;
        for (int x = centre - 1; x <= centre + 1; ++x)
          if (grid_cols[x] > 20) line = x;
      }
      if (line < 0) continue;  // a label without its grid line (the lowest, on the axis)
      (is_number ? numbers : dates)++;
      // where the cells show it
      int found_row = -1;
      std::size_t found_col = std::string::npos;
      for (int row = 0; row < p.rows && found_row < 0; ++row) {
        std::string text = RowCp437(p, row);
        for (std::size_t at = text.find(t.text); at != std::string::npos;
             at = text.find(t.text, at + 1)) {
          bool alone = (at == 0 || text[at - 1] == ' ') &&
                       (at + t.text.size() >= text.size() || text[at + t.text.size()] == ' ');
          if (!alone) continue;
          int centre_row = RowOf(img, t.y + t.height / 2, p.rows);
          if (std::abs(row - centre_row) > 3) continue;  // the same text elsewhere
          found_row = row;
          found_col = at;
          break;
        }
      }
      if (found_row < 0) continue;
      (is_number ? shown_numbers : shown_dates)++;
      if (is_number) {
        EXPECT_EQ(found_row, RowOf(img, line, p.rows)) << t.text;
      } else {
        int col = ColOf(img, line, p.cols);
        EXPECT_LE(static_cast<int>(found_col), col) << t.text;
        EXPECT_GE(static_cast<int>(found_col + t.text.size()) - 1, col) << t.text;
      }
    }
    EXPECT_GT(numbers, 0);
    EXPECT_GE(2 * shown_numbers, numbers);
    EXPECT_GE(2 * shown_dates, dates);
  }

  // The labels at the right edge ("Hoch", "Tief", the last values, the averages') all stand
  // whole in the cells, none over another.
  void ExpectRightLabelsWhole(const SymbolPicture& p) {
    const GraphicsImage& img = Image();
    std::vector<std::string> rows;
    for (int row = 0; row < p.rows; ++row) rows.push_back(RowCp437(p, row));
    for (const ImageText& t : img.texts) {
      if (t.kind == kPixelAxis || t.x < img.width * 3 / 4) continue;
      int centre_row = RowOf(img, t.y + t.height / 2, p.rows), found = -1;
      for (int away = 0; away <= 3 && found < 0; ++away)
        for (int row : {centre_row - away, centre_row + away})
          if (found < 0 && row >= 0 && row < p.rows &&
              HasWord(rows[static_cast<std::size_t>(row)], t.text))
            found = row;
      EXPECT_GE(found, 0) << t.text << "\n" << PictureText(p);
    }
  }

  void CheckAll(const std::string& what) {
    for (Size size : kSizes) {
      SCOPED_TRACE(what + " " + std::to_string(size.cols) + "x" + std::to_string(size.rows));
      SymbolPicture p = SymbolsOf(Image(), size.cols, size.rows, 16);
      std::string worst;
      EXPECT_GE(PriceLineAgreement(p, worst), 0.97) << worst << "\n" << PictureText(p);
      ExpectGridUnderData(p);
      ExpectLabelsOnTheirLines(p);
      ExpectRightLabelsWhole(p);
    }
  }
};

TEST_F(CellChart, DaxWithItsAveragesReadsLikeItsPixels) {
  ConfigSettings.number[kChart] = kChartColour;
  ConfigSettings.number[kGldc3] = 14;
  ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
  CheckAll("DAX");
}

TEST_F(CellChart, EachIndicatorPanelReadsLikeItsPixels) {
  ConfigSettings.number[kChart] = kChartColour;
  ASSERT_TRUE(LoadPrices(db, 2));
  for (int indicator = 1; indicator <= kPanelCount; ++indicator) {
    indicators = {indicator};
    ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1996), PackDate(30, 12, 1998)));
    CheckAll("panel " + std::to_string(indicator));
  }
}

// The cursor and the trend-line tool in cells: their lines win the cells they cross (over the
// price line), the box's texts stand as characters, and leaving gives the picture back.
TEST_F(CellChart, CursorAndTrendLinesShowInTheirCells) {
  ConfigSettings.number[kChart] = kChartColour;
  ConfigSettings.number[kDraw] = 14;  // yellow, terminal colour 11
  ASSERT_TRUE(Draw({1}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)));
  const GraphicsImage drawn = Image();
  testing::UiFixture f;
  f.keys.Add(InputEvent::Ext(key::kCtrlLeft));  // cursor mode, five points back
  f.keys.Add(InputEvent::Char(key::kEsc));
  f.keys.Add(InputEvent::Char(12));  // Ctrl-L: the trend-line tool
  f.keys.Add(InputEvent::Char(key::kEnter));
  for (int i = 0; i < 4; ++i) f.keys.Add(InputEvent::Ext(key::kCtrlRight));
  f.keys.Add(InputEvent::Char(key::kEnter));  // a line 40 pixels long
  f.keys.Add(InputEvent::Char(key::kEsc));
  f.keys.Add(InputEvent::Char(key::kEsc));
  ChartKeys(f.ui, view);
  const auto& images = f.display.images;
  ASSERT_GE(images.size(), 8u);
  for (Size size : kSizes) {
    SCOPED_TRACE(size.cols);
    const ChartPoint& p = view.points[static_cast<std::size_t>(Charts().cursor)];
    SymbolPicture cursor = SymbolsOf(images[0], size.cols, size.rows, 16);
    int col = ColOf(drawn, p.x, size.cols), row = RowOf(drawn, p.y, size.rows);
    for (int r : {row - 1, row, row + 1}) {
      EXPECT_TRUE(IsDots(cursor.At(col, r).ch)) << r;
      EXPECT_EQ(cursor.At(col, r).fg, 11) << r;
    }
    std::string all;
    for (int r = 0; r < size.rows; ++r) all += RowCp437(cursor, r) + "\n";
    EXPECT_NE(all.find(DateText(p.date)), std::string::npos) << all;
    // out of cursor mode: the chart as before
    SymbolPicture before = SymbolsOf(drawn, size.cols, size.rows, 16);
    EXPECT_EQ(SymbolsOf(images[1], size.cols, size.rows, 16).cells, before.cells);
    // the trend line from the middle of the plot 40 pixels to the right
    const ChartFrame& fr = view.frame;
    int cx = (fr.plot_start + fr.right) / 2, cy = (fr.top + fr.axis_y) / 2;
    SymbolPicture line = SymbolsOf(images[images.size() - 2], size.cols, size.rows, 16);
    for (int x = cx + 4; x < cx + 36; x += 8) {
      const SymbolCell& c = line.At(ColOf(drawn, x, size.cols), RowOf(drawn, cy, size.rows));
      EXPECT_TRUE(IsDots(c.ch) && c.fg == 11) << x;
    }
  }
}

// Pictures of the cells, checked in like the pixel charts and compared pixel for pixel.
TEST_F(CellChart, GoldenCaptures) {
  struct Capture {
    const char* name;
    std::function<bool()> draw;
  };
  ASSERT_TRUE(LoadPrices(db, 2));
  auto dax = [&] { return Draw({1}, PackDate(1, 7, 1991), PackDate(30, 12, 1998)); };
  const Capture captures[] = {
      {"cells_dax_averages",
       [&] {
         ConfigSettings.number[kGldc3] = 14;
         return dax();
       }},
      {"cells_dax_panels",
       [&] {
         indicators = {kPanelMomentum, kPanelRelativeStrength};
         return Draw({1}, PackDate(1, 7, 1996), PackDate(30, 12, 1998));
       }},
      {"cells_dax_point_figure",
       [&] {
         point_figure = true;
         return dax();
       }},
  };
  GraphicsImage ad_line;
  {
    testing::UiFixture f;
    for (int k : {key::kEnter, key::kEnter, key::kEsc}) f.keys.Add(InputEvent::Char(k));
    ConfigSettings.date[kAdline] = PackDate(1, 1, 1996);
    Charts().ad_end = PackDate(30, 12, 1998);
    AdvanceDeclineChart(db, f.ui, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(f.display.images.size(), 1u);
    ad_line = f.display.images[0];
  }
  for (const Capture& c : captures) {
    ResetConfig(ConfigSettings);
    indicators.clear();
    point_figure = false;
    ASSERT_TRUE(c.draw()) << c.name;
    for (Size size : kSizes) {
      SymbolPicture p = SymbolsOf(Image(), size.cols, size.rows, 16);
      ExpectGolden(CellsImage(p), std::string(c.name) + "_" + std::to_string(size.cols) + "x" +
                                      std::to_string(size.rows));
    }
  }
  for (Size size : kSizes)
    ExpectGolden(CellsImage(SymbolsOf(ad_line, size.cols, size.rows, 16)),
                 "cells_adline_" + std::to_string(size.cols) + "x" + std::to_string(size.rows));
}

}  // namespace
}  // namespace zentar
