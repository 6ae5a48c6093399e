// The demo database for chart tests, and the comparison of a chart with a checked-in image.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "chart/chart_screen.h"
#include "config/config.h"
#include "db/db_test_support.h"
#include "test_paths.h"
#include "test_support.h"

namespace zentar {

// The demo database, charts drawn on the session's surface.
class Chart : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InitTradingCalendar();
    ResetConfig(ConfigSettings);
    ResetCharts();
    std::string command = ZENTAR_DEMO_TOOL " . " ZENTAR_DEMO_PRICES "/*.csv";
    ASSERT_EQ(std::system(command.c_str()), 0);
    answer = false;
    ASSERT_TRUE(LoadDatabase(db, false));
    ASSERT_EQ(db.Count(), 6);  // DAX, FTSE 100, IBM, MICROSOFT, SBI, US-DOLLAR/CHF
  }
  void TearDown() override {
    ResetConfig(ConfigSettings);
    ResetCharts();
    DbTest::TearDown();
  }

  // Draws the securities (table indexes) from start to end on the session's surface.
  bool Draw(std::vector<int> list, PackedDate start, PackedDate end, bool relative = false) {
    const ChartSettings settings = ChartSettingsFromConfig();
    ChartRequest r;
    for (std::size_t k = 0; k < list.size(); ++k) {
      EXPECT_TRUE(LoadPrices(db, list[k]));
      r.entries.push_back({list[k], SetEntryColour(static_cast<int>(k) + 1, settings)});
    }
    r.start = start;
    r.end = end;
    r.relative = relative;
    r.point_figure = point_figure;
    r.indicators = indicators;
    r.name_title = list.size() == 1;
    r.title_word = r.name_title ? db.Record(list[0]).name : std::string("der Kurse");
    GraphicsSurface& s = Charts().surface;
    EXPECT_EQ(StartGraphics(s, driver), kGraphicsOk);
    return DrawChart(s, db, r, settings, view);
  }

  bool HasText(const GraphicsImage& image, std::string_view text) const {
    for (const ImageText& t : image.texts)
      if (t.text == text) return true;
    return false;
  }

  ChartView view;
  int driver = kAutomaticDriver;  // the graphics mode Draw starts
  bool point_figure = false;      // Draw draws columns of x and o
  std::vector<int> indicators;    // Draw adds these indicator panels
};

// Compares the surface with a checked-in PNG pixel for pixel; a missing or different image
// is written next to it as NAME.new.png.
inline void ExpectGolden(const GraphicsSurface& s, const std::string& name) {
  std::string path = std::string(ZENTAR_GOLDEN_DIR) + "/" + name + ".png";
  std::string fresh = std::string(ZENTAR_GOLDEN_DIR) + "/" + name + ".new.png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> rgb;
  bool same = false;
  if (png_image_begin_read_from_file(&image, path.c_str())) {
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) &&
        static_cast<int>(image.width) == s.image.width &&
        static_cast<int>(image.height) == s.image.height) {
      same = true;
      for (int y = 0; same && y < s.image.height; ++y)
        for (int x = 0; same && x < s.image.width; ++x) {
          Rgb c = s.image.ColourOf(s.image.At(x, y));
          const uint8_t* p = &rgb[3 * (static_cast<std::size_t>(y) * image.width + x)];
          same = p[0] == c.r && p[1] == c.g && p[2] == c.b;
        }
    }
  }
  png_image_free(&image);
  if (same) {
    std::filesystem::remove(fresh);
    return;
  }
  ASSERT_TRUE(WriteSurfacePng(s, fresh));
  ADD_FAILURE() << name << " differs from " << path << "; the new chart is " << fresh;
}

}  // namespace zentar
