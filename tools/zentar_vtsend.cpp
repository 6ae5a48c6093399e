// zentar-vtsend: turns page text files (40 columns × 24 rows of UTF-8, as a person reads the
// pages) into a teletext broadcast for the simulated decoder card: a T42 stream, or a DVB
// transport stream with PAT and PMT.
// Exit code: 0 written, 1 a file cannot be read or written, 2 wrong command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim/broadcast.h"
#include "sim/carousel.h"
#include "sim/dvb_ts.h"

namespace {

using namespace zentar::sim;

constexpr const char* kUsage =
    "Aufruf: zentar-vtsend [Optionen] SEITE.txt ... -o AUSGABE\n"
    "Macht aus Seitentexten (40 x 24 Zeichen, UTF-8) eine Videotext-Sendung.\n"
    "Seitennummer und Unterseite stehen im Dateinamen (ard_715-03_2026-01-20.txt: Seite 715,\n"
    "Unterseite 3; 715.txt: Seite 715 ohne Unterseite) oder in --seite vor der Datei.\n"
    "Die erste Zeile ist die Kopfzeile: ihre ersten 8 Zeichen werden nicht als Text gesendet\n"
    "(dort zeigt der Empfänger die Seitennummer).\n"
    "  -o DATEI         Ausgabedatei (T42-Pakete; mit --ts oder Endung .ts ein Transportstrom)\n"
    "  --ts             DVB-Transportstrom schreiben (PAT, PMT, Videotext auf PID 0x101)\n"
    "  --t42            T42-Pakete schreiben, auch bei Endung .ts\n"
    "  --seite NNN[/U]  Seite (und Unterseite) der folgenden Datei, z.B. 715/3 oder 8A0\n"
    "  --seriell        serielle Magazinfolge (C11), sonst parallel\n"
    "  --umlauf SEK     Mindestdauer eines Umlaufs in Sekunden (Voreinstellung 10, 0 = ohne\n"
    "                   Füllpakete)\n"
    "  --wiederholen N  den ganzen Karussell-Durchlauf N-mal schreiben (Voreinstellung 1)\n";

// Returns the exit code 2, so that main can leave with "return Usage(...)". An empty problem
// prints the help text alone.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "zentar-vtsend: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// Takes digits only, no sign or blanks. At most six of them are allowed, so atoi cannot overflow.
// When the number is out of range, value has already been overwritten, so a caller must not use it
// after false.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// "715", "715/3" into page and subcode; false when it is neither.
bool ParsePageAndSub(const std::string& text, int& page, int& subcode) {
  // Without a slash this is npos, and substr(0, npos) then hands over the whole text as the page.
  // The subpage stays 0 in that case, so "715" and "715/0" give the same result.
  const size_t slash = text.find('/');
  page = ParsePageNumber(text.substr(0, slash));
  int sub = 0;
  if (page < 0 ||
      (slash != std::string::npos && !ParseNumber(text.substr(slash + 1), 0, 3979, sub)))
    return false;
  subcode = SubcodeFromSubpage(sub);
  return true;
}

// Page and subpage from a name like "ard_715-03_2026-01-20.txt" or "715.txt".
bool PageFromFileName(const std::string& path, int& page, int& subcode) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole path
  // as the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  // The page must stand alone between separators, and the first match from the left wins. In
  // "2026-01-20_715.txt" the "202" fails because a 6 follows, "01" and "20" are too short, and 715
  // is found. A number joined by "-" becomes the subpage.
  static const std::regex kPattern("(?:^|[_.-])([1-8][0-9A-Fa-f]{2})(?:-([0-9]{1,4}))?(?=[_.]|$)");
  std::smatch m;
  if (!std::regex_search(name, m, kPattern)) return false;
  std::string text = m[1].str();
  // Puts the parts into the form that --seite takes, "715/03" for "715-03", so that both ways
  // share the same checks.
  if (m[2].matched) text.append("/").append(m[2].str());
  return ParsePageAndSub(text, page, subcode);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string output, next_page;
  bool serial = false, force_ts = false, force_t42 = false;
  int cycle_seconds = 10, repeat = 1;
  std::vector<CarouselPage> pages;
  std::vector<std::pair<std::string, std::string>> files;  // file, page given before it
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value but stands last matches none of its branches and ends up as an
    // unknown option below.
    const bool has_value = i + 1 < args.size();
    if (a == "-h" || a == "--help" || a == "--hilfe") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-o" && has_value) {
      output = args[++i];
    } else if (a == "--ts") {
      force_ts = true;
    } else if (a == "--t42") {
      force_t42 = true;
    } else if (a == "--seriell" || a == "--serial") {
      serial = true;
    } else if (a == "--seite" && has_value) {
      next_page = args[++i];
    } else if (a == "--umlauf" && has_value) {
      if (!ParseNumber(args[++i], 0, 3600, cycle_seconds))
        return Usage("ungueltige Umlaufdauer: " + args[i]);
    } else if (a == "--wiederholen" && has_value) {
      if (!ParseNumber(args[++i], 1, 1000, repeat)) return Usage("ungueltige Anzahl: " + args[i]);
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unbekannte Option: " + a);
    } else {
      // A page given with --seite holds for one file only. Clearing it makes the next file go by
      // its own name again.
      files.emplace_back(a, next_page);
      next_page.clear();
    }
  }
  if (files.empty()) return Usage("keine Seitendatei angegeben");
  if (output.empty()) return Usage("keine Ausgabedatei angegeben (-o)");
  if (force_ts && force_t42) return Usage("--ts und --t42 schliessen sich aus");

  // All pages are read before the output is opened, so a bad page number or an unreadable file
  // leaves an existing output file untouched.
  for (const auto& [file, given] : files) {
    CarouselPage p;
    const bool named = given.empty() ? PageFromFileName(file, p.page, p.subcode)
                                     : ParsePageAndSub(given, p.page, p.subcode);
    if (!named) {
      return Usage(given.empty() ? "keine Seitennummer im Dateinamen (--seite NNN angeben): " + file
                                 : "ungueltige Seite: " + given);
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zentar-vtsend: Datei nicht lesbar: %s\n", file.c_str());
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    p.rows = PageFromText(text.str());
    pages.push_back(std::move(p));
  }

  CarouselOptions options;
  options.serial = serial;
  // The minimum cycle is passed on in packets, not seconds.
  options.cycle_packets = cycle_seconds * kPacketsPerSecond;
  const std::vector<T42Packet> carousel = BuildCarousel(pages, options);
  std::vector<T42Packet> stream;
  for (int r = 0; r < repeat; ++r) stream.insert(stream.end(), carousel.begin(), carousel.end());

  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "zentar-vtsend: Ausgabedatei nicht anlegbar: %s\n", output.c_str());
    return 1;
  }
  // An explicit option beats the ending: --ts always gives a transport stream, --t42 never does.
  // Otherwise the name decides, and it needs something before the ending: "a.ts" counts, ".ts"
  // alone does not.
  const bool ts =
      force_ts || (!force_t42 && output.size() > 3 && output.substr(output.size() - 3) == ".ts");
  bool ok = true;
  if (ts) {
    // The first page on the command line is the one handed over for the transport stream; the
    // check for an empty file list above guarantees that there is one. The callback reports a
    // short write as false.
    ok = WriteTeletextTs(stream, pages.front().page, [&](const uint8_t* d, size_t n) {
      return std::fwrite(d, 1, n, out) == n;
    });
  } else {
    // Once a write has failed, ok stays false and the remaining packets are no longer written.
    for (const T42Packet& p : stream)
      ok = ok && std::fwrite(p.data(), 1, p.size(), out) == p.size();
  }
  // fclose stands first so that it runs even after a failed write. Its result counts too, because
  // buffered data may reach the disk only here.
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "zentar-vtsend: Fehler beim Schreiben von %s\n", output.c_str());
    return 1;
  }
  // The time covers all repeats, as the stream already holds every copy of the carousel.
  std::printf("%zu Seiten, %zu Pakete (%.1f s) nach %s\n", pages.size(), stream.size(),
              static_cast<double>(stream.size()) / kPacketsPerSecond, output.c_str());
  return 0;
}
