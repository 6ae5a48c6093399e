/*
 * Collects the securities that WPINFO.TXT names in its "@" lines by looking up the text after the
 * "@" as an identifier, skipping the other lines and unknown names.
 */
#include "records/info_texts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "db/identifiers.h"
#include "platform/dos_files.h"
#include "ui/topics.h"

namespace zentar {

namespace {
constexpr std::size_t kMaxInfoLine = 80;
}  // namespace

bool SecuritiesWithInfo(Database& db, std::vector<int>& list) {
  list.clear();
  std::FILE* f = std::fopen(ResolveDosPath(kInfoFileName).c_str(), "rb");
  if (!f) {
    DbReport(db, "Datei WPINFO.TXT nicht gefunden", kHelpGeneral);
    return false;
  }
  std::string line;
  while (ReadTextLine(f, line, kMaxInfoLine)) {
    if (line.empty() || line[0] != '@') continue;
    IdentifierLookup l = FindIdentifier(db, std::string_view(line).substr(1));
    if (!l.found) continue;
    // The binary search keeps the list sorted while it grows: owners 7, 3, 7 give 3, 7.
    auto at = std::lower_bound(list.begin(), list.end(), l.owner);
    if (at == list.end() || *at != l.owner) list.insert(at, l.owner);
  }
  std::fclose(f);
  return true;
}

}  // namespace zentar
