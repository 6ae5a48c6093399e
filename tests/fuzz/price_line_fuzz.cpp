// Any price line must parse without crashing under any layout, and give only sane results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calendar/texts.h"
#include "prices/price_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The first bytes choose the layout; the rest is the field letters and the line.
  zentar::PriceFileFormat f;
  f.line_form = data[0] % 3;
  f.fractions = data[1] % 3;
  f.volume_factor = (data[2] & 0x80) ? 1000.0f : 1.0f;
  zentar::g_text_settings.date_order = 1 + data[2] % 3;
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  std::size_t cut = rest.find('\n');
  std::string_view fields = cut == std::string_view::npos ? "DOHLCVSZ" : rest.substr(0, cut);
  std::string_view line = cut == std::string_view::npos ? rest : rest.substr(cut + 1);

  zentar::ParsedPriceLine p = zentar::ParsePriceLine(line, fields, f);
  if (p.error != 0 && fields.find(p.error) == std::string_view::npos) std::abort();
  if (p.symbol.size() > 80) std::abort();
  for (float v : {p.open, p.high, p.low, p.close, p.volume})
    if (!std::isfinite(v) && p.error == 0) std::abort();

  double value = 0;
  if (zentar::ParseFraction(line, value) && !std::isfinite(value)) std::abort();
  return 0;
}
