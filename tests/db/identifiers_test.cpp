// Identifiers: lookups, giving texts to securities, the limits of the pool, renaming, the
// file-name stem, and the identifier editor and the interactive adding of securities.
#include "db/identifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_support.h"
#include "config/config.h"
#include "db/sectors_groups.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "prices/price_writer.h"
#include "records/catalogue_dialogs.h"

namespace zentar {
namespace {

using testing::CatalogueTest;
using Strings = std::vector<std::string>;

// Exercises identifiers from the lookup table up to the keyboard dialogs and checks the results in
// memory and, in many tests, again after a reload. Giving a text to a security takes three steps:
// `AssignIdentifier` settles whose it is and yields a pool position, `AppendIdentifier` puts that
// on the record, and `WriteSecurity` stores the record. Refused calls are compared with copies of
// the table and the file bytes taken beforehand. Messages collect in `reports` and prompts in
// `questions`, while `answer` decides the reply. Dialog tests queue the keys before the call that
// reads them.
std::string Cp(std::string_view s) {
  return std::string(s);
}

TEST_F(CatalogueTest, FindAndAddFollowTheOwner) {
  Make("A", {"SYN"});
  Make("B");
  RemoveSecurity(db, 2);  // "B" stays in the table without owner
  uint32_t unowned = FindIdentifier(db, "B").pool_pos;
  // The owner is a table index when the text belongs to a security, 0 when the entry exists
  // without an owner, and -1 when there is no entry. `found` is true for an owned text, so an
  // unowned "B" counts as not found although it still has a pool position.
  struct Case {
    const char* text;
    bool found;
    int owner;
  };
  for (const Case& c : {Case{"A", true, 1}, Case{"SYN", true, 1}, Case{"B", false, 0},
                        Case{"C", false, -1}, Case{"a", false, -1}}) {
    IdentifierLookup l = FindIdentifier(db, c.text);
    EXPECT_EQ(l.found, c.found) << c.text;
    EXPECT_EQ(l.owner, c.owner) << c.text;
  }
  // The slot is the 0-based place in the sorted index where the text would go, so "AA" lands after
  // "A" in slot 0.
  EXPECT_EQ(FindIdentifier(db, "AA").slot, 1u);  // between "A" and "B"
  // 0 signals refusal, here even though security 1 is itself the owner of the text.
  EXPECT_EQ(AddIdentifier(db, "SYN", 1), 0u);    // owned
  std::size_t pool = db.catalogue.identifiers.pool.size();
  EXPECT_EQ(AddIdentifier(db, "B", 1), unowned);  // taken over, the pool does not grow
  EXPECT_EQ(db.catalogue.identifiers.pool.size(), pool);
  EXPECT_EQ(db.catalogue.identifiers.Owner(unowned), 1);
  // This is the 1-based table place where a name would be inserted. A name that exists gets its
  // own place, and "AB" gets 2, one past the single security left.
  EXPECT_EQ(AlphabeticalPosition(db, ""), 1);
  EXPECT_EQ(AlphabeticalPosition(db, "A"), 1);
  EXPECT_EQ(AlphabeticalPosition(db, "AB"), 2);
}

// Owners and the reference are table indices and have to shift when a security is inserted ahead
// of them. Group members are held by security number, which does not change.
TEST_F(CatalogueTest, NewFirstSecurityRenumbersEveryStoredIndex) {
  int m = Make("MMM", {"#111", "MITTE"});
  Make("ZZZ", {"ZET"});
  db.catalogue.reference = IndexOf("ZZZ");
  db.catalogue.groups.push_back(Group{"G", {}});
  // ZZZ is added before MMM on purpose: the group must still come back in table order, with each
  // colour staying on its own security.
  ASSERT_TRUE(AddGroupMember(db, 1, db.Record(IndexOf("ZZZ")).number, 5));
  ASSERT_TRUE(AddGroupMember(db, 1, db.Record(m).number, 3));
  WriteGroupBlock(db, true);

  EXPECT_EQ(InsertSecurity(db, "AAA", kTypeShare), 1);
  EXPECT_EQ(Names(), (Strings{"AAA", "MMM", "ZZZ"}));
  EXPECT_EQ(db.catalogue.reference, 3);
  ExpectConsistent();
  EXPECT_EQ(FindIdentifier(db, "MITTE").owner, 2);
  EXPECT_EQ(FindIdentifier(db, "ZET").owner, 3);
  // The reload gets the reference security by name through `kordef` and has to arrive at index 3
  // again.
  ASSERT_TRUE(ReloadWith([](DbSettings& s) { s.kordef = "ZZZ"; }));
  EXPECT_TRUE(reports.empty()) << reports[0];
  EXPECT_EQ(Names(), (Strings{"AAA", "MMM", "ZZZ"}));
  EXPECT_EQ(db.catalogue.reference, 3);
  ExpectConsistent();
  EXPECT_EQ(Ids(2), (Strings{"MMM", "111", "MITTE"}));
  // `wpkn` is the 1-based position in the security's own identifier list, where the name is 1; 0
  // means there is none.
  EXPECT_EQ(db.Record(2).wpkn, 2);
  ASSERT_TRUE(ReadGroups(db));
  ASSERT_EQ(db.catalogue.groups.size(), 1u);
  Strings members;
  for (auto [number, colour] : db.catalogue.groups[0].members)
    members.push_back(db.Record(TableIndexOfNumber(db, number)).name + ":" +
                      std::to_string(colour));
  EXPECT_EQ(members, (Strings{"MMM:3", "ZZZ:5"}));
}

TEST_F(CatalogueTest, MovingASynonymKeepsTheOtherWpknOnItsIdentifier) {
  struct Case {
    Strings before;  // of the giving security; "#" marks the WPKN
    Strings after;
    int wpkn_after;
  };
  // In the first row A holds A, SYN, 123 with the WPKN at 3; taking SYN out moves 123 to 2, and
  // the position must follow. In the last row the WPKN at 2 is itself taken, and a position left
  // at 2 would make X the WPKN.
  const Case cases[] = {
      {{"SYN", "#123"}, {"A", "123"}, 2},  // WPKN behind the synonym moves up
      {{"#123", "SYN"}, {"A", "123"}, 2},  // WPKN before it stays
      {{"#SYN", "X"}, {"A", "X"}, 0},      // the WPKN itself goes
  };
  for (const Case& c : cases) {
    Fresh();
    int a = Make("A", c.before);
    int b = Make("B");
    IdentifierAssignment r = AssignIdentifier(db, "SYN", b);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], Cp("SYN steht schon für A. Zuordnung ändern?"_cp));
    AppendIdentifier(db, b, r.pool_pos, false);
    // Just B is written here. The reload finds A without SYN, so the giving side must have been
    // stored by the calls before this one.
    WriteSecurity(db, b, false, true);
    ASSERT_TRUE(ReloadWith());
    EXPECT_EQ(Ids(a), c.after);
    EXPECT_EQ(db.Record(a).wpkn, c.wpkn_after);
    EXPECT_EQ(Ids(b), (Strings{"B", "SYN"}));
    ExpectConsistent();
  }
  // A "no" changes nothing.
  answer = false;
  // SYN belongs to B by now, so the attempt to hand it back to A asks again.
  questions.clear();
  EXPECT_FALSE(AssignIdentifier(db, "SYN", 1).ok);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(Ids(2), (Strings{"B", "SYN"}));
  ExpectConsistent();
}

