/*
 * Turns the lines of a control file into page table entries, one line at a time. Keyword lines
 * change a running set of settings, and a page header line copies that set into its new entry, so
 * a setting holds for the headers after it until it is changed, across blocks too. Row lines are
 * only checked here; the entry keeps the number of the line where they begin. An empty line closes
 * the block, and the first error stops the parse.
 */
#include "teletext/control_file.h"

#include <array>
#include <optional>
#include <string>

#include "calendar/texts.h"
#include "platform/dos_files.h"

namespace zentar {

namespace {

constexpr std::size_t kMaxLine = 255;

// The maximum also decides how many digits Setting reads, and the member pointer lets one function
// store every setting.
struct Keyword {
  std::string_view name;
  int minimum, maximum;
  uint8_t PageFormat::*field;  // null: LOGINFO, which is not a reading setting
};

constexpr std::array<Keyword, 13> kKeywords = {{
    {"DATUM", 0, 9, &PageFormat::datum},
    {"AKTDAT", 0, 255, &PageFormat::aktdat},
    {"KURS", 0, 9, &PageFormat::kurs},
    {"SPALTE", 0, 40, &PageFormat::spalte},
    {"BEZSP1", 0, 40, &PageFormat::bezsp1},
    {"BEZSP2", 0, 40, &PageFormat::bezsp2},
    {"VORTAG", 0, 1, &PageFormat::vortag},
    {"LOGINFO", 0, 1, nullptr},
    {"KRSMRK", 0, 255, &PageFormat::krsmrk},
    {"XLINE", 1, 255, &PageFormat::xline},
    {"DATANZ", 0, 255, &PageFormat::datanz},
    {"DATZL", 0, 255, &PageFormat::datzl},
    {"SPACES", 0, 1, &PageFormat::spaces},
}};

// The number the characters from pos (0-based, at most count of them) form: digits only.
std::optional<int> NumberAt(const std::string& line, std::size_t pos, std::size_t count) {
  // Fewer characters than count are fine at the line's end, but a non-digit inside the window
  // refuses the number: with count 2, "5" gives 5 and "5," gives nothing. Callers ask for at most
  // four digits, so value cannot overflow.
  if (pos >= line.size()) return std::nullopt;
  std::string_view digits = std::string_view(line).substr(pos, count);
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

class Parser {
 public:
  Parser(std::string_view file_name, PageTable& table, StatusSlots& slots,
         const CaptureReporter& report)
      : file_name_(file_name), table_(table), slots_(slots), report_(report) {}

  // One line; false after an error.
  bool Line(std::string line) {
    ++line_no_;
    TrimText(line);
    line_ = line;
    // Only an empty line leaves the block. Without one, a following header "714/0001" is taken as
    // a row line and refused as row 71.
    if (line.empty()) {
      in_block_ = false;
      return true;
    }
    // A comment line leaves the block open, so a number line after it is still checked as a row
    // line.
    if (line[0] == '*' || line[0] == '-') return true;
    for (const Keyword& k : kKeywords)
      if (line.size() > k.name.size() && line.compare(0, k.name.size(), k.name) == 0 &&
          line[k.name.size()] == '=')
        return Setting(k);
    return in_block_ ? RowLine() : HeaderLine();
  }

 private:
  // column counts from 1 in the trimmed line, which is also the text shown, so the caret fits. The
  // result is false in every case, so that callers can return it directly.
  bool Error(int column, std::string_view message) {
    std::string text = "Fehler beim Einlesen der Datei \"" + std::string(file_name_) +
                       "\" in Zeile " + std::to_string(line_no_) + ": \r\n" + line_ + "\r\n";
    if (column > 0)
      text += std::string(static_cast<std::size_t>(column - 1), ' ') + "^ " + std::string(message) +
              "\r\n";
    if (report_) report_(text, 5);
    return false;
  }

  bool RangeError(int column, int minimum, int maximum) {
    return Error(column,
                 "Zahl (" + std::to_string(minimum) + "-" + std::to_string(maximum) + ") erwartet");
  }

  // KEYWORD=value: one digit for settings up to 9, two otherwise; stored even when wrong.
  bool Setting(const Keyword& k) {
    std::size_t at = k.name.size() + 1;
    std::optional<int> v = NumberAt(line_, at, k.maximum <= 9 ? 1 : 2);
    uint8_t stored = static_cast<uint8_t>(v.value_or(0));
    if (k.field)
      format_.*k.field = stored;
    else
      log_info_ = stored != 0;
    if (!v || *v < k.minimum || *v > k.maximum)
      return RangeError(static_cast<int>(at) + 1, k.minimum, k.maximum);
    if (k.field == &PageFormat::spalte) {
      // Each SPALTE line clears the second column, so one from an earlier line does not carry
      // over. The comma is looked for at a fixed place, which needs two digits before it:
      // "SPALTE=05,12" gives 5 and 12.
      format_.sp_alt = 0;
      if (line_.size() > 9 && line_[9] == ',') {
        std::optional<int> alt = NumberAt(line_, 10, 2);
        format_.sp_alt = static_cast<uint8_t>(alt.value_or(0));
        if (!alt || *alt > 40) return RangeError(8, 0, 40);
      }
    }
    return true;
  }

  bool HeaderLine() {
    in_block_ = true;
    PageEntry e;
    e.first_row_line = static_cast<uint32_t>(line_no_ + 1);
    e.format = format_;
    e.log_info = log_info_;
    std::optional<int> page = NumberAt(line_, 0, 3);
    e.page = static_cast<uint16_t>(page.value_or(0));
    table_.push_back(e);
    if (!page || *page < 100 || *page > 899 || line_.size() < 3)
      return Error(1, "VT-Seitennummer erwartet (100-899)");
    PageEntry& added = table_.back();
    if (line_.size() > 3 && line_[3] == '/') {
      std::optional<int> sub = NumberAt(line_, 4, 4);
      if (!sub) return Error(5, "Unterseitennummer erwartet");
      added.subpage = static_cast<uint16_t>(*sub);
    }
    // Subpages of one page share the screen place of its earlier entries. When page and subpage
    // both repeat, the earlier entry is marked, not the new one.
    for (std::size_t i = 0; i + 1 < table_.size(); ++i) {
      PageEntry& earlier = table_[i];
      if (earlier.page != added.page) continue;
      added.first_of_page = false;
      added.screen_row = earlier.screen_row;
      added.screen_group = earlier.screen_group;
      if (earlier.subpage == added.subpage) earlier.duplicate_follows = true;
    }
    if (added.first_of_page) {
      // Only a page's first entry uses up a place. After row 7 the next page gets row 1 of the
      // following group; the caller owns the counters, so they outlast this parser.
      if (++slots_.row > 7) {
        ++slots_.group;
        slots_.row = 1;
      }
      added.screen_row = static_cast<uint8_t>(slots_.row);
      added.screen_group = static_cast<uint8_t>(slots_.group);
    }
    return true;
  }

  bool RowLine() {
    // Both characters must be digits when the line has them: "04 Name" passes, "4 Name" does not.
    std::optional<int> row = NumberAt(line_, 0, 2);
    if (!row || *row > 24) return Error(1, "Zeilennummer erwartet (1-24)");
    if (line_.size() >= 3 && line_[2] == ',') {
      std::optional<int> col = NumberAt(line_, 3, 2);
      if (!col || *col < 1 || *col > 40) return Error(4, "Spaltennummer erwartet (1-40)");
    }
    return true;
  }

  std::string_view file_name_;
  PageTable& table_;
  StatusSlots& slots_;
  const CaptureReporter& report_;
  PageFormat format_;
  bool log_info_ = false;
  bool in_block_ = false;
  int line_no_ = 0;
  std::string line_;
};

}  // namespace

bool ParseControlFile(std::FILE* file, std::string_view file_name, PageTable& table,
                      StatusSlots& slots, const CaptureReporter& report) {
  // Without a file the result is false and nothing is reported, unlike after a syntax error.
  if (!file) return false;
  std::rewind(file);
  Parser parser(file_name, table, slots, report);
  std::string line;
  while (ReadTextLine(file, line, kMaxLine))
    if (!parser.Line(line)) return false;
  return true;
}

}  // namespace zentar
