// A database fixture for identifier, sector and group tests: fresh databases, reloads with
// chosen settings, a Ui on a headless screen whose questions the scripted keys answer, and a
// check that every stored table index agrees with the table.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "db_test_support.h"
#include "test_support.h"
#include "ui/dialogs.h"

namespace zentar::testing {

class CatalogueTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(LoadDatabase(db, false));
    questions.clear();
  }
  // A new empty database in place of the old one.
  void Fresh() {
    CloseDatabase(db);
    std::remove("ZENTAR.DAT");
    std::remove("ZENTAR.IDX");
    PrepareDatabase(db);
    db.files.task_file_checked = true;
    ASSERT_TRUE(LoadDatabase(db, false));
    questions.clear();
    reports.clear();
  }
  // Closes and loads again from the files; settings may be changed before the load.
  bool ReloadWith(const std::function<void(DbSettings&)>& settings = {}) {
    CloseDatabase(db);
    PrepareDatabase(db);
    if (settings) settings(db.settings);
    db.files.task_file_checked = true;
    return LoadDatabase(db, false);
  }
  // Questions go to a headless screen and are answered by the scripted keys.
  UiFixture& OnScreen() {
    if (!ui_) ui_ = std::make_unique<UiFixture>();
    ui_->display.keep_history = true;
    db.env.ask = [this](std::string_view q, int topic, bool yes) {
      questions.emplace_back(q);
      return AskYesNo(ui_->ui, q, topic, yes);
    };
    return *ui_;
  }

  int IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < db.catalogue.securities.size(); ++i)
      if (db.catalogue.securities[i].name == name) return static_cast<int>(i) + 1;
    return 0;
  }
  std::vector<std::string> Ids(int i) const {
    std::vector<std::string> out;
    for (uint32_t p : db.catalogue.securities[static_cast<std::size_t>(i - 1)].identifiers)
      out.emplace_back(db.catalogue.identifiers.Text(p));
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const SecurityRecord& r : db.catalogue.securities) out.push_back(r.name);
    return out;
  }
  // Adds a security with further identifiers (a leading "#" marks the WPKN).
  int Make(const std::string& name, const std::vector<std::string>& more = {}) {
    int i = InsertSecurity(db, name, kTypeShare);
    EXPECT_NE(i, 0) << name;
    for (std::string t : more) {
      bool wpkn = t[0] == '#';
      if (wpkn) t.erase(0, 1);
      IdentifierAssignment a = AssignIdentifier(db, t, i);
      EXPECT_TRUE(a.ok) << t;
      AppendIdentifier(db, i, a.pool_pos, wpkn);
    }
    if (!more.empty()) WriteSecurity(db, i, false, true);
    return i;
  }
  // Every owner in the pool, the number map and the names agree with the table.
  void ExpectConsistent() const {
    for (int i = 1; i <= db.Count(); ++i) {
      const SecurityRecord& r = db.catalogue.securities[static_cast<std::size_t>(i - 1)];
      ASSERT_FALSE(r.identifiers.empty());
      EXPECT_EQ(db.catalogue.identifiers.Text(r.identifiers[0]), r.name);
      for (uint32_t p : r.identifiers) EXPECT_EQ(db.catalogue.identifiers.Owner(p), i) << r.name;
      EXPECT_EQ(TableIndexOfNumber(db, r.number), i) << r.name;
      if (i > 1) {
        EXPECT_LT(db.catalogue.securities[static_cast<std::size_t>(i - 2)].name, r.name);
      }
      EXPECT_LE(r.wpkn, r.identifiers.size());
    }
    int owned = 0;
    for (uint32_t p : db.catalogue.identifiers.index)
      owned += db.catalogue.identifiers.Owner(p) != 0;
    std::size_t listed = 0;
    for (const SecurityRecord& r : db.catalogue.securities) listed += r.identifiers.size();
    EXPECT_EQ(static_cast<std::size_t>(owned), listed);
  }

  std::unique_ptr<UiFixture> ui_;
};

}  // namespace zentar::testing
