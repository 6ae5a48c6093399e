// Every help topic the program can push has its text in data/help: the named topics of
// src/ui/topics.h (and any kHelp constant elsewhere), the numbers written directly into calls
// that push a topic, and the ranges of the settings dialogs (base + field - 1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "config/settings_menu.h"
#include "test_paths.h"
#include "ui/topics.h"

namespace zentar {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Topic number -> where it was found.
using Uses = std::map<int, std::string>;

// The topics named in the sources: kHelp constants, and literal numbers handed to the calls
// that push a topic or carry one to a message box or question.
Uses TopicsInSources() {
  static const std::regex constant(R"(\bkHelp\w*\s*=\s*(\d+)\s*;)");
  static const std::regex push(R"(PushHelpTopic\(\s*[^,()]+,\s*(\d+)\s*\))");
  static const std::regex field(R"(\bhelp_(?:topic|base)\s*=\s*(\d+)\s*;)");
  static const std::regex call(
      R"(\b(?:ErrorBox|AskYesNo|ReportMessage|DbReport|DbAsk|PromptText)\s*\(.*,\s*(\d{1,4})\s*(?:,\s*(?:true|false)\s*)?\)\s*;)");
  static const std::regex message_box(R"(\bMessageBox\s*\(.*,\s*-(\d{1,4})\s*\)\s*;)");
  static const std::regex default_arg(R"(int help_topic\s*=\s*(\d+))");
  Uses uses;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(ZENTAR_SOURCE_DIR) / "src")) {
    std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::istringstream text(ReadAll(e.path()));
    std::string line;
    while (std::getline(text, line)) {
      if (line.find("elp") == std::string::npos && line.find("Box") == std::string::npos &&
          line.find("Ask") == std::string::npos && line.find("Report") == std::string::npos &&
          line.find("Prompt") == std::string::npos)
        continue;
      for (const std::regex* re : {&constant, &push, &field, &call, &message_box, &default_arg}) {
        std::smatch m;
        if (!std::regex_search(line, m, *re)) continue;
        int n = std::stoi(m[1].str());
        if (n > 0) uses.emplace(n, e.path().filename().string() + ": " + m.str().substr(0, 60));
      }
    }
  }
  return uses;
}

// A topic has text when its file holds a heading and at least one more line with words.
bool HasText(int topic) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d.txt", topic);
  std::ifstream in(fs::path(ZENTAR_SOURCE_DIR) / "data" / "help" / name);
  std::string line;
  int lines = 0;
  while (std::getline(in, line))
    if (line.find_first_not_of(" \r") != std::string::npos) ++lines;
  return lines >= 2;
}

TEST(HelpTopics, EveryTopicInTheSourcesHasText) {
  Uses uses = TopicsInSources();
  // the scan finds what it is meant to find (a broken pattern would pass everything)
  for (int known : {kHelpMainMenu, kHelpConfirm, kHelpGeneral, kHelpSettingsMenu, kHelpChart,
                    kHelpArchiveSelection, kHelpEditor})
    EXPECT_TRUE(uses.count(known)) << known;
  for (const auto& [topic, where] : uses)
    EXPECT_TRUE(HasText(topic)) << "help topic " << topic << " has no text (" << where << ")";
}

TEST(HelpTopics, EveryFieldOfTheSettingsDialogsHasText) {
  const std::map<int, int> base_of_entry = {{1, kHelpFileSettings},     {2, kHelpDisplaySettings},
                                            {3, kHelpChartSettings},    {4, kHelpPriceParameters},
                                            {5, kHelpTeletextSettings}, {6, kHelpDepotSettings},
                                            {7, kHelpPrinterSettings}};
  for (const auto& [entry, base] : base_of_entry) {
    int fields = static_cast<int>(SettingsDialogFields(entry).size());
    ASSERT_GT(fields, 0) << entry;
    for (int f = 1; f <= fields; ++f)
      EXPECT_TRUE(HasText(base + f - 1))
          << "settings entry " << entry << ", field " << f << ": topic " << base + f - 1;
  }
  EXPECT_TRUE(HasText(kHelpOutputSettings));
}

