// zentar-vtshow: prints the teletext pages a broadcast file holds (T42 stream or DVB transport
// stream), each with its page number and subcode and its 24 rows as UTF-8 in the German
// character set, for checking what a recording holds.
// Exit code: 0 pages shown, 1 the file cannot be read or holds no teletext page, 2 wrong
// command line.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/broadcast_file.h"
#include "sim/carousel.h"

namespace {

constexpr const char* kUsage =
    "Aufruf: zentar-vtshow [--seite NNN] DATEI\n"
    "Zeigt die Videotext-Seiten einer Aufzeichnung (T42-Datei oder DVB-Transportstrom):\n"
    "Seitennummer, Unterseite und die 24 Zeilen.\n"
    "  --seite NNN   nur diese Seite zeigen\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "zentar-vtshow: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zentar::sim;
  std::string path;
  int only = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help" || a == "--hilfe") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--seite" && i + 1 < argc) {
      only = ParsePageNumber(argv[++i]);
      if (only < 0) return Usage(std::string("ungueltige Seite: ") + argv[i]);
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unbekannte Option: " + a);
    } else if (path.empty()) {
      path = a;
    } else {
      return Usage("nur eine Datei angeben");
    }
  }
  if (path.empty()) return Usage("keine Datei angegeben");
  std::vector<T42Packet> packets;
  std::string error;
  if (!ReadBroadcastPackets(path, packets, &error)) {
    std::fprintf(stderr, "zentar-vtshow: %s\n", error.c_str());
    return 1;
  }
  int shown = 0;
  for (CarouselPage& p : ReceivePages(packets)) {
    if (only >= 0 && p.page != only) continue;
    const int sub = SubpageFromSubcode(p.subcode);
    std::printf("Seite %s Unterseite %04X%s (Option %d)\n", PageNumberText(p.page).c_str(),
                p.subcode, sub > 0 ? (" = " + std::to_string(sub)).c_str() : "", p.national_option);
    // Columns 0..7 of the header are not sent as text: the page number stands there.
    const std::string number = PageNumberText(p.page);
    std::copy(number.begin(), number.end(), p.rows[0].begin() + 1);
    std::fill(p.rows[0].begin(), p.rows[0].begin() + 1, ' ');
    std::fill(p.rows[0].begin() + 4, p.rows[0].begin() + 8, ' ');
    for (const RowCodes& row : p.rows) std::printf("%s\n", TextFromRow(row).c_str());
    ++shown;
  }
  if (shown == 0) {
    std::fprintf(stderr, "zentar-vtshow: keine Videotext-Seite in %s\n", path.c_str());
    return 1;
  }
  return 0;
}
