// The one place where the subsystems' menus are linked into the program: the function each
// entry of the menu bar opens, and the batch jobs that run without a menu. An entry without a
// handler waits on the bar for the next key (and a batch run that needs it and has no job of
// its own ends with "not available").
#include "analysis/ranking_lists.h"
#include "app/app.h"
#include "chart/chart_screen.h"
#include "config/settings_menu.h"
#include "portfolio/depots.h"
#include "prices/prices_menu.h"
#include "records/archive_menu.h"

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
