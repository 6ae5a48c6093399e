// The settings of the valuation (valuation.h) as the configuration holds them. The depot
// screens and the depot file output build them where they start; the valuation itself reads
// no configuration.
#pragma once

#include "portfolio/valuation.h"

namespace zentar {

struct Config;

// SALDO, ZINSEN, ZZINS, ZINS, SOLL, STEUER, ST93, ANLGEB, DEP-IO and BILANZ of cfg, with
// today and the last trading day of the calendar.
ValuationSettings ValuationSettingsFromConfig(const Config& cfg);

}  // namespace zentar
