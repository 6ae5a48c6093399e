// The set selection: picking types, sectors and groups, the finders, list files, refusals.
#include "records/set_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "config/config.h"
#include "db/catalogue_support.h"
#include "db/sectors_groups.h"
#include "platform/cp437.h"
#include "records/catalogue_dialogs.h"
#include "records/info_texts.h"

namespace zentar {
namespace {

// Drives SetSelection through a scripted key queue against a small database that SetUp builds
// afresh for each test. Keys for the menu, its prompts and its message boxes come from the one
// queue f.keys, so they have to be queued before Run in the order the dialogs will ask for them.
// Checks then look at the returned key and list, at texts the display showed, at the collected
// reports and questions, and, after ReloadWith, at what reached the files. The member position
// carries the menu cursor from one Run to the next.
class SetSelectionTest : public testing::CatalogueTest {
 protected:
  // Tests change ConfigSettings, so it is reset here. The date is fixed because the finder for
  // outdated securities counts days back from Today. The display keeps its history since WasShown
  // is asked after the dialogs have closed.
  void SetUp() override {
    CatalogueTest::SetUp();
    ResetConfig(ConfigSettings);
    InitTradingCalendar();
    FixToday({2026, 12, 14, 12, 0, 0, 0});
    f.display.keep_history = true;
    Make("ALPHA");
    Make("BETA");
    InsertSecurity(db, "CALL", kTypeOption);
    Make("MUSTER");
    db.catalogue.sectors = {"Banken", "Chemie"};
    WriteSectorBlock(db);
    // Sector numbers count from 1 in the order of the catalogue: 2 is Chemie.
    SetSector(db, 1, 2);  // ALPHA: Chemie
    SetSector(db, 2, 1);  // BETA: Banken
    ReadGroups(db);
    // A member is stored by the number of its record, not by its table index; EntryList turns it
    // back into indices, here 1 and 3.
    db.catalogue.groups.push_back({"Depot", {{db.Record(1).number, 3}, {db.Record(3).number, 4}}});
    WriteGroupBlock(db, false);
    // ReadOnlyRefusesChanges counts the reports exactly, so none from the setup may remain.
    reports.clear();
  }
  // Menu: 1-4 types, 5 Banken, 6 Chemie, 7 Depot.
  SelectionResult Run(int downs, std::initializer_list<InputEvent> keys, ExitKeys caller = {}) {
    // These keys go behind any a test has queued itself, so such keys are read first. From
    // position 1, n Downs reach menu entry n + 1.
    for (int n = 0; n < downs; ++n) f.keys.Add(InputEvent::Ext(key::kDown));
    for (const InputEvent& e : keys) f.keys.Add(e);
    SetSelectionArgs args;
    // SetSelection starts at this entry and writes the last one back.
    args.position = &position;
    args.keys = caller;
    return SetSelection(db, f.ui, args);
  }
  static InputEvent Esc() { return InputEvent::Char(key::kEsc); }
  static InputEvent Cr() { return InputEvent::Char(key::kEnter); }
  void WriteFile(const char* name, const char* text) {
    // Binary mode keeps the \r\n of the list files as written.
    std::ofstream(name, std::ios::binary) << text;
  }
  // Converts nothing: the _cp literal has done that, and this just makes a std::string of it for
  // the comparisons.
  std::string Cp(std::string_view t) { return std::string(t); }

