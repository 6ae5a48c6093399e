// Any file read with ^I (identifier lines and master data) must not crash, hang or break the
// database: afterwards every block, gap and index entry is still sound, and every security
// can be written out again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "db/database.h"
#include "db/updates.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input.h"
#include "prices/price_files.h"
#include "prices/price_reader.h"
#include "records/master_data.h"
#include "records/set_selection.h"
#include "ui/ui.h"

namespace {

// Answers every wait: Enter, "n", Esc in turn, so that any question ends. Nothing is typed
// ahead: a look without waiting finds no key.
class AnsweringKeys : public zentar::KeySource {
 public:
  bool Next(zentar::InputEvent& event, int timeout_ms) override {
    if (timeout_ms == 0) return false;
    static const uint8_t kAnswers[] = {13, 'n', 27};
    event = zentar::InputEvent::Char(kAnswers[n_++ % 3]);
    return true;
  }

 private:
  unsigned n_ = 0;
};

struct World {
  std::string dir;
  zentar::HeadlessDisplay display;
  AnsweringKeys keys;
  zentar::FakeClock clock;
  zentar::Ui ui;
  zentar::Database db;

  World() {
    // in memory where there is such a file system: the database commits every write
    char shm[] = "/dev/shm/zentar-fuzz-import-XXXXXX";
    char tmp[] = "/tmp/zentar-fuzz-import-XXXXXX";
    const char* made = mkdtemp(shm);
    dir = made ? made : mkdtemp(tmp);
    zentar::InitUi(ui, &display, &keys, &clock);
    zentar::ResetConfig(zentar::ConfigSettings);
    zentar::ConfigSettings.number[zentar::kLernen] = 2;  // unknown names are taken at once
    zentar::SetImportPriceReader([](zentar::Database& d, int i, std::FILE* file, int lines) {
      zentar::PriceReadHooks hooks;
      hooks.report = [](std::string_view, int) {};
      hooks.ask = [](std::string_view) { return false; };
      return zentar::ReadPricesForSecurity(
          d, i, zentar::PriceFileFormatFromConfig(zentar::ConfigSettings), file, lines, 0, hooks);
    });
    Fresh();
  }

  ~World() {
    zentar::CloseDatabase(db);
    for (const char* name : {"/ZENTAR.DAT", "/ZENTAR.IDX", "/IMPORT.EXP", "/ZENTASK.001"})
      std::remove((dir + name).c_str());
    rmdir(dir.c_str());
  }

  // A new database with a share and a bond.
  void Fresh() {
    zentar::CloseDatabase(db);
    std::remove((dir + "/ZENTAR.DAT").c_str());
    std::remove((dir + "/ZENTAR.IDX").c_str());
    db = zentar::Database{};
    db.settings.program_dir = dir + "/";
    db.settings.mtask = 2;
    db.env.report = [](std::string_view, int) {};
    db.env.ask = [](std::string_view, int, bool) { return true; };  // "Neu erstellen?"
    db.env.warning = [](const std::vector<std::string>&) {};
    if (!zentar::LoadDatabase(db, false)) std::abort();
    db.env.ask = [](std::string_view, int, bool) { return false; };
    zentar::InsertSecurity(db, "ALPHA", zentar::kTypeShare);
    zentar::InsertSecurity(db, "RENTE", zentar::kTypeBond);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  if (w.db.Count() > 100) w.Fresh();  // the database stays small
  std::string path = w.dir + "/IMPORT.EXP";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  zentar::ReadListFile(w.db, w.ui, path, 9, {},
                       zentar::SelectionSettingsFromConfig(zentar::ConfigSettings));
  if (!zentar::CheckDatabaseInvariants(w.db).empty()) std::abort();
  for (int i = 1; i <= w.db.Count(); ++i)
    if (zentar::SecurityText(w.db, i, zentar::kStyleWithPrices).empty()) std::abort();
  return 0;
}
