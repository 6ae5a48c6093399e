// The "Depot" pull-down, the depot screen, the password prompts and the account list, driven
// by scripted keys on a headless screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/config.h"
#include "db/db_test_support.h"
#include "db/updates.h"
#include "full_disk.h"
#include "platform/cp437.h"
#include "portfolio/accounts.h"
#include "portfolio/depots.h"
#include "portfolio/trades.h"
#include "test_support.h"

namespace zentar {
namespace {

class DepotScreens : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(LoadDatabase(db, false));
    f.display.keep_history = true;
  }
  void Type(std::string_view text) {
    for (char c : text) f.keys.Add(InputEvent::Char(static_cast<uint8_t>(c)));
  }
  void Key(uint8_t ext) { f.keys.Add(InputEvent::Ext(ext)); }
  // From the depot screen's first field to "- Passwort -" and Enter.
  void PasswordField() {
    Key(key::kLeft);
    Type("\r");
  }
  uint32_t Digest() { return DepotHead(db, 1).password_digest; }
  int Shown(const std::string& text) {
    int n = 0;
    bool before = false;
    for (const std::string& s : f.Shown()) {
      bool now = s.find(text) != std::string::npos;
      n += now && !before;
      before = now;
    }
    return n;
  }
  testing::UiFixture f;
};