  testing::UiFixture f;
  int position = 1;
};

// For a type, entry is the type constant; for sectors and groups it counts from 1 within its kind.
// Five Downs reach menu entry 6, which is sector 2, Chemie, and so ALPHA.
TEST_F(SetSelectionTest, PicksTypesSectorsAndGroups) {
  struct Case {
    int downs;
    std::vector<int> list;
    SelectionEntry::Kind kind;
    int entry;
  } cases[] = {
      {0, {1, 2, 4}, SelectionEntry::kType, kTypeShare},
      {1, {3}, SelectionEntry::kType, kTypeOption},
      {3, {}, SelectionEntry::kType, kTypeCurrency},
      {4, {2}, SelectionEntry::kSector, 1},
      {5, {1}, SelectionEntry::kSector, 2},
      {6, {1, 3}, SelectionEntry::kGroup, 1},
  };
  for (const Case& c : cases) {
    // Without this the cursor would start where the last case ended: after case 1 at entry 2,
    // three Downs would reach Banken instead of the currencies.
    position = 1;
    SelectionResult r = Run(c.downs, {Cr()});
    EXPECT_EQ(r.key.ch, key::kEnter);
    EXPECT_EQ(r.list, c.list) << c.downs;
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.entry, c.entry);
    EXPECT_EQ(position, c.downs + 1);  // kept for the next call
  }
  // A key left over would mean that a dialog did not open or closed too early.
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(SetSelectionTest, EscAndCallerKeysEndIt) {
  SelectionResult r = Run(4, {Esc()});
  EXPECT_EQ(r.key.ch, key::kEsc);
  EXPECT_TRUE(r.list.empty());
  EXPECT_EQ(position, 5);
  // A key named by the caller ends the selection as Enter does, with the list filled. No Down is
  // needed, as the first Run left the cursor at entry 5.
  r = Run(0, {InputEvent::Ext(key::kF9)}, ExitKeys::Exts({key::kF9}));
  EXPECT_EQ(r.key.ext, key::kF9);
  EXPECT_EQ(r.list, (std::vector<int>{2}));  // Banken, still at the cursor
}

// Solo is the second group and thus menu entry 8, seven Downs away. Removing its member leaves the
// group in the menu, and choosing it gives an empty list.
TEST_F(SetSelectionTest, GroupWithoutItsOnlyMemberIsEmpty) {
  db.catalogue.groups.push_back({"Solo", {{db.Record(4).number, 1}}});
  WriteGroupBlock(db, false);
  RemoveSecurity(db, 4);
  SelectionResult r = Run(7, {Cr()});
  EXPECT_EQ(r.kind, SelectionEntry::kGroup);
  EXPECT_EQ(r.entry, 2);
  EXPECT_TRUE(r.list.empty());
}

TEST_F(SetSelectionTest, OutdatedAfterThirtyDays) {
  // The limit itself still counts as current: 31 days without a close is listed, 30 is not. CALL
  // has a close of today and is listed all the same because it expired yesterday.
  StoreClose(db, 1, PackedDateFromDayNumber(Today - 31), 10);
  WriteBackPrices(db, 1);
  StoreClose(db, 2, PackedDateFromDayNumber(Today - 30), 10);
  WriteBackPrices(db, 2);
  StoreClose(db, 3, PackedDateFromDayNumber(Today), 2);
  WriteBackPrices(db, 3);
  db.Record(3).option.expiry = PackedDateFromDayNumber(Today - 1);
  WriteSecurity(db, 3, false, true);
  // MUSTER has no prices
  f.keys.Add(InputEvent::Ctrl('F'));
  f.keys.Add(InputEvent::Char(20));  // the preset goes
  f.keys.AddText("30\r");
  // Nothing is added to the queue: the finder ends the selection by itself and reports Enter as
  // the key.
  SelectionResult r = Run(0, {});
  EXPECT_TRUE(f.WasShown("Finde Werte ohne Kurse seit wieviel Tagen?"));
  EXPECT_EQ(r.key.ch, key::kEnter);
  EXPECT_EQ(r.list, (std::vector<int>{1, 3, 4}));
}

// What the selection keeps from one call to the next is the Ui's: the entry when the caller
// keeps none and the days of ^F go on to the next call, and another Ui starts afresh.
TEST_F(SetSelectionTest, TheUiKeepsTheEntryAndTheDaysOfCtrlF) {
  StoreClose(db, 1, PackedDateFromDayNumber(Today - 40), 10);  // ALPHA
  WriteBackPrices(db, 1);
  auto run = [this](testing::UiFixture& ui, std::initializer_list<InputEvent> keys) {
    for (const InputEvent& e : keys) ui.keys.Add(e);
    return SetSelection(db, ui.ui, SetSelectionArgs{});
  };
  auto down = InputEvent::Ext(key::kDown);
  SelectionResult r = run(f, {down, down, down, down, down, Cr()});
  EXPECT_EQ(r.kind, SelectionEntry::kSector);
  EXPECT_EQ(r.entry, 2);
  r = run(f, {Cr()});  // on Chemie again
  EXPECT_EQ(r.kind, SelectionEntry::kSector);
  EXPECT_EQ(r.entry, 2);

  auto ctrl_f = InputEvent::Ctrl('F');
  r = run(f, {ctrl_f, InputEvent::Char(20), InputEvent::Char('4'), InputEvent::Char('5'), Cr()});
  EXPECT_EQ(r.list, (std::vector<int>{2, 3, 4}));  // ALPHA's close is 40 days old
  r = run(f, {ctrl_f, Cr()});                      // 45 is the preset now
  EXPECT_EQ(r.list, (std::vector<int>{2, 3, 4}));

  testing::UiFixture other;
  r = run(other, {ctrl_f, Cr()});  // 30 days
  EXPECT_EQ(r.list, (std::vector<int>{1, 2, 3, 4}));
  r = run(other, {Cr()});
  EXPECT_EQ(r.kind, SelectionEntry::kType);
  EXPECT_EQ(r.entry, kTypeShare);
}

TEST_F(SetSelectionTest, SecuritiesWithInfoTexts) {
  std::vector<int> list;
  EXPECT_FALSE(SecuritiesWithInfo(db, list));
  EXPECT_EQ(reports.back(), "Datei WPINFO.TXT nicht gefunden");
  // NIEMAND is unknown and left out, MUSTER appears twice but is listed once, and the result
  // follows the table (1, 3, 4), not the file (4, 1, 3).
  WriteFile("WPINFO.TXT", "@NIEMAND\r\n@MUSTER\r\nText\r\n@ALPHA\r\n@MUSTER\r\n@CALL\r\n");
  SelectionResult r = Run(0, {InputEvent::Ctrl('N')});
  EXPECT_EQ(r.key.ch, key::kEnter);
  EXPECT_EQ(r.list, (std::vector<int>{1, 3, 4}));
}

TEST_F(SetSelectionTest, ListFileAddsIdentifiersAndAssignsTheSector) {
  // Fields are separated by |, their outer blanks are dropped and small letters become capitals. A
  // leading # marks the WPKN and is not stored. The second line has an empty first field and so
  // names no security.
  WriteFile("AKTIEN.LST", "  muster | #123456 | musterag  \r\n | LEER\r\n");
  Run(4, {InputEvent::Ctrl('L'), Cr(), Esc()});  // cursor on Banken; the preset name
  EXPECT_TRUE(f.WasShown("Dateiname:"));
  ASSERT_TRUE(ReloadWith());
  int i = IndexOf("MUSTER");
  EXPECT_EQ(Ids(i), (std::vector<std::string>{"MUSTER", "123456", "MUSTERAG"}));
  // wpkn is the place of the WPKN among the identifiers, counted from 1: "123456" comes second.
  EXPECT_EQ(db.Record(i).wpkn, 2);
  EXPECT_EQ(db.Record(i).sector, 1);
  ExpectConsistent();
}

TEST_F(SetSelectionTest, ListFileReplacesTheWpknAndAddsToAGroup) {
  Make("ZETA", {"#111"});
  // A security has one WPKN, so 222 takes the place of 111, and 111 can no longer be found.
  WriteFile("AKTIEN.LST", "ZETA|#222\r\n");
  Run(6, {InputEvent::Ctrl('L'), Cr(), Esc()});  // Depot
  ASSERT_TRUE(ReloadWith());
  int z = IndexOf("ZETA");
  EXPECT_EQ(Ids(z), (std::vector<std::string>{"ZETA", "222"}));
  EXPECT_EQ(db.Record(z).wpkn, 2);
  // Group members are read again after the reload, so the list shows what was stored.
  ReadGroups(db);
  EXPECT_EQ(EntryList(db, {SelectionEntry::kGroup, 1}), (std::vector<int>{1, 3, z}));
  EXPECT_FALSE(FindIdentifier(db, "111").found);
}

TEST_F(SetSelectionTest, ListFileErrorsAndUnknownCodes) {
  // The first Enter takes the preset name, the second closes the error message, and Esc leaves the
  // menu.
  Run(4, {InputEvent::Ctrl('L'), Cr(), Cr(), Esc()});
  EXPECT_TRUE(f.WasShown(Cp("Datei kann nicht geöffnet werden"_cp)));
  // ^L: an unknown code after no, then Esc ends the reading
  WriteFile("AKTIEN.LST", "NEU1\r\nNEU2\r\nNEU3|X\r\n");
  f.keys.Add(InputEvent::Ctrl('L'));
  // The Enter takes the file name and n declines NEU1. The first Esc of the Run then stops the
  // reading at NEU2, before NEU3 is asked, and the second leaves the menu.
  f.keys.AddText("\rn");
  Run(0, {Esc(), Esc()});  // the cursor stayed on Banken
  EXPECT_TRUE(f.WasShown("NEU1 unbekannt. Lernen?"));
  EXPECT_TRUE(f.WasShown("NEU2 unbekannt. Lernen?"));
  EXPECT_FALSE(f.WasShown("NEU3 unbekannt. Lernen?"));
  EXPECT_EQ(db.Count(), 4);
  // ^W: unknown codes are reported after a yes
  WriteFile("AKTIEN.LST", "NIX|1\r\nBETA|#4711\r\nNADA|2\r\n");
  f.keys.Add(InputEvent::Ctrl('W'));
  // Enter takes the file name, j agrees to the reports, and one Enter each closes those for NIX
  // and NADA. BETA between them is still processed.
  f.keys.AddText("\rj\r\r");
  Run(0, {Esc()});
  EXPECT_TRUE(f.WasShown(Cp("Unbekannte Kürzel melden?"_cp)));
  EXPECT_TRUE(f.WasShown(Cp("NIX ist kein Kürzel"_cp)));
  EXPECT_TRUE(f.WasShown(Cp("NADA ist kein Kürzel"_cp)));
  EXPECT_EQ(f.keys.Remaining(), 0u);
  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(Ids(2), (std::vector<std::string>{"BETA", "4711"}));
  EXPECT_EQ(db.Record(2).wpkn, 2);
}

TEST_F(SetSelectionTest, LearningAndRenamingFromListFiles) {
  ConfigSettings.number[kLernen] = 2;  // created at once, without a prompt
  WriteFile("AKTIEN.LST", "NEUWERT|NW\r\n");
  Run(4, {InputEvent::Ctrl('L'), Cr(), Esc()});
  int n = IndexOf("NEUWERT");
  // IndexOf gives 0 for an unknown name, which is no record to look at.
  ASSERT_NE(n, 0);
  EXPECT_EQ(db.Record(n).sector, 1);
  // ^K: the second field becomes the name, the old name a synonym
  WriteFile("AKTIEN.LST", "ALPHA|#OMEGA\r\n");
  Run(0, {InputEvent::Ctrl('K'), Cr(), Esc()});
  ASSERT_TRUE(ReloadWith());
  int o = IndexOf("OMEGA");
  ASSERT_NE(o, 0);
  EXPECT_EQ(Ids(o), (std::vector<std::string>{"OMEGA", "ALPHA"}));
  EXPECT_EQ(Ids(IndexOf("NEUWERT")), (std::vector<std::string>{"NEUWERT", "NW"}));
  ExpectConsistent();
}

TEST_F(SetSelectionTest, TypesCannotBeRenamedDeletedOrDefined) {
  // Each refused key is followed by the Enter that closes its message.
  Run(0, {InputEvent::Ext(key::kF6), Cr(), InputEvent::Ext(key::kF8), Cr(),
          InputEvent::Ext(key::kF10), Cr(), Esc()});
  int shown = 0;
  std::string text(std::string("Auswahl für Aktie/Option/Anleihe/Währung nicht möglich"_cp));
  for (const std::string& s : f.Shown()) shown += s.find(text) != std::string::npos;
  EXPECT_GT(shown, 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(SetSelectionTest, RenameDeleteAndDefineSectorsAndGroups) {
  // F6 on Depot, F8 on Banken (BETA loses it, ALPHA moves from 2 to 1)
  f.keys.Add(InputEvent::Ext(key::kF6));
  f.keys.Add(InputEvent::Char(20));
  f.keys.AddText("Favoriten\r");
  position = 7;
  // The keys queued above rename entry 7 first; two Ups then lead from 7 to 5, Banken.
  Run(0, {InputEvent::Ext(key::kUp), InputEvent::Ext(key::kUp), InputEvent::Ext(key::kF8), Esc()});
  EXPECT_EQ(questions.back(), Cp("Branche wirklich löschen?"_cp));
  ASSERT_TRUE(ReloadWith());
  ReadGroups(db);
  EXPECT_EQ(db.catalogue.groups[0].name, "Favoriten");
  EXPECT_EQ(db.catalogue.sectors, (std::vector<std::string>{"Chemie"}));
  // Deleting sector 1 moves the higher numbers down by one, and its own members fall back to 0, no
  // sector.
  EXPECT_EQ(db.Record(1).sector, 1);
  EXPECT_EQ(db.Record(2).sector, 0);
  // F10 on Chemie (entry 5): ALPHA unchecked, BETA checked
  position = 5;
  f.keys.Add(InputEvent::Ext(key::kF10));
  f.keys.AddText("  \r");  // ALPHA (the first member) off, BETA on
  Run(0, {Esc()});
  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(EntryList(db, {SelectionEntry::kSector, 1}), (std::vector<int>{2}));
}

// New names are sorted in, so Autos becomes sector 1 and the members of later sectors are
// renumbered. Aaa comes before Depot for the same reason.
TEST_F(SetSelectionTest, NewSectorsAndGroups) {
  f.keys.Add(InputEvent::Ext(key::kF2));
  f.keys.AddText("Autos\r");
  f.keys.Add(InputEvent::Ext(key::kF4));
  f.keys.AddText("Aaa\r");
  SelectionResult r = Run(0, {Cr()});
  EXPECT_EQ(db.catalogue.sectors, (std::vector<std::string>{"Autos", "Banken", "Chemie"}));
  EXPECT_EQ(db.catalogue.groups[0].name, "Aaa");
  EXPECT_EQ(r.kind, SelectionEntry::kGroup);  // the cursor went to the new group
  EXPECT_EQ(r.entry, 1);
  EXPECT_EQ(db.Record(2).sector, 2);  // BETA follows Banken
}

TEST_F(SetSelectionTest, ReadOnlyRefusesChanges) {
  db.files.read_only = true;
  // Four Downs put the cursor on a sector, because on a type F6, F8 and F10 would be refused for
  // another reason. The refusals open no prompt, so one Esc is enough at the end.
  Run(4, {InputEvent::Ext(key::kF2), InputEvent::Ext(key::kF4), InputEvent::Ext(key::kF6),
          InputEvent::Ext(key::kF8), InputEvent::Ext(key::kF10), InputEvent::Ctrl('L'),
          InputEvent::Ctrl('K'), InputEvent::Ctrl('W'), Esc()});
  ASSERT_EQ(reports.size(), 8u);
  for (const std::string& r : reports)
    EXPECT_EQ(r, Cp("Änderungen im Read-Only-Modus nicht möglich"_cp));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(SetSelectionTest, ChartOnlyWhenTheCallerTakesIt) {
  // Without F5 among the caller's keys a message appears, which Enter closes.
  Run(0, {InputEvent::Ext(key::kF5), Cr(), Esc()});
  EXPECT_TRUE(f.WasShown(Cp("Funktion hier nicht unterstützt"_cp)));
  // accepted: the chooser on the shares; BETA checked
  SelectionResult r = Run(0,
                          {InputEvent::Ext(key::kF5), InputEvent::Ext(key::kDown),
                           InputEvent::Char(' '), InputEvent::Ext(key::kF5)},
                          ExitKeys::Exts({key::kF5}));
  EXPECT_EQ(r.key.ext, key::kF5);
  EXPECT_EQ(r.list, (std::vector<int>{2}));
}

TEST_F(SetSelectionTest, SearchSynonymOrWpkn) {
  Make("ZETA", {"#123456", "ZETAAG"});
  f.keys.Add(InputEvent::Ctrl('S'));
  // One Enter ends the input, the other closes the answer.
  f.keys.AddText("zetaag\r\r");
  f.keys.Add(InputEvent::Ctrl('S'));
  f.keys.AddText("nix\r\r");
  Run(0, {Esc()});
  EXPECT_TRUE(f.WasShown("Synonym oder WPKN:"));
  EXPECT_TRUE(f.WasShown(Cp("Zugehöriges Kürzel: ZETA"_cp)));
  EXPECT_TRUE(f.WasShown(Cp("Kein Kürzel gefunden"_cp)));
  EXPECT_EQ(f.keys.Remaining(), 0u);
}

TEST_F(SetSelectionTest, LegendAndTwoColumns) {
  f.keys.Add(InputEvent::Ext(key::kF1));
  f.keys.Add(Esc());
  Run(0, {Esc()});
  EXPECT_TRUE(f.WasShown("F10 definieren"));
  EXPECT_TRUE(f.WasShown(Cp("^S  Kürzel suchen"_cp)));
  // 4 types, 2 sectors, 21 groups: two columns, Right steps to the next entry
  for (int g = 0; g < 20; ++g) db.catalogue.groups.push_back({"G" + std::to_string(10 + g), {}});
  WriteGroupBlock(db, false);
  SelectionResult r = Run(0, {InputEvent::Ext(key::kRight), Cr()});
  EXPECT_EQ(r.kind, SelectionEntry::kType);
  EXPECT_EQ(r.entry, kTypeOption);
  EXPECT_TRUE(f.WasShown("Aktie    Option"));
}

TEST_F(SetSelectionTest, SectorAndGroupMenusWithBrgrp) {
  ConfigSettings.number[kBrgrp] = 1;
  // With kBrgrp set, sectors and groups each take one line in the menu, after the four types:
  // Gruppen is entry 6. Depot is the single group, so the Down inside its menu leaves the cursor
  // there.
  SelectionResult r = Run(5, {Cr(), InputEvent::Ext(key::kDown), Cr()});  // Gruppen, Depot
  EXPECT_TRUE(f.WasShown("Gruppen"));
  EXPECT_EQ(r.kind, SelectionEntry::kGroup);
  EXPECT_EQ(r.entry, 1);
  EXPECT_EQ(r.list, (std::vector<int>{1, 3}));
  // Starts at Gruppen, where the last Run ended; Up goes to the sectors, and Down inside moves
  // from Banken to Chemie.
  r = Run(0, {InputEvent::Ext(key::kUp), Cr(), InputEvent::Ext(key::kDown), Cr()});  // Chemie
  EXPECT_EQ(r.kind, SelectionEntry::kSector);
  EXPECT_EQ(r.entry, 2);
  EXPECT_EQ(r.list, (std::vector<int>{1}));
}

}  // namespace
}  // namespace zentar
