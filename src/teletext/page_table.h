// The pages a capture run asks for: one entry per page header line of the control file, with
// the reading settings in force there and the entry's capture state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zentar {

// The reading settings of page files, as a control file sets them (and a page file inherits).
struct PageFormat {
  uint8_t datum = 1;
  uint8_t aktdat = 0;
  uint8_t kurs = 1;
  uint8_t spalte = 0;
  uint8_t sp_alt = 0;
  uint8_t bezsp1 = 0;
  uint8_t bezsp2 = 0;
  uint8_t vortag = 0;
  uint8_t krsmrk = 0;
  uint8_t xline = 1;
  uint8_t datanz = 0;
  uint8_t datzl = 0;
  uint8_t spaces = 1;
};

constexpr uint16_t kRetiredSubpage = 0xFFFF;

struct PageEntry {
  uint16_t page = 0;
  uint16_t subpage = 0;         // kRetiredSubpage once a duplicate has been served
  uint32_t first_row_line = 0;  // the control-file line after the page header line
  uint32_t rows_matched = 0;    // bit n: page row n matched at some attempt
  PageFormat format;
  uint8_t attempts = 0;
  uint8_t screen_row = 0;    // 1..7 in the status area
  uint8_t screen_group = 0;  // column group of the status area
  bool first_of_page = true;
  bool done = false;
  bool log_info = false;
  bool parsing = false;
  bool duplicate_follows = false;
  bool given_up = false;     // never arrived within its time (or not broadcast at all)
  std::string sent_subcode;  // given up while its page came only with this other subcode
  uint8_t arrivals = 0;
};

// The entries in control-file order; entry n of the text is PageTable[n - 1].
using PageTable = std::vector<PageEntry>;

// Where the next page gets its line in the status area: row 0..7 and the column group.
struct StatusSlots {
  int row = 0;
  int group = 0;
};

// Messages of a capture run: the text and its category 1..5.
using CaptureReporter = std::function<void(std::string_view text, int category)>;

}  // namespace zentar
