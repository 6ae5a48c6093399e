// Changes of the database in memory and their way to the files: adding and removing
// securities, storing closes and extended values, writing changed records back, rewriting
// the whole data file.
#pragma once

#include <string_view>

#include "db/database.h"

namespace zentar {

// Adds a security with the short code at its alphabetical place and writes it: the record
// and then the index. Returns its table index, 0 when it cannot be added (reported).
int InsertSecurity(Database& db, std::string_view code, SecurityType type);
// Removes security i with its block; its identifiers stay without owner.
bool RemoveSecurity(Database& db, int i);

// Stores the close x (display units; a bond's in percent) of a date: the price factor is
// chosen first when the security has none (and the record written at once), the bond rule
// may rescale. Returns the position of the close (0-based), or -1 when refused.
int StoreClose(Database& db, int i, PackedDate date, double x);
// Stores open, high, low (display units) and volume of a date whose close is at close_pos.
void StoreExtendedValues(Database& db, int i, std::size_t close_pos, PackedDate date, double open,
                         double high, double low, double volume);
// After prices were stored: written with prices only when changed, series released.
void WriteBackPrices(Database& db, int i);
void WriteBackAll(Database& db);

// Writes every block anew, in table order and without gaps, into a fresh data file that then
// replaces the old one; the index is written anew. On any failure the old files stay.
bool RewriteDatabase(Database& db);
// Completes or discards a rewrite that a crash interrupted (called before loading).
void FinishPendingRewrite(const Database& db);

}  // namespace zentar