// A name cannot be taken from its security, neither for a new one nor as a synonym, and this is
// refused without a question. A synonym can be taken once the user agrees.
TEST_F(CatalogueTest, AnotherSecuritysShortCodeIsRefused) {
  Make("BAYER", {"BAY"});
  Make("HOECHST");
  std::string refused = Cp("BAYER ist bereits anderem Wert als Kürzel zugeordnet."_cp);
  EXPECT_EQ(InsertSecurity(db, "BAYER", kTypeShare), 0);
  EXPECT_FALSE(AssignIdentifier(db, "BAYER", 2).ok);
  EXPECT_EQ(reports, (Strings{refused, refused}));
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(db.Count(), 2);
  // its synonym may become a new security's code, after a question
  EXPECT_EQ(InsertSecurity(db, "BAY", kTypeShare), 1);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(Ids(2), (Strings{"BAYER"}));
  ExpectConsistent();
}

TEST_F(CatalogueTest, RemovedSecuritysIdentifiersGoToOthersWithoutAQuestion) {
  Make("ALT", {"SYN", "#4711"});
  int b = Make("BETA");
  ASSERT_TRUE(RemoveSecurity(db, IndexOf("ALT")));
  std::size_t pool = db.catalogue.identifiers.pool.size();
  // Removing ALT moved BETA from 2 to 1, so the index has to be looked up again before it is used.
  b = IndexOf("BETA");
  IdentifierAssignment a = AssignIdentifier(db, "SYN", b);
  ASSERT_TRUE(a.ok);
  AppendIdentifier(db, b, a.pool_pos, false);
  WriteSecurity(db, b, false, true);
  EXPECT_EQ(InsertSecurity(db, "4711", kTypeShare), 1);  // a former WPKN as new code
  EXPECT_EQ(InsertSecurity(db, "ALT", kTypeShare), 2);   // the old code again
  EXPECT_TRUE(questions.empty());
  // SYN, 4711 and ALT were still in the pool without an owner. Reusing those entries keeps the
  // pool at its size; adding the texts anew would make it grow with every removal and re-entry.
  EXPECT_EQ(db.catalogue.identifiers.pool.size(), pool);  // the entries were taken over
  ExpectConsistent();
  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(Names(), (Strings{"4711", "ALT", "BETA"}));
  EXPECT_EQ(Ids(3), (Strings{"BETA", "SYN"}));
  ExpectConsistent();
}