// The series of data/help/links.tsv: every link joins two topics with text, a topic that goes
// on says so in its last line, and the two manuals are reached in full from the dialogs that
// lead to them.
TEST(HelpTopics, TheManualsAreReachedFromTheirDialogs) {
  std::map<int, int> next;
  std::istringstream links(ReadAll(fs::path(ZENTAR_SOURCE_DIR) / "data" / "help" / "links.tsv"));
  std::string line;
  while (std::getline(links, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    int from = 0, to = 0;
    if (!(fields >> from >> to)) continue;
    EXPECT_TRUE(next.emplace(from, to).second) << from;
    EXPECT_TRUE(HasText(from)) << from;
    EXPECT_TRUE(HasText(to)) << to;
    char name[16];
    std::snprintf(name, sizeof name, "%04d.txt", from);
    std::string text = ReadAll(fs::path(ZENTAR_SOURCE_DIR) / "data" / "help" / name);
    std::string last = text.substr(text.find_last_of('\n', text.size() - 2) + 1);
    EXPECT_EQ(last.rfind("Bild ab", 0), 0u) << name << ": " << last;
  }
  auto reached = [&](int start) {
    std::set<int> seen;
    for (int t = start; t && seen.insert(t).second;) t = next.count(t) ? next[t] : 0;
    return seen;
  };
  std::set<int> control, prices;
  for (int t = kHelpControlFileManual; t <= 584; ++t) control.insert(t);
  for (int t = kHelpPriceFileManual; t <= 594; ++t) prices.insert(t);
  const int price_fields = static_cast<int>(PriceParameterFields().size());
  std::vector<int> starts = {kHelpControlFiles, kHelpCapture, kHelpOutputSettings};
  for (int f = 0; f < price_fields; ++f) starts.push_back(kHelpPriceParameters + f);
  for (int f = 0; f < static_cast<int>(TeletextSettingFields().size()); ++f)
    starts.push_back(kHelpTeletextSettings + f);
  for (int start : starts) {
    std::set<int> seen = reached(start);
    for (int t : control)
      EXPECT_TRUE(seen.count(t)) << "topic " << t << " not reached from " << start;
    bool price_dialog =
        start == kHelpOutputSettings ||
        (start >= kHelpPriceParameters && start < kHelpPriceParameters + price_fields);
    if (price_dialog) {
      for (int t : prices) {
        EXPECT_TRUE(seen.count(t)) << "topic " << t << " not reached from " << start;
      }
    }
  }
}

// Every keyword of the control-file language is explained in the manual's topics and in the
// man page's section on control files, whose examples are the ones of the help.
TEST(HelpTopics, EveryControlFileKeywordIsDocumented) {
  std::string manual;
  for (int t = kHelpControlFileManual; t <= 584; ++t) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.txt", t);
    manual += ReadAll(fs::path(ZENTAR_SOURCE_DIR) / "data" / "help" / name);
  }
  std::string man = ReadAll(fs::path(ZENTAR_SOURCE_DIR) / "data" / "zentar.1");
  std::size_t section = man.find("\n.SH STEUERDATEIEN\n");
  ASSERT_NE(section, std::string::npos);
  std::size_t end = man.find("\n.SH ", section + 1);
  man = man.substr(section, end - section);
  for (const char* keyword :
       {"DATUM", "AKTDAT", "KURS", "SPALTE", "SP-ALT", "BEZSP1", "BEZSP2", "VORTAG", "LOGINFO",
        "KRSMRK", "XLINE", "DATANZ", "DATZL", "SPACES"}) {
    EXPECT_NE(manual.find(keyword), std::string::npos) << keyword;
    EXPECT_NE(man.find(keyword), std::string::npos) << keyword;
  }
  for (const char* example :
       {"715/0002", "04,23 E.ON", "17 Gold ($/31,1g)%GOLD", "SPALTE=26",
        "Seite 713 sendet Unterseite 0001", "zentar\\-vtshow \\-\\-steuerdatei"})
    EXPECT_NE(man.find(example), std::string::npos) << example;
}

}  // namespace
}  // namespace zentar
