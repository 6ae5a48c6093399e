// Master data of securities as text: the identifier line of list files in five styles, the
// complete export of a security with its master data (and prices), and the reader of the
// master-data lines of an import.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace zentar {

struct Ui;

// Styles of written securities: the five of the "Ausgabe" menu, and the single-security
// export with prices.
enum ListStyle : int {
  kStyleName = 1,      // "Nur Kürzel"
  kStyleWpkn = 2,      // "Nur WPKN"
  kStyleNameWpkn = 3,  // "Kürzel und WPKN"
  kStyleSynonyms = 4,  // "Alle Synonyme"
  kStyleComplete = 5,  // "Komplettexport": the block without prices, ended by an empty line
  kStyleWithPrices = 6,
};

// The lines of security i in the style, each ended by CR LF (empty for style 2 without a
// WPKN). Style 6 loads the prices when needed and releases them again.
std::string SecurityText(Database& db, int i, int style);

// ^E of the security chooser: the output-file prompt with the security's file-name stem and
// ".EXP", then the block with prices.
void ExportSecurity(Database& db, Ui& ui, int i);
// ^E of the set selection: the "Ausgabe" menu chooses the style, the output-file prompt the
// file (preset AKTIEN.LST), and each security of the list is written. style is the one chosen
// last, in and out (0 at first: WPKN decides between the WPKNs and the short codes).
void ExportList(Database& db, Ui& ui, const std::vector<int>& list, int& style);

// Reads "date close" lines of an import for security i (table index): the price-file reader
// of one given security. Returns the prices taken.
using ImportPriceReader = std::function<int(Database& db, int i, std::FILE* file, int lines)>;
// The program installs the price-file reader here at start.
void SetImportPriceReader(ImportPriceReader reader);

struct MasterDataHooks {
  std::function<void(std::string_view text)> report;     // a line error and other messages
  std::function<bool()> aborted;                         // the user chose to end the function
  std::function<void(std::string_view name)> show_name;  // the security being read
};

// Reads the master-data lines that follow an identifier line, up to an empty line or the end
// of the file, into security i (a table index; it follows the table when securities are added
// on the way). A security the lines name that is not known is added in learn_mode (LERNEN, the
// mode of AddSecurity). Accepted lines mark the security modified; the caller writes it.
void ReadMasterData(Database& db, Ui& ui, std::FILE* file, int& i, int learn_mode,
                    const MasterDataHooks& hooks);

// The longest line the list and import readers take; the rest of a longer one is dropped.
constexpr std::size_t kMaxImportLine = 255;

}  // namespace zentar
