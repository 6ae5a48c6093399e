/*
 * Builds lists of securities by type, sector, group or age of their prices, converts a security to
 * another type, and runs the chooser in which the user picks one or ticks several. The lists hold
 * 1-based table indexes, which stay valid only until a security is added, removed or moved.
 * ChooseSecurity rebuilds the names before each display, first sets current from the cursor and
 * then acts on the key, so deleting, exporting and converting work on the entry under the cursor.
 * Ticks live in flags, parallel to the index list, and go back to the caller at the end.
 */
#include "records/selection.h"

#include <algorithm>
#include <string>

#include "calendar/texts.h"
#include "db/identifiers.h"
#include "db/updates.h"
#include "platform/cp437.h"
#include "records/catalogue_dialogs.h"
#include "records/master_data.h"
#include "ui/dialogs.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

// The control codes (^A = 1, ^E = 5, ^N = 14, ^O = 15, ^W = 23) must match TypeOfKey and the exit
// characters in ChooseSecurity. F5 and F9 have an effect only if the caller asked for them in
// extra.
std::vector<KeyLegend> ChooserLegend() {
  return {{"F2 neuer Wert", {0, key::kF2, false}},
          {"F5 Chart", {0, key::kF5, false}},
          {std::string("F8 löschen"_cp), {0, key::kF8, false}},
          {"F9 Chart direkt", {0, key::kF9, false}},
          {"^E Export in Datei", {5, 0, false}},
          {"^A Umw. in Aktie", {1, 0, false}},
          {"^N Umw. in Anleihe", {14, 0, false}},
          {"^O Umw. in Option", {15, 0, false}},
          {std::string("^W Umw. in Währung"_cp), {23, 0, false}}};
}

SecurityType TypeOfKey(uint8_t ch) {
  switch (ch) {
    case 1:
      return kTypeShare;
    case 14:
      return kTypeBond;
    case 15:
      return kTypeOption;
    case 23:
      return kTypeCurrency;
    default:
      // No type; the chooser tests this value as false.
      return static_cast<SecurityType>(0);
  }
}

}  // namespace

std::vector<int> EntryList(Database& db, SelectionEntry entry) {
  std::vector<int> list;
  switch (entry.kind) {
    case SelectionEntry::kType:
      for (int i = 1; i <= db.Count(); ++i)
        if (db.Record(i).type == entry.number) list.push_back(i);
      break;
    case SelectionEntry::kSector:
      for (int i = 1; i <= db.Count(); ++i)
        if (db.Record(i).sector == entry.number) list.push_back(i);
      break;
    case SelectionEntry::kGroup:
      // The members may not have been read yet, so this comes before the range check on groups.
      ReadGroups(db);
      if (entry.number >= 1 && entry.number <= static_cast<int>(db.catalogue.groups.size()))
        for (auto [number, colour] :
             db.catalogue.groups[static_cast<std::size_t>(entry.number - 1)].members)
          if (int i = TableIndexOfNumber(db, number)) list.push_back(i);
      // Members are kept by security number, in their own order; DefineMembers does a binary
      // search on this result.
      std::sort(list.begin(), list.end());
      break;
  }
  return list;
}

std::vector<int> OutdatedSecurities(Database& db, int days) {
  std::vector<int> list;
  for (int i = 1; i <= db.Count(); ++i) {
    SecurityRecord& r = db.Record(i);
    bool out = false;
    // A date of 0 means none is set. A warrant that expires today is not yet outdated.
    if (r.type == kTypeOption && r.option.expiry && r.option.expiry < TodayPacked) out = true;
    if (r.type == kTypeBond && r.bond.maturity && r.bond.maturity < TodayPacked) out = true;
    if (!out) {
      // Series that were already loaded stay loaded, as someone may be working on them; those
      // loaded here are released at once.
      bool loaded = r.series_loaded;
      LoadPrices(db, i);
      // With Today = 1000 and days = 30, a last close on day 970 is still current and one on day
      // 969 is outdated.
      out = r.closes.empty() || DayNumberFromPackedDate(r.closes.back().date) < Today - days;
      if (!loaded) UnloadPrices(db, i);
    }
    if (out) list.push_back(i);
  }
  return list;
}

bool ConvertType(Database& db, int i, SecurityType type) {
  if (RefuseReadOnly(db)) return false;
  SecurityRecord& r = db.Record(i);
  if (r.type == type) return true;
  bool from_bond = r.type == kTypeBond;
  // Bond factors are a hundred times those of other types, so 10000 becomes 100. This has to
  // happen while the old type is still known.
  if (from_bond) r.price_factor = static_cast<uint16_t>(r.price_factor / 100);
  switch (type) {
    case kTypeShare:
    case kTypeCurrency:
      // Shares and currencies use the same data block, so it survives a change between these two.
      if (r.type != kTypeShare && r.type != kTypeCurrency) r.share = ShareData{};
      break;
    case kTypeBond:
      r.bond = BondData{};
      r.adjustments.clear();
      // a factor of 1000 or more cannot grow by 100 in 16 bits: the prices keep it
      if (r.price_factor && r.price_factor <= 100)
        r.price_factor = static_cast<uint16_t>(r.price_factor * 100);
      break;
    case kTypeOption:
      r.option = OptionData{};
      break;
  }
  r.type = type;
  r.modified = true;
  return WriteSecurity(db, i, false, true);
}

