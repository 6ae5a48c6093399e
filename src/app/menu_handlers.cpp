// The one place where the subsystems' menus are linked into the program: the function each
// entry of the menu bar opens, and the batch jobs that run without a menu. An entry without a
// handler waits on the bar for the next key (and a batch run that needs it and has no job of
// its own ends with "not available").
#include "analysis/ranking_lists.h"
#include "app/app.h"
#include "app/archive_menu.h"
#include "app/prices_menu.h"
#include "chart/chart_screen.h"
#include "config/config.h"
#include "config/settings_menu.h"
#include "db/updates.h"
#include "portfolio/depots.h"
#include "prices/price_files.h"
#include "prices/price_reader.h"
#include "records/master_data.h"

namespace zentar {

namespace {

// The prices menu (a batch verb without a job of its own ends as not available).
uint8_t PricesEntry(App& app) {
  if (app.batch_mode) BatchJobNotAvailable(app);
  return PricesMenu(app.db, app.ui, &app.log);
}

uint8_t Depots(App& app) {
  return DepotMenu(app.db, app.ui);
}

uint8_t Chart(App& app) {
  return ChartMenu(app.db, app.ui);
}

uint8_t Settings(App& app) {
  SettingsHooks hooks;
  hooks.program_info = [&app] { ShowProgramInfo(app); };
  hooks.load_database = [&app] {
    if (app.db.files.open && !app.db.files.read_only) WriteBackAll(app.db);
    CloseDatabase(app.db);
    ConnectDatabase(app);
    app.ui.message.long_running = true;
    bool loaded = LoadDatabase(app.db, false);
    app.ui.message.long_running = false;
    app.ui.message.abort_requested = false;
    return loaded;
  };
  hooks.settings_changed = [&app] {
    ConnectDatabase(app);
    ForgetLogFile(app.log);
  };
  return SettingsMenu(app.ui, hooks);
}

uint8_t Archive(App& app) {
  return ArchiveMenu(app.db, app.ui);
}

uint8_t Lists(App& app) {
  return ListsPullDown(app.db, app.ui, [&app](int& i) { return DetailScreen(app.db, app.ui, i); });
}

}  // namespace

void RegisterMenuHandlers(App& app) {
  // the closes of a master-data import go through the price-file reader
  SetImportPriceReader([&app](Database& db, int i, std::FILE* file, int lines) {
    PriceReadHooks hooks = UiPriceReadHooks(app.ui, [&app](std::string_view text, int topic) {
      ReportMessage(app.ui, app.log, text, true, topic);
    });
    return ReadPricesForSecurity(db, i, PriceFileFormatFromConfig(ConfigSettings), file, lines, 0,
                                 hooks);
  });
  app.handlers[kPricesEntry] = PricesEntry;  // price files in and out, deleting, rewriting
  app.handlers[kDepotEntry] = Depots;        // depots and accounts; trades not yet
  app.handlers[kChartEntry] = Chart;         // general charts; indicator panels not yet
  app.handlers[kArchiveEntry] = Archive;     // the securities and their records
  app.handlers[kListsEntry] = Lists;         // ranking lists
  app.handlers[kSettingsEntry] = Settings;   // the configuration (some dialogs not yet)
  // batch runs that do their job without the entry's menu
  app.batch_jobs = {{kBatchWriteSecurity, WritePriceFileJob},
                    {kBatchWriteDay, WritePriceFileJob},
                    {kBatchReadFiles, ReadPriceFilesJob},
                    {kBatchTeletext, TeletextJob}};
}

}  // namespace zentar
