// The settings of a capture run taken from the configuration, once where the run starts: those
// of the acquisition and those of the price text reader. Nothing else in the acquisition, the
// reading or the storing of prices reads the configuration.
#include <algorithm>

#include "config/config.h"
#include "teletext/acquisition.h"
#include "teletext/price_capture.h"

namespace zentar {

AcquisitionSettings AcquisitionSettingsFromConfig(const Config& c) {
  AcquisitionSettings s;
  s.vtmin = c.Byte(kVtmin);
  s.vtmax = std::min<int>(c.Byte(kVtmax), 3);
  s.vttry = c.Byte(kVttry);
  s.vtrep = c.Byte(kVtrep);
  s.vtall = c.Byte(kVtall) != 0;
  s.vttemp = c.Byte(kVttemp) != 0;
  s.loglev = c.Byte(kLoglev);
  return s;
}

PriceTextSettings PriceTextSettingsFromConfig(const Config& c) {
  PriceTextSettings s;
  PriceLayout& l = s.layout;
  l.datum = c.Byte(kDatum);
  l.kurs = c.Byte(kKurs);
  l.datanz = c.Byte(kDatanz);
  l.aktdat = c.Byte(kAktdat);
  l.datzl = c.Byte(kDatzl);
  l.bezsp1 = c.Byte(kBezsp1);
  l.bezsp2 = c.Byte(kBezsp2);
  l.spalte = c.Byte(kSpalte);
  l.sp_alt = c.Byte(kSpAlt);
  l.krsmrk = c.Byte(kKrsmrk);
  l.xline = c.Byte(kXline);
  l.spaces = c.Byte(kSpaces);
  l.vortag = c.Byte(kVortag) != 0;
  l.frac = c.Byte(kFrac) != 0;
  l.fildat = c.Byte(kFildat) != 0;
  s.format = PriceFileFormatFromConfig(c);
  s.input_path = c.input_path;
  s.warna = c.Byte(kWarna);
  s.warnb = c.Byte(kWarnb);
  s.warnc = c.Byte(kWarnc);
  s.warnd = c.Byte(kWarnd);
  s.warne = c.Byte(kWarne);
  s.warnf = c.Byte(kWarnf);
  s.lernen = c.Byte(kLernen);
  s.lrntyp = c.Byte(kLrntyp);
  s.smart = c.Byte(kSmart) != 0;
  s.hilow = c.date[kHilow];
  s.program_files = {c.text[kDaten], c.text[kIndex], c.text[kLog]};
  return s;
}

}  // namespace zentar
