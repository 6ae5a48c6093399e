// A database in a temporary directory with an environment that records what it reports.
#pragma once

#include <string>
#include <vector>

#include "db/database.h"
#include "temp_dir.h"

namespace zentar::testing {

class DbTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    g_fault_plan = {};
    ForgetUnsyncedChanges();
    PrepareDatabase(db);
  }
  void TearDown() override {
    CloseDatabase(db);
    g_fault_plan = {};
    ForgetUnsyncedChanges();
    InTempDir::TearDown();
  }
  // An empty database whose reports, questions and warnings are recorded here.
  void PrepareDatabase(Database& d) {
    d = Database{};
    d.check_invariants = true;
    d.env.report = [this](std::string_view text, int) { reports.emplace_back(text); };
    d.env.ask = [this](std::string_view q, int, bool) {
      questions.emplace_back(q);
      return answer;
    };
    d.env.warning = [this](const std::vector<std::string>& lines) {
      warnings += static_cast<int>(lines.size());
    };
  }
  // Closes and loads the database again from its files.
  bool Reload() {
    CloseDatabase(db);
    PrepareDatabase(db);
    db.files.task_file_checked = true;
    return LoadDatabase(db, false);
  }
  Database db;
  std::vector<std::string> reports, questions;
  bool answer = true;
  int warnings = 0;
};

}  // namespace zentar::testing