KeyPress ChooseSecurity(Database& db, Ui& ui, int& current, const ChooserArgs& args) {
  std::vector<int> all;
  if (args.list) {
    all = *args.list;
  } else {
    for (int i = 1; i <= db.Count(); ++i)
      if (!args.only_type || db.Record(i).type == args.only_type) all.push_back(i);
  }
  // Nothing to choose from: the user goes straight to creating a security, and the outcome is
  // reported as Enter or Esc as if it had been chosen.
  if (all.empty() && !args.multiple && !db.files.read_only) {
    int added = AddSecurity(db, ui, "", 1, args.only_type);
    if (added) current = added;
    return added ? KeyPress{key::kEnter, 0, false} : KeyPress{key::kEsc, 0, false};
  }
  PushHelpTopic(ui, kHelpChooser);
  // The chooser's own keys are added to a copy, so that args.extra still tells which keys belong
  // to the caller.
  ExitKeys exits = args.extra;
  exits.exts += std::string{static_cast<char>(key::kF1), static_cast<char>(key::kF2),
                            static_cast<char>(key::kF8)};
  exits.chars += std::string{1, 5, 14, 15, 23};
  std::vector<bool> flags(all.size(), false);
  if (args.multiple && args.checked)
    for (std::size_t k = 0; k < all.size(); ++k)
      flags[k] =
          std::find(args.checked->begin(), args.checked->end(), all[k]) != args.checked->end();
  KeyPress k;
  for (;;) {
    std::vector<std::string> names;
    for (int i : all) names.push_back(db.Record(i).name);
    int entry = 1;
    // If current is not in the list, the cursor starts on the first entry.
    for (std::size_t n = 0; n < all.size(); ++n)
      if (all[n] == current) entry = static_cast<int>(n) + 1;
    ListMenuArgs m;
    m.title = args.title;
    m.exit_keys = exits;
    m.top = args.top;
    SelectMenu(ui, kMenuChooser);
    if (args.multiple) {
      int chosen = entry;
      k = CheckList(ui, names, 1, flags, chosen, m);
      entry = chosen;
    } else {
      k = names.empty() ? KeyPress{0, key::kF2, false} : ListMenu(ui, names, entry, m);
    }
    FreeMenu(ui, -kMenuChooser);
    if (k.ch == 0 && k.ext == key::kF1) k = KeyLegendMenu(ui, 0, 0, ChooserLegend(), 0);
    if (entry >= 1 && entry <= static_cast<int>(all.size()))
      current = all[static_cast<std::size_t>(entry - 1)];
    if (k.ch == key::kEsc || (k.ch == 0 && k.ext == 0)) {
      if (k.ch == key::kEsc) break;
      continue;
    }
    if (k.ch == key::kEnter) break;
    // The caller's keys come before the chooser's own, so a caller can claim F2 for itself, as
    // Learn does.
    if (args.extra.Has(k)) break;
    if (k.ch == 0 && k.ext == key::kF2) {
      if (RefuseReadOnly(db)) continue;
      if (int added = AddSecurity(db, ui, "", 1, args.only_type)) {
        current = added;
        k = {key::kEnter, 0, false};
        break;
      }
      continue;
    }
    if (k.ch == 0 && k.ext == key::kF8) {
      if (!all.empty() && ConfirmRemoveSecurity(db, current)) {
        all.erase(std::remove(all.begin(), all.end(), current), all.end());
        // Removal closes the gap in the table, so higher indexes drop by one: from {1, 2, 3}
        // without 2 comes {1, 2}, and the cursor is on the former 3. Ticks are lost, since flags
        // no longer matches the list.
        for (int& i : all)
          if (i > current) --i;
        flags.assign(all.size(), false);
        current = all.empty() ? 0 : std::min(current, all.back());
      }
      continue;
    }
    if (k.ch == 5) {  // ^E: the security at the cursor with its master data and prices
      if (!all.empty()) ExportSecurity(db, ui, current);
      continue;
    }
    if (SecurityType t = TypeOfKey(k.ch); t && !all.empty()) {
      if (RefuseReadOnly(db)) continue;
      if (AskYesNo(ui, "Informationsverlust möglich. Trotzdem umwandeln?"_cp, kHelpConfirm,
                   false) &&
          ConvertType(db, current, t)) {
        MessageBox(ui, std::string("Typ in ") + std::string(SecurityTypeName(t)) + " geändert",
                   false);
        if (ui.clock) ui.clock->SleepMs(750);
        PresentScreen(ui);
        CloseMessageBox(ui);
      }
      continue;
    }
  }
  // Done after Esc as well, so the caller has to look at the returned key before using the ticks.
  if (args.multiple && args.checked) {
    args.checked->clear();
    for (std::size_t n = 0; n < all.size(); ++n)
      if (flags[n]) args.checked->push_back(all[n]);
  }
  PopHelpTopic(ui);
  return k;
}

}  // namespace zentar
