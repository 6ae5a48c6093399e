// Any price text, read as a teletext page file or a per-date price file with settings taken
// from the input, must leave a sound database: no crash, no series out of order, no question
// asked (a batch reading never waits).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/calendar.h"
#include "config/config.h"
#include "db/database.h"
#include "db/updates.h"
#include "teletext/price_capture.h"

namespace {

// Built on the first call and kept for the whole process, so prices read from one input are still
// there for the next. The chdir into a fresh directory has to come first, because F.KRS is later
// opened by its bare name.
zentar::Database& Db() {
  static zentar::Database* db = [] {
    char tmpl[] = "/tmp/zentar-fuzz-text-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
    zentar::InitTradingCalendar();
    // A fixed day keeps a run from depending on the date it is made.
    zentar::FixToday({2026, 12, 14, 12, 0, 0, 0});
    auto* d = new zentar::Database;
    d->env.ask = [](std::string_view, int, bool) { return true; };  // a new database
    zentar::ResetConfig(zentar::ConfigSettings);
    if (!zentar::LoadDatabase(*d, false)) std::abort();
    for (const char* name : {"ALPHA AG", "BETA", "BUND 97"})
      zentar::InsertSecurity(
          *d, name, name[0] == 'B' && name[1] == 'U' ? zentar::kTypeBond : zentar::kTypeShare);
    // Set only after loading and inserting, since creating the database needs a yes; from here on
    // a question aborts.
    d->env.ask = [](std::string_view, int, bool) -> bool { std::abort(); };
    return d;
  }();
  return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zentar::Database& db = Db();
  // Six bytes hold the settings and the rest is the file text; a shorter input would make size - 6
  // wrap around.
  if (size < 6) return 0;
  using namespace zentar;
  Config& c = ConfigSettings;
  ResetConfig(c);
  CheckInputDirectory(c, [](std::string_view) {});
  c.number[kDatum] = data[0] % 4;
  c.number[kKurs] = data[1] % 4;
  c.number[kDatanz] = data[2] % 4;
  c.number[kSpalte] = data[3] % 45;
  // Byte 4 is split by bits: 0x2B gives kSpaces 1, kFrac 1, kXline 1, kKrsmrk ':' and kAktdat 0.
  c.number[kSpaces] = data[4] & 1;
  c.number[kFrac] = (data[4] >> 1) & 3;
  c.number[kXline] = (data[4] >> 3) & 3;
  c.number[kKrsmrk] = (data[4] & 0x20) ? ':' : 0;
  c.number[kAktdat] = (data[4] & 0x40) ? 1 : 0;
  c.number[kBezsp1] = data[5] % 12;
  // Byte 5 serves three settings: 140 gives kBezsp1 8, kBezsp2 20 and the long kKrssq2.
  c.number[kBezsp2] = data[5] % 7 ? 0 : 20;
  c.text[kKrssq2] = (data[5] & 0x80) ? "SDCOHLV" : "SC";
  std::FILE* f = std::fopen("F.KRS", "wb");
  if (!f) std::abort();
  std::fwrite(data + 6, 1, size - 6, f);
  std::fclose(f);
  WarningSwitches switches;
  PriceCapture capture;
  capture.db = &db;
  capture.switches = &switches;
  capture.settings = PriceTextSettingsFromConfig(c);
  capture.teletext = data[0] & 0x80;
  capture.hooks.report = [](std::string_view, int category) {
    if (category < 1 || category > 5) std::abort();
  };
  ReadPriceText(capture, "F.KRS");
  if (!CheckDatabaseInvariants(db).empty()) std::abort();
  return 0;
}
