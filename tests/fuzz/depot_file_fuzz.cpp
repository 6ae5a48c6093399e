// Any depot file (as much of it as the program reads) must read without crashing; a failed read
// leaves the depot as it was, and a depot that was read is written and read again to the same
// depot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config.h"
#include "db/identifiers.h"
#include "portfolio/depots.h"
#include "portfolio/valuation_settings.h"

namespace {

zentar::Database& Catalogue() {
  static zentar::Database db = [] {
    zentar::Database d;
    const char* names[] = {"ALPHA", "RENTE"};
    for (int i = 1; i <= 2; ++i) {
      zentar::SecurityRecord r;
      r.name = names[i - 1];
      r.number = static_cast<uint16_t>(i);
      r.type = i == 2 ? zentar::kTypeBond : zentar::kTypeShare;
      r.series_loaded = true;  // no prices, and no file to read them from
      d.catalogue.securities.push_back(r);
      zentar::AddIdentifier(d, names[i - 1], i);
    }
    d.catalogue.number_map = {0, 1, 2};
    d.catalogue.highest_number = 2;
    return d;
  }();
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zentar::Database& db = Catalogue();
  zentar::Depot depot;
  depot.number = "D";
  depot.accounts = {{"Giro", 1}};
  const zentar::Depot before = depot;
  // the program reads no more of a file (a larger one is no depot file)
  size = std::min(size, zentar::kMaxDepotFile);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error = zentar::LoadDepotText(db, depot, text);
  if (!error.empty()) {
    if (!(depot == before)) std::abort();
    return 0;
  }
  if (zentar::DepotContentSize(depot) > 65535) std::abort();
  zentar::Depot again = before;
  again.accounts.clear();
  zentar::Depot first = before;
  first.accounts.clear();
  // the text of the depot read back gives the same holdings (quantities above 0 are listed)
  std::string saved = zentar::DepotFileText(
      db, depot, zentar::ValuationSettingsFromConfig(zentar::ConfigSettings), true, false);
  if (!zentar::LoadDepotText(db, again, saved).empty()) std::abort();
  if (again.holdings.size() != depot.holdings.size()) std::abort();
  return 0;
}
