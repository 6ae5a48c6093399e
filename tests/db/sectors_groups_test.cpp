// Sectors and groups: adding with renumbering, the limits, the menus with their keys, and
// group members in table order.
#include "db/sectors_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_support.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "records/catalogue_dialogs.h"

namespace zentar {
namespace {

using testing::CatalogueTest;
using testing::UiFixture;
using Strings = std::vector<std::string>;

// Copies the view because the lists compared with reports and questions hold std::string, which a
// string_view does not turn into implicitly inside braces.
std::string Cp(std::string_view s) {
  return std::string(s);
}

// Sector numbers in table order, 0 for a security without a sector.
std::vector<int> SectorsOf(Database& db) {
  std::vector<int> out;
  for (const SecurityRecord& r : db.catalogue.securities) out.push_back(r.sector);
  return out;
}

// ReadGroups has to run first, since a load alone does not bring the groups into the catalogue.
// With BRSORT on, this first use after a load also sorts and writes them, so calling this helper
// can change the files.
Strings GroupNames(Database& db) {
  ReadGroups(db);
  Strings out;
  for (const Group& g : db.catalogue.groups) out.push_back(g.name);
  return out;
}

// Securities refer to a sector by its number, counted from 1, so an insertion has to raise each
// stored number at or behind the new place. With CHEMIE as 1 and MASCHINEN as 2, BANKEN goes to 1
// and X, Y move from 1, 2 to 2, 3; ELEKTRO goes to 2 and only Y moves. Z has 0, no sector, and
// must stay at 0.
TEST_F(CatalogueTest, AddingASectorRenumbersTheSecuritiesBehindIt) {
  struct Case {
    std::string name;
    int position;  // 0: alphabetical
    // The number AddSector returns, counted from 1; the name is then found at added_at - 1.
    int added_at;
    std::vector<int> sectors;  // of X, Y, Z afterwards
    std::string stored;        // the name as stored
  };
  const Case cases[] = {
      {"BANKEN", 0, 1, {2, 3, 0}, "BANKEN"},
      {"ELEKTRO", 0, 2, {1, 3, 0}, "ELEKTRO"},
      {"ZUCKER", 0, 3, {1, 2, 0}, "ZUCKER"},
      {"ZUCKER", 1, 1, {2, 3, 0}, "ZUCKER"},  // the caller's place
      {"ZUCKER", 9, 3, {1, 2, 0}, "ZUCKER"},  // behind the last
      {"  BAU  ", 0, 1, {2, 3, 0}, "BAU"},
      {std::string(30, 'A'), 0, 1, {2, 3, 0}, std::string(28, 'A')},
  };
  UiFixture f;
  for (const Case& c : cases) {
    // Each case needs an empty catalogue, otherwise CHEMIE and MASCHINEN would not come back as 1
    // and 2.
    Fresh();
    ASSERT_EQ(AddSector(db, f.ui, "CHEMIE", 0), 1);
    ASSERT_EQ(AddSector(db, f.ui, "MASCHINEN", 0), 2);
    for (const char* n : {"X", "Y", "Z"}) Make(n);
    SetSector(db, 1, 1);
    SetSector(db, 2, 2);
    EXPECT_EQ(AddSector(db, f.ui, c.name, c.position), c.added_at) << c.name;
    EXPECT_EQ(db.catalogue.sectors[static_cast<std::size_t>(c.added_at - 1)], c.stored);
    EXPECT_EQ(SectorsOf(db), c.sectors) << c.name;
    // With BRSORT off, a place chosen by the caller, such as ZUCKER ahead of CHEMIE, has to come
    // back from the files as it was stored.
    ASSERT_TRUE(ReloadWith([](DbSettings& s) { s.brsort = false; }));
    // The streamed reports[0] is evaluated only if the expectation fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_EQ(db.catalogue.sectors.size(), 3u);
    EXPECT_EQ(db.catalogue.sectors[static_cast<std::size_t>(c.added_at - 1)], c.stored);
    EXPECT_EQ(SectorsOf(db), c.sectors) << c.name;
  }
  // A name passed by the caller suppresses the prompt, even when it has to be trimmed or cut.
  EXPECT_EQ(f.keys.consumed, 0);
}

TEST_F(CatalogueTest, SectorLimitsChangeNothing) {
  UiFixture f;
  Make("X");
  // Filled directly rather than through 255 calls; the block is then written so that the files
  // match memory before they are compared.
  db.catalogue.sectors.assign(255, "S");
  WriteSectorBlock(db);
  SetSector(db, 1, 255);
  // Taken after the last permitted write: any byte that differs later was written by a refused
  // call.
  std::string data = Read("ZENTAR.DAT"), index = Read("ZENTAR.IDX");
  EXPECT_EQ(AddSector(db, f.ui, "", 0), 0);  // no prompt
  EXPECT_EQ(AddSector(db, f.ui, "NEU", 1), 0);
  std::string full = "Maximale Anzahl der Branchen erreicht";
  EXPECT_EQ(reports, (Strings{full, full}));
  EXPECT_EQ(db.catalogue.sectors.size(), 255u);
  EXPECT_EQ(db.Record(1).sector, 255);
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
  EXPECT_EQ(Read("ZENTAR.IDX"), index);
  EXPECT_FALSE(SetSector(db, 1, 256));

  // an empty name given up at the prompt
  reports.clear();
  // Leaves room below the limit, so that only the empty name can stop the call. X still refers to
  // sector 255, which is gone now, and is set back to 0.
  db.catalogue.sectors.resize(2);
  WriteSectorBlock(db);
  SetSector(db, 1, 0);
  // Blanks alone count as an empty name once trimmed; Esc drops what was typed. Both give 0
  // without a report.
  f.keys.AddText("   \r");
  EXPECT_EQ(AddSector(db, f.ui, "", 0), 0);
  f.keys.AddText("X");
  f.keys.Add(InputEvent::Char(key::kEsc));
  EXPECT_EQ(AddSector(db, f.ui, "", 0), 0);
  EXPECT_EQ(db.catalogue.sectors.size(), 2u);
  EXPECT_TRUE(reports.empty());

  // read-only: refused before anything changes
  Database second;
  // Opened while db still has the same files open. With the question about the task file answered
  // "no", the load succeeds but only for reading.
  PrepareDatabase(second);
  answer = false;  // the task file stays
  ASSERT_TRUE(LoadDatabase(second, false));
  ASSERT_TRUE(second.files.read_only);
  reports.clear();
  EXPECT_EQ(AddSector(second, f.ui, "NEU", 0), 0);
  EXPECT_FALSE(SetSector(second, 1, 1));
  EXPECT_FALSE(RemoveSector(second, 1));
  EXPECT_EQ(second.catalogue.sectors.size(), 2u);
  EXPECT_EQ(second.Record(1).sector, 0);
  // One message for each of the three refused calls.
  EXPECT_EQ(reports.size(), 3u);
  CloseDatabase(second);
}

TEST_F(CatalogueTest, SectorMenuAndClearingASecuritysSector) {
  auto& f = OnScreen();
  Make("X");
  // Starts at 1 so that the 0 set on leaving can be told from an untouched value.
  int current = 1;
  EXPECT_EQ(SectorMenu(db, f.ui, current).ch, key::kEsc);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(reports, (Strings{"Sie haben noch keine Branchen eingegeben"}));

  f.keys.AddText("BANKEN\r");
  EXPECT_EQ(AddSector(db, f.ui, "", 0), 1);
  EXPECT_TRUE(f.WasShown("Branchenbezeichnung: BANKEN"));
  AddSector(db, f.ui, "CHEMIE", 0);
  AddSector(db, f.ui, "VERSICHERUNGEN", 0);

  // Enter on the second sector gives it to the security
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.AddText("\r");
  EXPECT_EQ(ChooseSector(db, f.ui, 1).ch, key::kEnter);
  EXPECT_TRUE(f.WasShown("VERSICHERUNGEN"));
  EXPECT_EQ(db.Record(1).sector, 2);
  // Esc, and "no": the sector stays; Esc and "yes": it goes
  f.keys.AddText("\x1bn\x1bj");
  // The queued text serves both calls: each takes one Esc and one answer.
  ChooseSector(db, f.ui, 1);
  EXPECT_EQ(db.Record(1).sector, 2);
  ChooseSector(db, f.ui, 1);
  EXPECT_EQ(questions,
            (Strings{Cp("Branchenzuordnung löschen?"_cp), Cp("Branchenzuordnung löschen?"_cp)}));
  EXPECT_EQ(db.Record(1).sector, 0);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(db.catalogue.sectors, (Strings{"BANKEN", "CHEMIE", "VERSICHERUNGEN"}));
  EXPECT_EQ(db.Record(1).sector, 0);
}

TEST_F(CatalogueTest, RemovingASectorClearsAndRenumbers) {
  UiFixture f;
  for (const char* n : {"A", "B", "C"}) AddSector(db, f.ui, n, 0);
  for (const char* n : {"X", "Y", "Z"}) Make(n);
  for (int i = 1; i <= 3; ++i) SetSector(db, i, i);
  // The security in sector 2 falls back to 0 and the one behind it moves up: 1, 2, 3 become 1, 0,
  // 2.
  ASSERT_TRUE(RemoveSector(db, 2));
  EXPECT_EQ(SectorsOf(db), (std::vector<int>{1, 0, 2}));
  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(db.catalogue.sectors, (Strings{"A", "C"}));
  EXPECT_EQ(SectorsOf(db), (std::vector<int>{1, 0, 2}));
}

TEST_F(CatalogueTest, GroupMenuAddsWithF2AndRemovesWithF8) {
  auto& f = OnScreen();
  int current = 1;
  EXPECT_EQ(GroupMenu(db, f.ui, current).ch, key::kEsc);
  EXPECT_EQ(reports, (Strings{"Sie haben noch keine Gruppen gespeichert"}));
  db.catalogue.groups = {Group{"ALPHA", {}}, Group{"GAMMA", {}}};
  WriteGroupBlock(db, false);

  // F2 on GAMMA: with BRSORT the new group goes to its alphabetical place, where the cursor
  // follows it; F8 on GAMMA with "no", then with "yes"; Enter chooses
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ext(key::kF2));
  f.keys.AddText("BETA\r");
  // The table is now ALPHA, BETA, GAMMA with the cursor on 2, so one Down reaches GAMMA for both
  // F8 presses. After its removal Up ends on ALPHA, and Enter returns 1.
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ext(key::kF8));
  f.keys.AddText("n");
  f.keys.Add(InputEvent::Ext(key::kF8));
  f.keys.AddText("j");
  f.keys.Add(InputEvent::Ext(key::kUp));
  f.keys.AddText("\r");
  current = 1;
  KeyPress k = GroupMenu(db, f.ui, current);
  EXPECT_EQ(k.ch, key::kEnter);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(f.keys.Remaining(), 0u);
  EXPECT_TRUE(f.WasShown(Cp("Bezeichnung für Gruppe: BETA"_cp)));
  EXPECT_EQ(questions,
            (Strings{Cp("Gruppe wirklich löschen?"_cp), Cp("Gruppe wirklich löschen?"_cp)}));
  EXPECT_EQ(GroupNames(db), (Strings{"ALPHA", "BETA"}));

