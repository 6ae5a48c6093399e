// WPINFO.TXT: finding an entry in the file's bytes, and storing an edited one so that the file
// is replaced only by a complete copy (a temporary file renamed over it).
#include "editor/info_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "editor/text_editor.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "ui/dialogs.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::size_t kMaxReadLine = 80;  // a longer line is read as its first 80 characters

struct Line {
  std::size_t begin = 0, end = 0;  // the text, without its line end
  std::size_t next = 0;            // where the next line begins
};

// CR LF counts as one line end, and a line end at the very end of the file adds no empty line. The
// bytes "a", CR, LF, LF, "b" give three lines: "a", an empty one and "b".
std::vector<Line> SplitLines(const std::string& file) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find_first_of("\r\n", pos);
    Line l{pos, end == std::string::npos ? file.size() : end, 0};
    if (end == std::string::npos)
      l.next = file.size();
    else if (file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n')
      l.next = end + 2;
    else
      l.next = end + 1;
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

// The first line end decides for the whole file; a file without one gets CR LF.
std::string LineEndOf(const std::string& file) {
  std::size_t end = file.find_first_of("\r\n");
  if (end == std::string::npos) return "\r\n";
  if (file[end] == '\n') return "\n";
  return end + 1 < file.size() && file[end + 1] == '\n' ? "\r\n" : "\r";
}

std::string EntryText(std::string_view name, const std::vector<std::string>& lines,
                      const std::string& eol) {
  std::string t(1, '@');
  t.append(name).append(eol);
  for (const std::string& l : lines) t += l + eol;
  return t;
}

// A file that does not exist is a success with exists false and no bytes. Other open errors return
// false, so an unreadable file is not mistaken for an empty one and replaced.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool& exists) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  exists = f != nullptr;
  if (!f) return errno == ENOENT;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

InfoEntry FindInfoEntry(const std::string& file, std::string_view name) {
  InfoEntry e;
  e.eol = LineEndOf(file);
  std::vector<Line> lines = SplitLines(file);
  std::string header(1, '@');
  header.append(name);
  std::size_t k = 0;
  for (; k < lines.size(); ++k) {
    std::string_view text(file.data() + lines[k].begin, lines[k].end - lines[k].begin);
    // The whole line must match, so "@AB" does not find the entry "@ABC".
    if (text.substr(0, kMaxReadLine) == header) break;
  }
  if (k == lines.size()) return e;
  e.found = true;
  e.begin = lines[k].begin;
  // The entry runs to the end of the file unless a later line starts with "@".
  e.end = file.size();
  for (++k; k < lines.size(); ++k) {
    std::string text = file.substr(lines[k].begin, lines[k].end - lines[k].begin);
    if (!text.empty() && text[0] == '@') {
      e.end = lines[k].begin;
      break;
    }
    if (e.lines.size() >= kMaxEditorLines) {
      e.too_many_lines = true;
      // The loop goes on without collecting, because entry.end must still reach the next header;
      // otherwise a replacement would leave the rest of the old lines behind.
      continue;
    }
    if (text.size() > kMaxReadLine) text.resize(kMaxReadLine);
    if (text.size() > kMaxEditorLine) {
      // One place is kept for the "&" that marks the cut, so the result is exactly kMaxEditorLine
      // long.
      text.resize(kMaxEditorLine - 1);
      text += '&';
      e.cut_lines = true;
    }
    e.lines.push_back(text);
  }
  return e;
}

// The entry's offsets are valid only for the same bytes it was found in. In "@A", "x", "@B", "y"
// with LF line ends, entry A covers bytes 0 to 5, and only these are exchanged.
std::string ReplaceInfoEntry(const std::string& file, const InfoEntry& entry, std::string_view name,
                             const std::vector<std::string>& lines) {
  std::string eol = LineEndOf(file);
  if (entry.found) {
    std::string rest = file.substr(entry.end);
    return file.substr(0, entry.begin) + (lines.empty() ? "" : EntryText(name, lines, eol)) + rest;
  }
  if (lines.empty()) return file;
  std::string out = file;
  // Ends an unfinished last line first, as the new header is recognised only at the start of a
  // line.
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
  return out + EntryText(name, lines, eol);
}

void EditInfoText(Ui& ui, std::string_view name_in, bool read_only) {
  std::string name(name_in.substr(0, 80));
  std::string path = ResolveDosPath(kInfoTextFile);
  std::string file;
  bool exists = false;
  if (!ReadWholeFile(path, file, exists)) {
    ErrorBox(ui, "Dateifehler", kHelpInfoFileError);
    return;
  }
  InfoEntry entry = FindInfoEntry(file, name);
  if (entry.cut_lines) ErrorBox(ui, "Zu lange Zeile(n) gelesen, gekürzt"_cp, kHelpGeneral);
  // a text the editor cannot hold whole is shown, but never stored over the full one
  if (entry.too_many_lines) ErrorBox(ui, "Nicht genügend Speicher"_cp, kHelpGeneral);
  Screen& s = ui.screen;
  int top = s.video.rows <= 40 ? 10 : 24;
  std::vector<std::string> lines = entry.lines;
  bool save = TextEditor(ui, lines, 2, top, 79, s.Rows(), read_only || entry.too_many_lines);
  // Leaving the editor with no text does not create a file that was not there before.
  if (!save || (!exists && lines.empty())) return;
  std::string text = ReplaceInfoEntry(file, entry, name, lines);
  // If the resulting bytes equal the old ones, the file is not touched.
  if (exists && text == file) return;
  // the new file beside the old one; it takes the old one's name only when complete
  SafeFile out;
  if (BeginReplace(out, path) != 0) {
    ErrorBox(ui, "Fehler bei Dateierzeugung", kHelpInfoFileError);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), out.file);
  // The message appears only while the old file is still in place; an error after the replacement
  // is not shown.
  if (CommitReplace(out) != 0 && !out.replaced) ErrorBox(ui, "Dateifehler", kHelpInfoFileError);
}

}  // namespace zentar
