// Changes of the database in memory and their way to the files: adding and removing
// securities, storing closes and extended values, writing changed records back, rewriting
// the whole data file.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "db/database.h"

namespace zentar {

// Adds a security with the short code at its alphabetical place and writes it: the record
// and then the index. The code is given like any identifier (another security's synonym is
// taken after a question); type 0 is a share. Returns its table index, 0 when it cannot be
// added (reported).
int InsertSecurity(Database& db, std::string_view code, SecurityType type);
// Adds a security under the short code; choose_type gives its type once the code is taken. A
// text other than the code becomes a further identifier, in mode 2 at once, otherwise when
// the user wants it (asked through the environment).
int AddSecurityWithCode(Database& db, std::string_view text, std::string_view code, int mode,
                        const std::function<SecurityType()>& choose_type);
// False (and said why) when no security can be added now.
bool CanAddSecurity(Database& db);
// Removes security i with its block; its identifiers stay without owner.
bool RemoveSecurity(Database& db, int i);
// Removes security i after the user agrees.
bool ConfirmRemoveSecurity(Database& db, int i);
// Table indexes stored anywhere move with an insertion (delta 1) or removal (delta -1) at k.
void ShiftTableIndexes(Database& db, int k, int delta);

// What storing a close did.
enum class StoreStatus {
  kStored,       // inserted or replaced
  kUnchanged,    // the same close was there already
  kConflict,     // another close of that date is stored and was kept (ClosePolicy::kKeep)
  kTooLarge,     // round(x * factor) does not fit 16 bits
  kNotPositive,  // zero, negative or not a number, or below one unit after the factor
  kTableFull,    // the series holds the most closes a security can have
  kUnreadable,   // the stored series could not be read; nothing may be written over it
};
struct StoreOutcome {
  StoreStatus status = StoreStatus::kNotPositive;
  int pos = -1;  // 0-based position of the date's close where one is stored
  bool Stored() const {
    return status == StoreStatus::kStored || status == StoreStatus::kUnchanged;
  }
};
enum class ClosePolicy { kReplace, kKeep };

// How a close x (display units; a bond's in percent) would be stored: the factor (chosen when
// the security has none, or raised for a bond below 2 %), the stored integer, and kStored when
// it fits, kTooLarge or kNotPositive when not.
struct CloseScale {
  StoreStatus status = StoreStatus::kNotPositive;
  uint16_t factor = 0;
  bool rescale = false;  // the stored series would move to factor 10000
  long scaled = 0;
};
CloseScale ScaleClose(const SecurityRecord& r, double x);

// Stores the close x (display units; a bond's in percent) of a date: the price factor is
// chosen first when the security has none (and the record written at once), the bond rule
// may rescale (the head is then written with the next write of the record). A close that
// would not fit changes nothing, not even the factor.
StoreOutcome StoreClose(Database& db, int i, PackedDate date, double x,
                        ClosePolicy policy = ClosePolicy::kReplace);
// Stores open, high, low (display units) and volume of a date whose close is at close_pos.
void StoreExtendedValues(Database& db, int i, std::size_t close_pos, PackedDate date, double open,
                         double high, double low, double volume);
// After prices were stored: written with prices only when changed, series released.
void WriteBackPrices(Database& db, int i);
void WriteBackAll(Database& db);

// The bytes the loaded price series take in memory.
std::size_t LoadedSeriesBytes(const Database& db);
// What a long reading run keeps of series in memory before it writes them back.
constexpr std::size_t kLoadedSeriesLimit = std::size_t{8} << 20;
// Keeps a long run's memory bounded: once the loaded series take more than limit bytes (0:
// always), the changed ones are written back in one grouped commit and every loaded series
// but the working security's is released. True when it wrote or released any.
bool BoundLoadedSeries(Database& db, std::size_t limit);

// Writes every block anew, in table order and without gaps, into a fresh data file that then
// replaces the old one; the index is written anew. On any failure the old files stay.
bool RewriteDatabase(Database& db);
// Completes or discards a rewrite that a crash interrupted (called before loading).
void FinishPendingRewrite(const Database& db);

}  // namespace zentar
