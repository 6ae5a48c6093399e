// The one place where the subsystems' menus are linked into the program: the function each
// entry of the menu bar opens. An entry without one waits on the bar for the next key (and a
// batch run that needs it ends with "not available").
#include "app/app.h"

namespace zentar {

void RegisterMenuHandlers(App& app) {
  app.handlers[kPricesEntry] = nullptr;    // reading prices: teletext, price files, by hand
  app.handlers[kDepotEntry] = nullptr;     // depots, trades, accounts
  app.handlers[kChartEntry] = nullptr;     // the chart screen
  app.handlers[kArchiveEntry] = nullptr;   // the securities and their records
  app.handlers[kListsEntry] = nullptr;     // ranking lists, key figures, warrants, bonds
  app.handlers[kSettingsEntry] = nullptr;  // the configuration
}

}  // namespace zentar