TEST_F(CatalogueTest, IdentifierLimitsChangeNothing) {
  Make("BAYER", {"#575200"});
  int i = Make("ZEISS");
  struct Case {
    std::string text;
    bool ok;
    std::string report;
  };
  // 80 characters are accepted and 81 refused with a message, while an empty text is refused
  // silently. "bayer" and "BAYER " count as texts of their own next to BAYER, so neither leads to
  // a question.
  const Case cases[] = {
      {std::string(81, 'X'), false, "Bezeichner zu lang (max. 80 Zeichen)"},
      {"", false, ""},
      {std::string(80, 'X'), true, ""},
      {"bayer", true, ""},  // upper and lower case differ
      {"BAYER ", true, ""},
  };
  for (const Case& c : cases) {
    reports.clear();
    std::string data = Read("ZENTAR.DAT");
    IdentifierTable before = db.catalogue.identifiers;
    IdentifierAssignment a = AssignIdentifier(db, c.text, i);
    EXPECT_EQ(a.ok, c.ok) << c.text;
    EXPECT_EQ(reports, c.report.empty() ? Strings{} : Strings{c.report}) << c.text;
    // A refusal must leave no trace in the pool, the sorted index or the data file.
    if (!c.ok) {
      EXPECT_EQ(db.catalogue.identifiers.pool, before.pool);
      EXPECT_EQ(db.catalogue.identifiers.index, before.index);
      EXPECT_EQ(Read("ZENTAR.DAT"), data);
      continue;
    }
    ASSERT_TRUE(AppendIdentifier(db, i, a.pool_pos, false));
    WriteSecurity(db, i, false, true);
  }
  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(Ids(2), (Strings{"ZEISS", std::string(80, 'X'), "bayer", "BAYER "}));
  EXPECT_TRUE(questions.empty());
  ExpectConsistent();
}