  // without BRSORT at the cursor; Esc leaves the menu
  db.settings.brsort = false;
  // Down puts the cursor on BETA at 2; ZETA takes that place and BETA moves to 3.
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ext(key::kF2));
  f.keys.AddText("ZETA\r");
  f.keys.Add(InputEvent::Char(key::kEsc));
  current = 1;
  EXPECT_EQ(GroupMenu(db, f.ui, current).ch, key::kEsc);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(GroupNames(db), (Strings{"ALPHA", "ZETA", "BETA"}));

  ASSERT_TRUE(ReloadWith([](DbSettings& s) { s.brsort = false; }));
  EXPECT_EQ(GroupNames(db), (Strings{"ALPHA", "ZETA", "BETA"}));
  ASSERT_TRUE(ReloadWith());  // BRSORT sorts them on first use and writes them
  EXPECT_EQ(GroupNames(db), (Strings{"ALPHA", "BETA", "ZETA"}));
  // Loaded with BRSORT off, nothing sorts here, so the sorted order can only come from the file.
  ASSERT_TRUE(ReloadWith([](DbSettings& s) { s.brsort = false; }));
  EXPECT_EQ(GroupNames(db), (Strings{"ALPHA", "BETA", "ZETA"}));
}

TEST_F(CatalogueTest, GroupLimitsChangeNothing) {
  UiFixture f;
  db.catalogue.groups.assign(kMaxGroups, Group{"G", {}});
  WriteGroupBlock(db, false);
  std::string data = Read("ZENTAR.DAT"), index = Read("ZENTAR.IDX");
  EXPECT_EQ(AddGroup(db, f.ui, 1), 0);  // no prompt
  EXPECT_EQ(reports, (Strings{"Maximale Anzahl der Gruppen erreicht"}));
  EXPECT_EQ(db.catalogue.groups.size(), static_cast<std::size_t>(kMaxGroups));
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
  EXPECT_EQ(Read("ZENTAR.IDX"), index);

  // a group block that would pass 65535 bytes
  reports.clear();
  db.catalogue.groups.assign(2112, Group{std::string(28, 'G'), {}});
  db.catalogue.groups.push_back(Group{std::string(20, 'H'), {}});  // 65497 bytes: 6 more do not fit
  WriteGroupBlock(db, false);
  data = Read("ZENTAR.DAT");
  f.keys.AddText("NEU\r");
  EXPECT_EQ(AddGroup(db, f.ui, 1), 0);
  EXPECT_EQ(reports, (Strings{"Maximale Anzahl der Gruppen erreicht"}));
  // The refused group must not stay in memory either: 2112 + 1 entries, as before.
  EXPECT_EQ(db.catalogue.groups.size(), 2113u);
  EXPECT_EQ(Read("ZENTAR.DAT"), data);

  // read-only
  reports.clear();
  // A single group is far from both limits, which leaves read-only as the only reason to refuse.
  db.catalogue.groups.resize(1);
  WriteGroupBlock(db, false);
  Database second;
  PrepareDatabase(second);
  answer = false;
  ASSERT_TRUE(LoadDatabase(second, false));
  ASSERT_TRUE(second.files.read_only);
  reports.clear();
  // Drops whatever loading asked, so that the later check shows RemoveGroup refusing before it
  // asks for confirmation.
  questions.clear();
  EXPECT_EQ(AddGroup(second, f.ui, 1), 0);
  EXPECT_FALSE(RemoveGroup(second, 1));
  std::string refused = Cp("Änderungen im Read-Only-Modus nicht möglich"_cp);
  EXPECT_EQ(reports, (Strings{refused, refused}));
  EXPECT_EQ(second.catalogue.groups.size(), 1u);
  EXPECT_TRUE(questions.empty());
  CloseDatabase(second);
}

