// The interactive reading of per-security price files: prompt, mask, repeat until Esc.
#include <gtest/gtest.h>

#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "prices/price_files.h"
#include "prices/price_reader.h"
#include "test_support.h"

namespace zentar {
namespace {

// Plays a fixed key sequence against the interactive price reading and checks what it leaves
// behind. Two masks are typed, one that matches and one that doesn't, then Esc ends the loop. The
// prompts shown, the reported message, the used-up keys and the stored closes are compared
// afterwards.
class InteractivePriceReading : public testing::DbTest {};

TEST_F(InteractivePriceReading, MaskIsAskedUntilEsc) {
  ResetConfig(ConfigSettings);
  ConfigSettings.input_path = dir_;
  ASSERT_TRUE(LoadDatabase(db, false));
  InsertSecurity(db, "BAYER", kTypeShare);
  Write("BAYER.KRS", "BAYER\r\n03.01.94  320.50\r\n04.01.94  322.00\r\n");
  testing::UiFixture f;
  f.display.keep_history = true;
  f.keys.AddText("*.krs\r");         // all price files
  f.keys.AddText("x.krs\r");         // nothing matches: "Keine Dateien gefunden"
  f.keys.Add(InputEvent::Char(13));  // confirms that message
  f.keys.Add(InputEvent::Char(27));  // ends the reading
  std::vector<std::string> messages;
  ReadPriceFilesInteractively(db, f.ui, PriceFileFormatFromConfig(ConfigSettings),
                              [&](std::string_view text, int) {
                                messages.emplace_back(text);
                                // The box has to open here, because the Enter scripted after the
                                // second mask is meant to close it.
                                ErrorBox(f.ui, text);
                              });
  EXPECT_TRUE(f.WasShown("Dateiname (oder -maske):"));
  EXPECT_TRUE(f.WasShown("Einlesen beendet"));
  EXPECT_EQ(messages, (std::vector<std::string>{"Keine Dateien gefunden"}));
  // Nothing left over means the Enter went to the box and Esc to the prompt.
  EXPECT_EQ(f.keys.Remaining(), 0u);
  ASSERT_TRUE(LoadPrices(db, 1));
  ASSERT_EQ(db.Record(1).closes.size(), 2u);
  // 322.00 is held as 3220, ten units to one.
  EXPECT_EQ(db.Record(1).closes[1].close, 3220);
}

}  // namespace
}  // namespace zentar