TEST_F(CatalogueTest, FullPoolChangesNothing) {
  Make("BAYER");
  // fill the pool up to 7 free bytes: a text of 4 characters fits, one of 5 does not
  auto free_bytes = [&] {
    return IdentifierTable::kMaxPool - db.catalogue.identifiers.pool.size();
  };
  int n = 0;
  auto filler = [&](std::size_t len) {
    std::string t = "~" + std::to_string(n++);
    t.resize(len, '.');
    ASSERT_NE(db.catalogue.identifiers.Add(0, t), 0u);
  };
  while (free_bytes() >= 7 + 258 + 4) filler(255);
  if (free_bytes() - 7 > 258) filler(100);
  filler(free_bytes() - 7 - 3);
  ASSERT_EQ(free_bytes(), 7u);
  std::string data = Read("ZENTAR.DAT"), index = Read("ZENTAR.IDX");
  IdentifierTable before = db.catalogue.identifiers;
  std::vector<uint16_t> numbers = db.catalogue.number_map;

  EXPECT_EQ(InsertSecurity(db, "CONTI", kTypeShare), 0);
  EXPECT_FALSE(AssignIdentifier(db, "WXYZA", 1).ok);
  std::string full = Cp("Nicht genügend Speicher für Bezeichner-Namen"_cp);
  EXPECT_EQ(reports, (Strings{full, full}));
  EXPECT_EQ(db.Count(), 1);
  EXPECT_EQ(db.catalogue.highest_number, 1);
  EXPECT_EQ(db.catalogue.number_map, numbers);
  EXPECT_EQ(db.catalogue.identifiers.pool, before.pool);
  EXPECT_EQ(db.catalogue.identifiers.index, before.index);
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
  EXPECT_EQ(Read("ZENTAR.IDX"), index);
  // what still fits is taken
  EXPECT_EQ(InsertSecurity(db, "VW", kTypeShare), 2);
  ExpectConsistent();
}

TEST_F(CatalogueTest, NewNameMovesTheSecurityAndItsGroupPlace) {
  struct Case {
    std::string renamed;   // security that gets a new name
    std::string new_name;  // one of its synonyms
    Strings order;         // table afterwards
  };
  const Case cases[] = {
      {"FFF", "AAA", {"AAA", "BBB", "DDD"}},  // to the front
      {"FFF", "EEE", {"BBB", "DDD", "EEE"}},  // stays last
      {"BBB", "CCC", {"CCC", "DDD", "FFF"}},  // k + 1: stays
      {"BBB", "ZZZ", {"DDD", "FFF", "ZZZ"}},  // to the end
      {"DDD", "BBA", {"BBA", "BBB", "FFF"}},  // one up
  };
  for (const Case& c : cases) {
    Fresh();
    for (const char* n : {"BBB", "DDD", "FFF"}) Make(n);
    int k = IndexOf(c.renamed);
    IdentifierAssignment a = AssignIdentifier(db, c.new_name, k);
    AppendIdentifier(db, k, a.pool_pos, false);
    a = AssignIdentifier(db, "4711", k);
    AppendIdentifier(db, k, a.pool_pos, true);  // WPKN at 3
    WriteSecurity(db, k, false, true);
    uint16_t number = db.Record(k).number;
    db.catalogue.reference = k;
    db.catalogue.groups.push_back(Group{"G", {}});
    for (int i = 1; i <= 3; ++i)
      AddGroupMember(db, 1, db.Record(i).number, static_cast<uint8_t>(i));
    WriteGroupBlock(db, true);  // groups read again on first use

    int moved = k;
    ASSERT_TRUE(MakeIdentifierName(db, moved, 2));
    EXPECT_EQ(Names(), c.order) << c.new_name;
    EXPECT_EQ(db.Record(moved).number, number);
    EXPECT_EQ(db.catalogue.reference, moved);
    EXPECT_EQ(Ids(moved), (Strings{c.new_name, c.renamed, "4711"}));
    EXPECT_EQ(db.Record(moved).wpkn, 3);
    ExpectConsistent();
    ASSERT_TRUE(ReloadWith());
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_EQ(Names(), c.order);
    ExpectConsistent();
    ReadGroups(db);
    Strings members;
    for (auto [n, colour] : db.catalogue.groups[0].members)
      members.push_back(db.Record(TableIndexOfNumber(db, n)).name);
    EXPECT_EQ(members, c.order) << c.new_name;  // members in table order
    EXPECT_EQ(db.catalogue.groups[0].members[static_cast<std::size_t>(moved - 1)].second,
              k);  // colour kept
  }
}

