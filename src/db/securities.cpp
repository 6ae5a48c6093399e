/*
 * Holds the identifier table and the small calculations on security records. Identifier texts lie
 * one after another in a byte pool, while a separate index of pool positions is kept sorted by
 * text for binary search. The price functions choose a factor and turn prices into whole numbers
 * with it; the last function searches the extended series by date.
 */
#include "db/securities.h"

#include <algorithm>
#include <cmath>

#include "platform/cp437.h"

namespace zentar {

std::string_view SecurityTypeName(int type) {
  static constexpr std::string_view kNames[5] = {"Eingabe", "Aktie", "Option", "Anleihe",
                                                 "Währung"_cp};
  return type >= 0 && type <= 4 ? kNames[type] : std::string_view();
}

uint32_t IdentifierTable::Add(uint16_t owner, std::string_view text) {
  // The 3 extra bytes are the owner word and the length byte, which also limits a text to 255
  // characters.
  if (text.empty() || text.size() > 255 || pool.size() + 3 + text.size() > kMaxPool) return 0;
  pool.push_back(static_cast<uint8_t>(owner));
  pool.push_back(static_cast<uint8_t>(owner >> 8));
  // In an empty pool the owner fills bytes 0 and 1 and the length byte 2, so the first position is
  // 3 and 0 stays free for "none".
  auto pos = static_cast<uint32_t>(pool.size() + 1);
  pool.push_back(static_cast<uint8_t>(text.size()));
  pool.insert(pool.end(), text.begin(), text.end());
  auto at = std::lower_bound(index.begin(), index.end(), text,
                             [&](uint32_t p, std::string_view t) { return Text(p) < t; });
  index.insert(at, pos);
  return pos;
}

uint32_t IdentifierTable::Find(std::string_view text) const {
  auto at = std::lower_bound(index.begin(), index.end(), text,
                             [&](uint32_t p, std::string_view t) { return Text(p) < t; });
  return at != index.end() && Text(*at) == text ? *at : 0;
}

// The view points into the pool and becomes invalid when Add makes the pool move.
std::string_view IdentifierTable::Text(uint32_t pos) const {
  if (pos == 0 || pos > pool.size()) return {};
  std::size_t len = pool[pos - 1];
  return {reinterpret_cast<const char*>(pool.data() + pos), std::min(len, pool.size() - pos)};
}

uint16_t IdentifierTable::Owner(uint32_t pos) const {
  if (pos < 3 || pos > pool.size()) return 0;
  return static_cast<uint16_t>(pool[pos - 3] | pool[pos - 2] << 8);
}

// The index is sorted by text alone, so a new owner leaves it valid.
void IdentifierTable::SetOwner(uint32_t pos, uint16_t owner) {
  if (pos < 3 || pos > pool.size()) return;
  pool[pos - 3] = static_cast<uint8_t>(owner);
  pool[pos - 2] = static_cast<uint8_t>(owner >> 8);
}

uint16_t ChoosePriceFactor(SecurityType type, double x) {
  bool share = type == kTypeShare;
  if (x > 2500 || (share && x > 1000)) return 1;
  if (x > 250 || (share && x > 150)) return 10;
  if (x > 20 || (share && x > 5)) return 100;
  if (type == kTypeBond && x < 2) return 10000;
  return 1000;
}

long ScaledValue(const SecurityRecord& r, double x) {
  double v = x * r.price_factor;
  // Here a bond's price is in percent: 105 * 10000 / 100 = 10500.
  if (r.type == kTypeBond) v /= 100.0;
  return std::lround(v);
}

// Needs ascending dates. Searching 25 in 10, 20, 30 ends with low = 3, so pos is 2; an empty
// series gives 0.
bool FindExtendedEntry(const SecurityRecord& r, PackedDate date, std::size_t& pos) {
  long low = 1, high = static_cast<long>(r.extended.size());
  while (low <= high) {
    long mid = (low + high) / 2;
    PackedDate d = r.extended[static_cast<std::size_t>(mid - 1)].date;
    if (d == date) {
      pos = static_cast<std::size_t>(mid - 1);
      return true;
    }
    if (d < date)
      low = mid + 1;
    else
      high = mid - 1;
  }
  pos = static_cast<std::size_t>(low - 1);
  return false;
}

}  // namespace zentar