TEST_F(DepotScreens, NewDepotWithPasswordAsksForItAfterReloadOnly) {
  Type("D1\r");  // no depot yet: the number is asked at once
  PasswordField();
  Type("geheim\r");
  Type(" GEHEIM\r");  // blanks and small letters do not matter
  Type("\x1b\x1b");
  EXPECT_EQ(DepotMenu(db, f.ui), key::kEsc);
  EXPECT_EQ(Digest(), PasswordDigest("GEHEIM"));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  // in this run the depot is unlocked
  Type("\r\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(f.keys.Remaining(), 0u);

  ASSERT_TRUE(Reload());
  f.display.history.clear();
  Type("\r");
  Type("falsch\r");  // asked again
  Type("\x1b");      // Esc: the depot stays closed
  Type("\r");
  Type("geheim \r");
  Type("\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.WasShown("Passwort:"));
  EXPECT_EQ(Shown("Depot D1"), 1);  // the right password only opened it
  // what was typed never shows: the field holds stars
  EXPECT_FALSE(f.WasShown("GEHEIM"));
  EXPECT_FALSE(f.WasShown("FALSCH"));
}

TEST_F(DepotScreens, EighthCharacterEndsTheInputAndEmptyPasswordRemovesIt) {
  Type("D1\r");
  PasswordField();
  Type("abcdefgh");    // no Enter: the eighth character ends the input
  Type("ABCDEFGHIJ");  // "IJ" go to the screen after the input ended
  Type("\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(Digest(), PasswordDigest("ABCDEFGH"));

  Type("\r");  // unlocked in this run
  PasswordField();
  Type("a\r");
  Type("b\r");     // different
  Type("\r");      // the message
  Type("\r\x1b");  // Esc at the second prompt
  Type("\r");      // the message
  Type("\r\r");    // empty twice: no password any more
  Type("\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.WasShown(std::string("Passwörter sind verschieden."_cp)));
  EXPECT_TRUE(f.WasShown(std::string("Neues Passwort wird nicht übernommen."_cp)));
  EXPECT_EQ(Digest(), 0u);
  ASSERT_TRUE(Reload());
  Type("\r\x1b\x1b");  // opens without a prompt
  DepotMenu(db, f.ui);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(DepotScreens, WrongPasswordNeverDeletesAndTheLastDeletionClosesThePullDown) {
  int j = CreateDepot(db, "D1");
  Depot d = ReadDepot(db, j);
  d.password_digest = PasswordDigest("X");
  ASSERT_TRUE(StoreDepot(db, j, d));
  Key(key::kF8);
  Type("Y\r");
  Key(key::kF8);
  Type("\x1b");
  Type("\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(db.catalogue.depots.size(), 1u);
  Key(key::kF8);
  Type("x\r");
  EXPECT_EQ(DepotMenu(db, f.ui), key::kEsc);  // closed by itself
  EXPECT_TRUE(db.catalogue.depots.empty());
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(DepotScreens, KeystrokeProtocolHoldsPlaceholdersForPasswords) {
  f.ui.keys.protocol = std::fopen("ZENTAR.KEY", "w");
  ASSERT_NE(f.ui.keys.protocol, nullptr);
  Type("Q\r");
  PasswordField();
  Type("zz\r");
  Type("zz\r");
  Type("\x1b\x1b");
  DepotMenu(db, f.ui);
  std::fclose(f.ui.keys.protocol);
  f.ui.keys.protocol = nullptr;
  std::ifstream in("ZENTAR.KEY");
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("  Q"), std::string::npos);  // the depot number is no secret
  EXPECT_EQ(all.str().find('z'), std::string::npos);
  EXPECT_EQ(all.str().find('Z'), std::string::npos);
  EXPECT_NE(all.str().find("  *   0"), std::string::npos);
}

TEST_F(DepotScreens, AccountsFeesAndTheLimitCheck) {
  Type("D1\r");
  Key(key::kLeft);
  Key(key::kLeft);
  Type("\r");  // "- Konten -": no account yet, a new one at once
  Type("Giro\r");
  Type("-50\r");
  Type("+");
  Type("100\r");  // -50 + 100
  Key(key::kF2);
  Type("\x1b");  // a new account left empty disappears
  Type("\x1b");
  Key(key::kLeft);  // to "- Gebühren -"
  Type("\r");
  Type("\r10\r");  // the fixed cost
  Key(key::kDown);
  Key(key::kDown);
  Type("\r-1\r");  // a negative variable cost is not taken
  Type("\x1b");
  Key(key::kF9);  // no orders: the message
  Type("\x1b");
  Type("\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  Depot d = ReadDepot(db, 1);
  ASSERT_EQ(d.accounts.size(), 1u);
  EXPECT_EQ(d.accounts[0], (Account{"Giro", 50}));
  EXPECT_EQ(d.fees, (FeeSchedule{10, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(f.WasShown(std::string("Gebührenstruktur"_cp)));
  EXPECT_TRUE(f.WasShown(std::string("Keine über-/unterschrittenen Limite gefunden"_cp)));
  EXPECT_TRUE(f.WasShown("KONTEN"));

  db.files.read_only = true;
  Type("\r");
  Key(key::kLeft);
  Key(key::kLeft);
  Type("\r\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(reports.back(), std::string("Änderungen im Read-Only-Modus nicht möglich"_cp));
}

// The balance field of an account ("field") and the amount of "+" and "-" take values up to
// their maximum, the maximum itself included; a value above it, or no number, beeps and stays
// in the field, so the Esc after it restores the old balance there. Amounts are kept in whole
// pennies; a sum the balance cannot hold beeps and leaves it.
TEST_F(DepotScreens, AccountAmountsBeepAboveTheMaximumAndAreEditedAgain) {
  struct Case {
    bool field;  // the balance field (Enter, Down, Enter) or the list's "+" and "-"
    double start;
    const char* keys;
    double balance;
    int bells;
  };
  const Case cases[] = {
      {true, 0, "999900000\r", 999900000, 0},
      {true, 0, "-999900000\r", -999900000, 0},
      {true, 5, "999900001\r\x1b", 5, 1},
      {true, 5, "-999900000.01\r\x1b", 5, 1},
      {true, 5, "1.2.3\r\x1b", 5, 1},
      {true, 0, "1234,567\r", 1234.57, 0},
      {false, 0, "+90000000000\r", 90000000000.0, 0},
      {false, 0, "+90000000001\r\x1b", 0, 1},
      {false, 10, "-90000000000.01\r\x1b", 10, 1},
      {false, -50, "+100\r", 50, 0},
      {false, 10, "-0,125\r", 9.87, 0},
      {false, 90000000000.0, "+1\r", 90000000000.0, 1},  // the sum is out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Depot d;
    d.accounts.push_back(Account{"Giro", c.start});
    f.display.bells = 0;
    if (c.field) {
      Type("\r");
      Key(key::kDown);
      Type("\r");
    }
    Type(c.keys);
    Type(c.field ? "\x1b\x1b" : "\x1b");
    AccountScreen(db, f.ui, d);
    EXPECT_EQ(f.keys.Remaining(), 0u);
    ASSERT_EQ(d.accounts.size(), 1u);
    EXPECT_EQ(d.accounts[0].balance, c.balance);
    EXPECT_EQ(f.display.bells, c.bells);
    InputEvent left;
    while (f.keys.Remaining() > 0) f.keys.Next(left, 1);  // a wrong case leaves the next alone
  }
}

// Trade entries typed on the screen, refused ones among them: the held quantity is always
// the purchases less the sales.
TEST_F(DepotScreens, TradesTypedKeepTheHeldQuantity) {
  ResetConfig(ConfigSettings);  // holdings without pieces are listed, LIFO
  ASSERT_NE(InsertSecurity(db, "ALPHA", kTypeShare), 0);
  Type("D1\r");
  Key(key::kDown);
  Type("\r");  // "- Handel -": no holding, the chooser at once
  Type("\r");  // ALPHA
  Type("\r");  // no opening quantity
  Type("\r");  // its trade list: empty, a new entry at once
  Key(key::kDown);
  Type("\r");  // "Ankauf"
  Type("02.01.95\r");
  Type("2147483648\r");  // more than a field takes: refused
  Type("\x1b");          // and left: the purchase keeps 0 pieces
  Key(key::kF2);
  Key(key::kDown);
  Type("\r02.01.95\r100\r50\r\r");
  Key(key::kF2);
  for (int i = 0; i < 3; ++i) Key(key::kDown);
  Type("\r03.07.95\r150\r60\r\r");  // a sale of more than is held
  Type("\x1b\x1b\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(f.keys.Remaining(), 0u);

  Depot d = ReadDepot(db, 1);
  ASSERT_EQ(d.holdings.size(), 1u);
  auto consistent = [](const Holding& h) {
    int64_t sum = 0;
    for (const TradeEntry& t : h.trades)
      sum += IsPurchase(t.kind) ? t.quantity : t.kind == kSale ? -t.quantity : 0;
    return sum;
  };
  EXPECT_EQ(d.holdings[0].quantity, -50);
  EXPECT_EQ(consistent(d.holdings[0]), -50);
  ASSERT_EQ(d.holdings[0].trades.size(), 3u);
  EXPECT_EQ(d.holdings[0].trades[0].quantity, 0);

  // the sale deleted, the first entry turned into a sale: the quantity follows each step
  f.display.history.clear();
  Type("\r");  // the depot
  Key(key::kDown);
  Type("\r\r");  // holdings, the trade list
  Key(key::kEnd);
  Key(key::kF8);
  Type("j");
  Key(key::kHome);
  Key(key::kDown);
  Type("\r");  // the purchase of 100: its kind
  Type("\r");
  Key(key::kDown);
  Key(key::kDown);
  Type("\r");  // "Verkauf": 100 - 2 * 100
  Type("\x1b\x1b\x1b\x1b\x1b");
  DepotMenu(db, f.ui);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  d = ReadDepot(db, 1);
  EXPECT_EQ(d.holdings[0].quantity, -100);
  EXPECT_EQ(consistent(d.holdings[0]), -100);
}

// "Alles sichern" over an old depot file ("Ü") on a disk that is full: "Fehler beim Schreiben
// in Datei", the old file byte for byte as it was and nothing left beside it; with room again
// the new text replaces it.
TEST_F(DepotScreens, SavingOverAnOldFileOnAFullDiskKeepsIt) {
  testing::SmallDisk disk("DISK");
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Error();
  std::string old_text = "Depot   :D1\r\nInhaber :ALT\r\nBank    :ALT\r\n";
  for (int k = 0; k < 50; ++k) old_text += "Zeile " + std::to_string(k) + " der alten Datei\r\n";
  Write("DISK/D1.DPT", old_text);
  disk.Fill();
  for (int attempt = 0; attempt < 2; ++attempt) {
    Type(attempt == 0 ? "D1\r" : "\r");  // a new depot, then the one in the list
    Type("\x13");                        // Ctrl-S
    Type("\r");                          // "Alles sichern"
    Type("nn");                          // no yields, no entries without holdings
    Key(key::kHome);
    for (int k = 0; k < 8; ++k) Key(key::kDel);
    Type("DISK\\D1.DPT\r");
    f.keys.Add(InputEvent::Char(0x9A));  // "Ü(berschreiben"
    if (attempt == 0) Type("\r");        // the error waits
    Type("\x1b\x1b");
    EXPECT_EQ(DepotMenu(db, f.ui), key::kEsc);
    EXPECT_EQ(f.keys.Remaining(), 0u);
    if (attempt == 0) {
      EXPECT_TRUE(f.WasShown("existiert. "));
      EXPECT_TRUE(f.WasShown("Fehler beim Schreiben in Datei"));
      EXPECT_EQ(Read("DISK/D1.DPT"), old_text);
      EXPECT_EQ(disk.Names(), "D1.DPT ");
      disk.Free();
      f.display.history.clear();
    }
  }
  EXPECT_FALSE(f.WasShown("Fehler beim Schreiben in Datei"));
  std::string text = Read("DISK/D1.DPT");
  EXPECT_EQ(text.rfind("Depot   :D1\r\nInhaber :\r\nBank    :\r\n", 0), 0u) << text;
  EXPECT_EQ(text.find("alten"), std::string::npos);
  EXPECT_EQ(disk.Names(), "D1.DPT ");
}

}  // namespace
}  // namespace zentar
