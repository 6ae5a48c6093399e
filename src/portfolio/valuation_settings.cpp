// The valuation settings from the configuration (valuation_settings.h).
#include "portfolio/valuation_settings.h"

#include "calendar/calendar.h"
#include "config/config.h"

namespace zentar {

ValuationSettings ValuationSettingsFromConfig(const Config& cfg) {
  ValuationSettings s;
  s.saldo = cfg.Byte(kSaldo) != 0;
  s.zinsen = cfg.Byte(kZinsen) != 0;
  s.zzins = cfg.Byte(kZzins) != 0;
  s.zins = cfg.number[kZins];
  s.soll = cfg.number[kSoll];
  s.steuer = cfg.number[kSteuer];
  s.st93 = cfg.number[kSt93];
  s.anlgeb = cfg.number[kAnlgeb];
  s.order = cfg.Byte(kDepIo);
  s.bilanz = cfg.date[kBilanz];
  s.today = TodayPacked;
  s.last_trading_day = LastTradingDayPacked;
  return s;
}

}  // namespace zentar
