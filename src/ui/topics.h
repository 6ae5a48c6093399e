// Every help topic the program pushes and every menu record it selects, by name, in one
// place. The help file holds a text for each topic (data/help/NNNN.txt).
#pragma once

#include <array>
#include <cstddef>

namespace zentar {

// Help topics.
constexpr int kHelpMainMenu = 1;            // the menu bar
constexpr int kHelpConfirm = 176;           // every yes/no question
constexpr int kHelpOutputFile = 219;        // "Dateiname (PRN -> Drucker):"
constexpr int kHelpGeneral = 220;           // functions without a topic of their own, message boxes
constexpr int kHelpReadOnly = 288;          // the database only reads
constexpr int kHelpLoadError = 293;         // messages of loading the database
constexpr int kHelpOtherCopy = 294;         // another copy holds the database
constexpr int kHelpPriceParameters = 14;    // the "Parameter" dialog: 14 + field - 1
constexpr int kHelpOutputSettings = 40;     // its output part (PgDn), told under "OK"
constexpr int kHelpLayoutLoad = 41;         // the list of stored layouts, loading
constexpr int kHelpLayoutStore = 42;        // ... and storing
constexpr int kHelpLayoutName = 43;         // "Neue Bezeichnung:"
constexpr int kHelpDirectory = 317;         // "Ungültiges Verzeichnis"
constexpr int kHelpIoAddress = 318;         // "Fehlerhafte IO-Adresse"
constexpr int kHelpSettingsMenu = 140;      // the "Einstellung" pull-down
constexpr int kHelpTeletextSettings = 84;   // "Videotext-Steuerung": 84 + field - 1
constexpr int kHelpFileSettings = 46;       // "Verzeichnisse & Dateien": 46 + field - 1
constexpr int kHelpDisplaySettings = 53;    // "Display-Modi & Farben": 53 + field - 1
constexpr int kHelpChartSettings = 65;      // "Chart-Darstellung": 65 + field - 1
constexpr int kHelpDepotSettings = 95;      // "Depotsaldo & Anleihen": 95 + field - 1
constexpr int kHelpPrinterSettings = 526;   // "Drucker-Einstellungen": 526 + field - 1
constexpr int kHelpPrinterBytes = 539;      // a wrong printer byte sequence
constexpr int kHelpDepots = 240;            // the "Depot" pull-down with the list of depots
constexpr int kHelpDepotScreen = 241;       // the depot screen
constexpr int kHelpPassword = 242;          // "Passwort:" and the new password
constexpr int kHelpAccounts = 243;          // the account list "KONTEN"
constexpr int kHelpDepotFile = 244;         // saving and loading depot files
constexpr int kHelpHoldings = 245;          // the holdings "BESTAND"
constexpr int kHelpTrades = 246;            // the trade list of a holding and its entry editor
constexpr int kHelpFees = 247;              // the fee schedule "Gebührenstruktur"
constexpr int kHelpPurchaseInfo = 248;      // the purchase analysis "Erweiterte Info"
constexpr int kHelpValuation = 249;         // the balance and the switches of the valuation
constexpr int kHelpPriceWarning = 185;      // the "Warnung" menu of a price reading
constexpr int kHelpTerminalGraphics = 540;  // how charts appear in the terminal, GRAFTM
constexpr int kHelpChart = 541;             // the chart pull-down, the chart screen and its keys
constexpr int kHelpListSelection = 160;     // the set selection before a ranking list
constexpr int kHelpArchiveSelection = 166;  // the set selection of the archive
constexpr int kHelpControlFiles = 168;      // the list of teletext control files
constexpr int kHelpVtPage = 178;            // one page of VTINFO.TXT
constexpr int kHelpCapture = 193;           // the screen of a teletext capture run
constexpr int kHelpVtList = 209;            // the pages of VTINFO.TXT
constexpr int kHelpInfoFileError = 182;     // writing WPINFO.TXT failed
constexpr int kHelpEditor = 455;            // the text editor's key legend
constexpr int kHelpDisplayList = 556;       // the display-list editor "Aktien-Anzeigeliste"
constexpr int kHelpChartOptions = 557;      // the option dialog "Chartdarstellung", indicators
constexpr int kHelpWarrantAnalysis = 400;   // "OS-Analyse": 400 + field
constexpr int kHelpBondYield = 424;         // "Renditeberechnung": 424 + field
constexpr int kHelpPricesMenu = 560;        // the "Kurse" pull-down
constexpr int kHelpDetailScreen = 561;      // the detail screen "Wertpapier-Daten"
constexpr int kHelpPriceEditor = 562;       // the price list "KURSE"
constexpr int kHelpAdjustments = 563;       // "KURSBEREINIGUNGEN"
constexpr int kHelpChooser = 564;           // the security chooser
constexpr int kHelpManualEntry = 565;       // "Kurse eingeben"
constexpr int kHelpSectors = 566;           // the sector list "Branchen"
constexpr int kHelpGroups = 567;            // the group list "Gruppen"
// Two manuals reached with PgDn from the topics that lead to them (data/help/links.tsv):
constexpr int kHelpControlFileManual = 570;  // control files, 570 .. 584
constexpr int kHelpPriceFileManual = 590;    // price-file layouts, 590 .. 594

// Menu records: a list menu keeps its cursor and scroll position under its number.
constexpr int kMenuSettings = 19;
constexpr int kMenuSettingValues = 20;    // the list of a setting's values in a dialog
constexpr int kMenuParameterLegend = 21;  // the key legends of the parameter dialog
constexpr int kMenuVtInfo = 37;
constexpr int kMenuLayouts = 40;
constexpr int kMenuAdjustments = 60;
constexpr int kMenuAdjustmentKind = 61;
constexpr int kMenuIdentifiers = 62;
constexpr int kMenuChooser = 70;
constexpr int kMenuSetSelection = 71;
constexpr int kMenuSetDefine = 72;
constexpr int kMenuFileList = 90;
constexpr int kMenuPrices = 100;
constexpr int kMenuThinOutMode = 101;
constexpr int kMenuManualEntry = 102;
constexpr int kMenuPriceWarning = 103;  // the "Warnung" menu of a price reading
constexpr int kMenuDepots = 110;
constexpr int kMenuAccounts = 111;
constexpr int kMenuDepotSave = 112;
constexpr int kMenuHoldings = 113;
constexpr int kMenuTrades = 114;
constexpr int kMenuTradeKind = 115;
constexpr int kMenuRealisation = 116;
constexpr int kMenuChart = 120;
constexpr int kMenuChartOptions = 121;
constexpr int kMenuLists = 31;        // the "Listen" pull-down
constexpr int kMenuRankingList = 32;  // the list box of a ranking list

namespace topics_detail {
constexpr std::array kMenuRecords = {
    kMenuSettings,     kMenuSettingValues, kMenuParameterLegend, kMenuVtInfo,
    kMenuLayouts,      kMenuAdjustments,   kMenuAdjustmentKind,  kMenuIdentifiers,
    kMenuChooser,      kMenuSetSelection,  kMenuSetDefine,       kMenuFileList,
    kMenuPrices,       kMenuThinOutMode,   kMenuManualEntry,     kMenuPriceWarning,
    kMenuDepots,       kMenuAccounts,      kMenuDepotSave,       kMenuHoldings,
    kMenuTrades,       kMenuTradeKind,     kMenuRealisation,     kMenuChart,
    kMenuChartOptions, kMenuLists,         kMenuRankingList};
constexpr bool AllDistinct() {
  for (std::size_t a = 0; a < kMenuRecords.size(); ++a)
    for (std::size_t b = a + 1; b < kMenuRecords.size(); ++b)
      if (kMenuRecords[a] == kMenuRecords[b] || kMenuRecords[a] <= 0) return false;
  return true;
}
static_assert(AllDistinct(), "two menus share a record number");
}  // namespace topics_detail

}  // namespace zentar
