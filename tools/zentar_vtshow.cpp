// zentar-vtshow: prints the teletext pages a broadcast file holds (T42 stream or DVB transport
// stream), each with its page number and subcode and its 24 rows as UTF-8 in the German
// character set, for checking what a recording holds. With --steuerdatei it writes a draft
// control file for one page (all its subpages, or the one named) instead.
// Exit code: 0 pages shown or the draft written, 1 the file cannot be read, holds no teletext
// page or not the page asked for, or the draft cannot be written, 2 wrong command line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/safe_file.h"
#include "sim/broadcast_file.h"
#include "sim/carousel.h"
#include "teletext/control_draft.h"

namespace {

constexpr const char* kUsage =
    "Aufruf: zentar-vtshow [--seite NNN] DATEI\n"
    "        zentar-vtshow --steuerdatei SEITE[/UNTERSEITE] [-o STEUERDATEI] DATEI\n"
    "Zeigt die Videotext-Seiten einer Aufzeichnung (T42-Datei oder DVB-Transportstrom):\n"
    "Seitennummer, Unterseite und die 24 Zeilen.\n"
    "  --seite NNN        nur diese Seite zeigen\n"
    "  --steuerdatei S    statt dessen einen Entwurf der Steuerdatei für Seite S schreiben\n"
    "                     (715: alle ihre Unterseiten, 715/0002: nur diese), in Codepage 437\n"
    "  -o STEUERDATEI     den Entwurf in diese Datei schreiben (sonst auf die Standardausgabe)\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "zentar-vtshow: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// "715" or "715/0002" (or "715/2"): the page and the subpage, -1 for all subpages.
bool ParseDraftPage(const std::string& text, int& page, int& subpage) {
  std::size_t slash = text.find('/');
  std::string p = text.substr(0, slash),
              s = slash == std::string::npos ? "" : text.substr(slash + 1);
  auto digits = [](const std::string& t, std::size_t most) {
    return !t.empty() && t.size() <= most && t.find_first_not_of("0123456789") == std::string::npos;
  };
  if (p.size() != 3 || !digits(p, 3) || (slash != std::string::npos && !digits(s, 4))) return false;
  page = std::stoi(p);
  subpage = slash == std::string::npos ? -1 : std::stoi(s);
  return page >= 100 && page <= 899;
}

std::string SubpageText(int subcode) {
  char t[16];
  std::snprintf(t, sizeof t, "%04X", static_cast<unsigned>(subcode));
  return t;
}

// The draft for page/subpage of the received pages, to stdout or through the safe replace
// into output.
int WriteDraft(const std::vector<zentar::sim::CarouselPage>& pages, const std::string& path,
               int page, int subpage, const std::string& output) {
  using namespace zentar::sim;
  std::vector<zentar::DraftPage> drafts;
  std::string sent;
  for (const CarouselPage& p : pages) {
    if (p.page != ParsePageNumber(std::to_string(page))) continue;
    const int sub = SubpageFromSubcode(p.subcode);
    sent += " " + std::to_string(page) + "/" + SubpageText(p.subcode);
    if (sub < 0 || (subpage >= 0 && sub != subpage)) continue;
    zentar::DraftPage d;
    d.page = page;
    d.subpage = sub;
    for (std::size_t r = 0; r < d.rows.size() && r < p.rows.size(); ++r) {
      std::string row = zentar::Utf8ToCp437(TextFromRow(p.rows[r]));
      row.resize(40, ' ');
      if (r == 0) std::fill(row.begin(), row.begin() + 8, ' ');  // no text: the address
      d.rows[r] = row;
    }
    drafts.push_back(d);
  }
  if (drafts.empty()) {
    std::string wanted = std::to_string(page);
    if (subpage >= 0) wanted += "/" + SubpageText(zentar::sim::SubcodeFromSubpage(subpage));
    std::fprintf(stderr, "zentar-vtshow: Seite %s nicht in %s%s%s\n", wanted.c_str(), path.c_str(),
                 sent.empty() ? "" : " (gesendet:", sent.empty() ? "" : (sent + ")").c_str());
    return 1;
  }
  const std::string text =
      zentar::DraftControlFile(drafts, std::filesystem::path(path).filename().string());
  if (output.empty()) {
    // a control file is code page 437; a terminal is shown its characters, a pipe or a file
    // gets the file's bytes
    const std::string shown =
        isatty(STDOUT_FILENO) ? zentar::Cp437ToUtf8(zentar::VisibleControls(text)) : text;
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (int error = zentar::ReplaceFile(output, text)) {
    std::fprintf(stderr, "zentar-vtshow: %s konnte nicht geschrieben werden (%s)\n", output.c_str(),
                 std::strerror(error));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zentar::sim;
  std::string path, output;
  int only = -1, draft_page = -1, draft_subpage = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help" || a == "--hilfe") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--seite" && i + 1 < argc) {
      only = ParsePageNumber(argv[++i]);
      if (only < 0) return Usage(std::string("ungültige Seite: ") + argv[i]);
    } else if (a == "--steuerdatei" && i + 1 < argc) {
      if (!ParseDraftPage(argv[++i], draft_page, draft_subpage))
        return Usage(std::string("ungültige Seite für --steuerdatei: ") + argv[i] +
                     " (SEITE oder SEITE/UNTERSEITE, z. B. 715/0002)");
    } else if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--steuerdatei" || a == "-o" || a == "--seite") {
      return Usage(a + ": der Wert fehlt");
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unbekannte Option: " + a);
    } else if (path.empty()) {
      path = a;
    } else {
      return Usage("nur eine Datei angeben");
    }
  }
  if (path.empty()) return Usage("keine Datei angegeben");
  if (!output.empty() && draft_page < 0) return Usage("-o nur mit --steuerdatei");
  if (draft_page >= 0 && only >= 0) return Usage("--seite und --steuerdatei nicht zusammen");
  std::vector<T42Packet> packets;
  std::string error;
  if (!ReadBroadcastPackets(path, packets, &error)) {
    std::fprintf(stderr, "zentar-vtshow: %s\n", error.c_str());
    return 1;
  }
  if (draft_page >= 0)
    return WriteDraft(ReceivePages(packets), path, draft_page, draft_subpage, output);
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