TEST_F(CatalogueTest, WpknFollowsTheSwapWithTheName) {
  int i = Make("NAME", {"#123456"});
  // The WPKN itself becomes the name here, so its position goes from 2 to 1, and the second call
  // brings it back to 2.
  ASSERT_TRUE(MakeIdentifierName(db, i, 2));
  EXPECT_EQ(Ids(i), (Strings{"123456", "NAME"}));
  EXPECT_EQ(db.Record(i).wpkn, 1);
  ASSERT_TRUE(MakeIdentifierName(db, i, 2));
  EXPECT_EQ(db.Record(i).wpkn, 2);
  // a synonym longer than a name cannot become one
  i = Make("KURZ", {std::string(21, 'L')});
  EXPECT_FALSE(MakeIdentifierName(db, i, 2));
  EXPECT_EQ(reports, (Strings{Cp("Kürzel zu lang (max. 20 Zeichen)"_cp)}));
  EXPECT_EQ(db.Record(i).name, "KURZ");
}

TEST_F(CatalogueTest, FileNameStem) {
  struct Case {
    std::string name;
    std::string wpkn;  // empty: none
    int setting;
    std::string stem;
  };
  // The stem has at most 8 characters: "DAIMLER-BENZ" ends after its hyphen, which is kept, while
  // blanks, dots and characters such as < > | / become underscores. The setting selects the WPKN
  // where there is one; the fourth row has none and falls back to the name.
  const Case cases[] = {
      {"BMW ST.A", "", 0, "BMW_ST_A"},
      {"DAIMLER-BENZ", "550000", 0, "DAIMLER-"},
      {"DAIMLER", "550000", 1, "550000"},
      {"A<B>C|D/", "", 1, "A_B_C_D_"},
      {"\"X;Y:+*", "", 0, "_X_Y___"},
      {"?\\Z", "", 0, "__Z"},
      {"SIEMENS", "DE0007236101", 1, "DE000723"},
  };
  for (const Case& c : cases) {
    Fresh();
    int i = c.wpkn.empty() ? Make(c.name) : Make(c.name, {"#" + c.wpkn});
    EXPECT_EQ(FileNameStem(db, i, c.setting != 0), c.stem) << c.name;
  }
}