TEST_F(CatalogueTest, GroupMembersStayInTableOrder) {
  for (const char* n : {"A", "C", "E"}) Make(n);
  db.catalogue.groups = {Group{"G", {}}};
  // Members are kept by security number, because a table index shifts when securities are
  // inserted, renamed or removed. The lambda looks the index up anew on each call.
  auto number = [&](const char* n) { return db.Record(IndexOf(n)).number; };
  // Added out of order on purpose: E, A, C must still end up in table order. The last argument is
  // the member's colour.
  EXPECT_TRUE(AddGroupMember(db, 1, number("E"), 3));
  EXPECT_TRUE(AddGroupMember(db, 1, number("A"), 1));
  EXPECT_TRUE(AddGroupMember(db, 1, number("C"), 2));
  EXPECT_FALSE(AddGroupMember(db, 1, number("A"), 9));  // there already
  EXPECT_FALSE(AddGroupMember(db, 1, 99, 9));           // no such security
  WriteGroupBlock(db, false);
  InsertSecurity(db, "B", kTypeShare);
  EXPECT_TRUE(AddGroupMember(db, 1, number("B"), 4));
  WriteGroupBlock(db, false);
  // This index holds only until the renaming below moves the security, which is why C is looked up
  // by name afterwards.
  int a = IndexOf("A");
  IdentifierAssignment r = AssignIdentifier(db, "F", a);
  // The name is identifier 1, so the appended F becomes identifier 2, the one made the name next.
  AppendIdentifier(db, a, r.pool_pos, false);
  ASSERT_TRUE(MakeIdentifierName(db, a, 2));  // A becomes F and moves to the end
  RemoveSecurity(db, IndexOf("C"));           // C leaves the group
  ASSERT_TRUE(ReloadWith());
  ReadGroups(db);
  std::string members;
  for (auto [n, colour] : db.catalogue.groups[0].members)
    members += db.Record(TableIndexOfNumber(db, n)).name + std::to_string(colour) + " ";
  // B keeps colour 4 and E colour 3; F is the former A with its colour 1, now last because the
  // table order changed; C with colour 2 is gone.
  EXPECT_EQ(members, "B4 E3 F1 ");
}

}  // namespace
}  // namespace zentar
