// The information texts of securities: every text lives in WPINFO.TXT under a header line
// "@" + the security's name. Finding an entry in the file's bytes, replacing it so that every
// other byte stays, and editing one in the text editor (the file is replaced only by a
// complete copy).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zentar {

struct Ui;

constexpr const char* kInfoTextFile = "WPINFO.TXT";

// One entry of WPINFO.TXT as found in the file's bytes.
struct InfoEntry {
  bool found = false;
  std::size_t begin = 0, end = 0;  // bytes of the header line and the entry's lines
  std::vector<std::string> lines;  // as the editor takes them
  bool cut_lines = false;          // lines of 77 characters or more were cut to 75 and "&"
  bool too_many_lines = false;     // the entry has more lines than the editor holds
  std::string eol = "\r\n";        // the line end the file uses
};

// Finds the first entry "@" + name in the file's bytes. Lines end with CR LF, LF or CR alone.
InfoEntry FindInfoEntry(const std::string& file, std::string_view name);
// The file's bytes with the entry replaced by the text (taken out when it is empty), or the
// text appended as a new entry; every byte outside the entry stays as it was.
std::string ReplaceInfoEntry(const std::string& file, const InfoEntry& entry, std::string_view name,
                             const std::vector<std::string>& lines);

// Edits and stores the information text of the security with the name. read_only: the
// database cannot be changed (the text is shown, nothing saved).
void EditInfoText(Ui& ui, std::string_view name, bool read_only);

}  // namespace zentar