// The identifier editor as the detail screens use it.
TEST_F(CatalogueTest, IdentifierDialog) {
  Make("BASF", {"BADISCHE"});
  int i = Make("SIEMENS");
  auto& f = OnScreen();

  // a new WPKN typed into a box
  f.keys.AddText("723610\r");
  // Position 0 adds an identifier; a higher one edits the entry at that place in the list.
  EXPECT_TRUE(EditIdentifier(db, f.ui, i, 0, kIdentifierAsWpkn));
  EXPECT_TRUE(f.WasShown("Neue Bezeichnung: 723610"));
  EXPECT_EQ(Ids(i), (Strings{"SIEMENS", "723610"}));
  EXPECT_EQ(db.Record(i).wpkn, 2);

  // Esc leaves everything as it was
  f.keys.AddText("99");
  f.keys.Add(InputEvent::Char(key::kEsc));
  EXPECT_FALSE(EditIdentifier(db, f.ui, i, 2, kIdentifierAsWpkn));
  EXPECT_EQ(Ids(i), (Strings{"SIEMENS", "723610"}));

  // a new name in the field of a screen: the old one stays as synonym, the record moves
  IdentifierField name_field;
  name_field.col = 10;
  name_field.row = 5;
  f.keys.Add(InputEvent::Ctrl('T'));  // deletes the word under the cursor
  f.keys.AddText("AEG\r");
  EXPECT_TRUE(EditIdentifier(db, f.ui, i, 1, kIdentifierMayBecomeName, name_field));
  // The index is passed by reference and follows the record, since AEG now sorts before BASF.
  EXPECT_EQ(i, 1);
  EXPECT_EQ(f.Row(5, 10, 3), "AEG");
  EXPECT_EQ(Names(), (Strings{"AEG", "BASF"}));
  EXPECT_EQ(Ids(i), (Strings{"AEG", "723610", "SIEMENS"}));
  EXPECT_EQ(db.Record(i).wpkn, 2);

  // another security's synonym, typed in lower case, after a "yes"
  f.keys.AddText("badische\rj");
  EXPECT_TRUE(EditIdentifier(db, f.ui, i, 0, 0));
  EXPECT_EQ(questions.back(), Cp("BADISCHE steht schon für BASF. Zuordnung ändern?"_cp));
  EXPECT_EQ(Ids(i), (Strings{"AEG", "723610", "SIEMENS", "BADISCHE"}));
  EXPECT_EQ(Ids(2), (Strings{"BASF"}));

  // replacing a synonym frees the old text
  f.keys.Add(InputEvent::Ctrl('T'));
  f.keys.AddText("SIEMENS AG\r");
  EXPECT_TRUE(EditIdentifier(db, f.ui, i, 3, 0));
  EXPECT_EQ(Ids(i), (Strings{"AEG", "723610", "SIEMENS AG", "BADISCHE"}));
  // The old text stays in the table with owner 0, free for another security.
  EXPECT_EQ(FindIdentifier(db, "SIEMENS").owner, 0);

  // an empty WPKN clears it
  f.keys.Add(InputEvent::Ctrl('T'));
  f.keys.AddText("\r");
  EXPECT_TRUE(EditIdentifier(db, f.ui, i, 2, kIdentifierAsWpkn));
  // Clearing takes the entry out of the list altogether, so the later ones move up and the WPKN
  // position becomes 0.
  EXPECT_EQ(Ids(i), (Strings{"AEG", "SIEMENS AG", "BADISCHE"}));
  EXPECT_EQ(db.Record(i).wpkn, 0);

  // a text the security has already becomes its WPKN
  f.keys.AddText("BADISCHE\r");
  EXPECT_TRUE(EditIdentifier(db, f.ui, i, 0, kIdentifierAsWpkn));
  // BADISCHE is already at place 3, so the position is set to it and no second entry is added.
  EXPECT_EQ(db.Record(i).wpkn, 3);
  // An empty queue shows that the dialogs read exactly the keys meant for them.
  EXPECT_EQ(f.keys.Remaining(), 0u);

  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(Names(), (Strings{"AEG", "BASF"}));
  EXPECT_EQ(Ids(1), (Strings{"AEG", "SIEMENS AG", "BADISCHE"}));
  EXPECT_EQ(db.Record(1).wpkn, 3);
  EXPECT_EQ(Ids(2), (Strings{"BASF"}));
  ExpectConsistent();
}

