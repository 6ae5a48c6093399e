/*
 * Reads and writes the six amount bytes of an adjustment, whose flag selects between two layouts:
 * one six-byte real, or a four-byte float followed by a 16-bit rate in ten-thousandths. Readers
 * and setters both go by that flag, so bytes and flag must change together. The sums convert each
 * entry to the security's currency and rely on entries sorted by ascending date.
 */
#include "db/adjustments.h"

#include <cmath>
#include <cstring>

#include "db/layout.h"

namespace zentar {

namespace {

bool ForeignForm(const AdjustmentEntry& a) {
  return (a.flags & kAdjustForeignForm) != 0;
}

float ForeignAmount(const AdjustmentEntry& a) {
  return GetF32(a.amount.data());
}

uint16_t StoredRate(const AdjustmentEntry& a) {
  return GetU16(a.amount.data() + 4);
}

// The currency an adjustment of the security is counted in: option warrants count as DM.
uint16_t AdjustmentCurrency(const SecurityRecord& r) {
  switch (r.type) {
    case kTypeBond:
      return r.bond.currency;
    case kTypeOption:
      return 0;  // option warrants count as DM
    default:
      return r.share.currency;
  }
}

}  // namespace

double AdjustmentValue(const AdjustmentEntry& a) {
  return ForeignForm(a) ? ForeignAmount(a) : Real48ToDouble(a.amount.data());
}

double AdjustmentRate(const AdjustmentEntry& a) {
  return ForeignForm(a) ? StoredRate(a) / 10000.0 : 0.0;
}

double AdjustmentAmount(const AdjustmentEntry& a, const SecurityRecord& r) {
  if (!ForeignForm(a)) return Real48ToDouble(a.amount.data());
  double amount = ForeignAmount(a);
  // Currency 0 is DM: 100 with stored rate 19550 gives 195.5.
  return AdjustmentCurrency(r) == 0 ? amount * StoredRate(a) / 10000.0 : amount;
}

double AdjustmentSum(const SecurityRecord& r, PackedDate date) {
  double sum = 0;
  for (const AdjustmentEntry& a : r.adjustments) {
    // Stops at the first later entry, so an earlier date stored behind it would be missed.
    if (a.date > date) break;
    sum += AdjustmentAmount(a, r);
  }
  return sum;
}

double SubtractAdjustments(double value, std::size_t& cursor, PackedDate date,
                           const SecurityRecord& r) {
  while (cursor < r.adjustments.size() && r.adjustments[cursor].date <= date)
    value -= AdjustmentAmount(r.adjustments[cursor++], r);
  return value;
}

void SetAdjustmentAmount(AdjustmentEntry& a, double amount) {
  if (ForeignForm(a)) {
    float f = static_cast<float>(amount);
    std::memcpy(a.amount.data(), &f, 4);  // little-endian like the file
  } else {
    DoubleToReal48(amount, a.amount.data());
  }
}

void SetAdjustmentRate(AdjustmentEntry& a, double rate) {
  long stored = std::lround(rate * 10000);
  // The rate has 16 bits, so anything above 6.5535 is capped there.
  if (stored > 65535) stored = 65535;
  // Read before the flag changes, since the flag decides how these bytes are decoded.
  double value = AdjustmentValue(a);
  // Rates that round to zero, such as 0.00004, also end here.
  if (stored <= 0) {
    if (ForeignForm(a)) {  // back to the real form
      a.flags &= static_cast<uint8_t>(~kAdjustForeignForm);
      DoubleToReal48(value, a.amount.data());
    }
    return;
  }
  a.flags |= kAdjustForeignForm;
  float f = static_cast<float>(value);
  std::memcpy(a.amount.data(), &f, 4);
  a.amount[4] = static_cast<uint8_t>(stored);
  a.amount[5] = static_cast<uint8_t>(stored >> 8);
}

}  // namespace zentar