TEST_F(CatalogueTest, IdentifierThatWouldOverfillTheBlockIsRefused) {
  int i = Make("ABCD");
  SecurityRecord& r = db.Record(i);
  ASSERT_TRUE(LoadPrices(db, i));
  r.price_factor = 1;
  auto day = [](int d) { return PackedDateFromDayNumber(DayNumberFromDate(1, 1, 1950) + d); };
  for (int d = 1; d <= 16000; ++d) r.closes.push_back({day(d), 10});
  for (int d = 1; d <= 118; ++d) r.extended.push_back({day(d), 10, 10, 10, 0});
  r.modified = true;
  ASSERT_TRUE(WriteSecurity(db, i, false, true));  // 65445 bytes
  std::string data = Read("ZENTAR.DAT");
  auto& f = OnScreen();
  IdentifierField wide;
  wide.col = 1;
  wide.row = 1;
  wide.length = 80;
  f.keys.AddText((std::string(80, 'W') + "\r").c_str());
  EXPECT_FALSE(EditIdentifier(db, f.ui, i, 0, 0, wide));
  EXPECT_EQ(reports, (Strings{Cp("Zu viele Kurseinträge bei ABCD"_cp)}));
  EXPECT_EQ(Ids(i), (Strings{"ABCD"}));
  EXPECT_EQ(FindIdentifier(db, std::string(80, 'W')).owner, -1);
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
  f.keys.AddText((std::string(40, 'V') + "\r").c_str());
  EXPECT_TRUE(EditIdentifier(db, f.ui, i, 0, 0, wide));
  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(Ids(1), (Strings{"ABCD", std::string(40, 'V')}));
  EXPECT_EQ(db.Record(1).close_count, 16000);
}

TEST_F(CatalogueTest, AddSecurityAsksCodeTypeAndFurtherIdentifier) {
  auto& f = OnScreen();
  // Esc at the prompt adds nothing
  f.keys.AddText("X");
  f.keys.Add(InputEvent::Char(key::kEsc));
  EXPECT_EQ(AddSecurity(db, f.ui, "", 0, 0), 0);
  EXPECT_EQ(db.Count(), 0);

  // code and type asked for
  f.keys.AddText("BUND 94\r");
  // Two steps down take the type menu to the bond.
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.Add(InputEvent::Ext(key::kDown));
  f.keys.AddText("\r");
  EXPECT_EQ(AddSecurity(db, f.ui, "", 0, 0), 1);
  EXPECT_TRUE(f.WasShown(Cp("Wertpapierkürzel: BUND 94"_cp)));
  EXPECT_TRUE(f.WasShown(Cp("Währung"_cp)));
  EXPECT_EQ(db.Record(1).type, kTypeBond);

  // the text of a price source proposed as code; Esc in the type menu gives a share
  f.keys.AddText("\r");
  f.keys.Add(InputEvent::Char(key::kEsc));
  f.keys.AddText("j");
  // The proposal is cut to the 20 characters a name may have, and the full text of 23 is then
  // offered as a second identifier.
  int k = AddSecurity(db, f.ui, "BASF AG NAMENSAKTIEN XY", 1, 0);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(questions.back(), "\"BASF AG NAMENSAKTIEN XY\" auch aufnehmen?");
  EXPECT_EQ(db.Record(k).type, kTypeShare);
  EXPECT_EQ(Ids(k), (Strings{"BASF AG NAMENSAKTIEN", "BASF AG NAMENSAKTIEN XY"}));

  // mode 2: no prompt and no question
  std::size_t asked = questions.size();
  k = AddSecurity(db, f.ui, "THYSSEN KRUPP STAHL AG", 2, kTypeOption);
  EXPECT_EQ(questions.size(), asked);
  // The cut after 20 characters falls behind a blank, which is dropped, so the name has 19.
  EXPECT_EQ(Ids(k), (Strings{"THYSSEN KRUPP STAHL", "THYSSEN KRUPP STAHL AG"}));
  EXPECT_EQ(db.Record(k).option.ratio_numerator, 1.0f);
  EXPECT_EQ(f.keys.Remaining(), 0u);

  ASSERT_TRUE(ReloadWith());
  EXPECT_EQ(Names(), (Strings{"BASF AG NAMENSAKTIEN", "BUND 94", "THYSSEN KRUPP STAHL"}));
  EXPECT_EQ(Ids(1).size(), 2u);
  EXPECT_EQ(db.Record(3).type, kTypeOption);
  ExpectConsistent();
}

TEST_F(CatalogueTest, RemovalAsksFirst) {
  Make("ALT");
  answer = false;
  // Declining returns false and keeps the security; the second call asks again and removes it.
  EXPECT_FALSE(ConfirmRemoveSecurity(db, 1));
  EXPECT_EQ(questions, (Strings{Cp("Alle Daten zu ALT löschen. Sind Sie sicher?"_cp)}));
  EXPECT_EQ(db.Count(), 1);
  answer = true;
  EXPECT_TRUE(ConfirmRemoveSecurity(db, 1));
  EXPECT_EQ(db.Count(), 0);
}

// A database written elsewhere with more names than the pool takes: the load says so, the
// records stay unwritten, no nameless line reaches a price file, and nothing can be added.
TEST_F(CatalogueTest, NamesBeyondThePoolAreReportedAndNeverWrittenBack) {
  // at the load the four stuffed securities leave 9 bytes of the pool (4 x 6 for the names,
  // 200 x 83 for each one's synonyms as far as they fit): too few for this name
  const std::string name = "EEEEEEEEEE";
  int e = Make(name);
  // synonyms put into the pool past its limit, as another program could have written them
  auto stuff = [&](int i, char c) {
    SecurityRecord& r = db.Record(i);
    auto& pool = db.catalogue.identifiers.pool;
    for (int k = 0; k < 200; ++k) {
      std::string t(1, c);
      t.append(std::to_string(1000 + k)).append(75, c);
      pool.push_back(static_cast<uint8_t>(i));
      pool.push_back(0);
      r.identifiers.push_back(static_cast<uint32_t>(pool.size() + 1));
      pool.push_back(static_cast<uint8_t>(t.size()));
      pool.insert(pool.end(), t.begin(), t.end());
    }
    WriteSecurity(db, i, false, true);
  };
  for (const char* n : {"AAA", "BBB", "CCC", "DDD"}) stuff(Make(n), n[0]);
  ASSERT_GT(db.catalogue.identifiers.pool.size(), IdentifierTable::kMaxPool);
  reports.clear();
  EXPECT_EQ(InsertSecurity(db, "FFF", kTypeShare), 0);
  EXPECT_EQ(reports, (Strings{Cp("Nicht genügend Speicher für Bezeichner-Namen"_cp)}));
  // its block moves to the end of the file: it is read last, when the pool is full
  e = IndexOf(name);
  for (int d = 0; d < 300; ++d)  // larger than any gap
    StoreClose(db, e, PackedDateFromDayNumber(DayNumberFromDate(2, 1, 1995) + d), 10);
  WriteBackPrices(db, e);
  std::string data = Read("ZENTAR.DAT");

  reports.clear();
  EXPECT_FALSE(ReloadWith());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0], Cp("Nicht genügend Speicher für Bezeichner-Namen"_cp));
  EXPECT_TRUE(db.files.read_only);
  EXPECT_EQ(InsertSecurity(db, "FFF", kTypeShare), 0);
  PriceFileFormat f;
  std::vector<int> all;
  for (int i = 1; i <= db.Count(); ++i) all.push_back(i);
  ASSERT_TRUE(WriteDayPriceFile(db, PackedDateFromDayNumber(DayNumberFromDate(2, 1, 1995)), all,
                                "TAG.KRS", f, false));
  EXPECT_EQ(db.Record(db.Count()).name, "");
  EXPECT_FALSE(std::filesystem::exists("TAG.KRS"));  // the only one with a close has no name
  CloseDatabase(db);
  EXPECT_EQ(Read("ZENTAR.DAT"), data);
}

}  // namespace
}  // namespace zentar
