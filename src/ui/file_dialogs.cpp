/*
 * Gets file names from the user and turns them into open outputs or file operations. An output
 * runs from OutputFilePrompt, which fills an OutputFile, through writes to its file member, to
 * FinishOutputFile, Close or Abandon; a disk file goes through a SafeFile, the printer through a
 * plain stream. FileListDialog lists matching files, carries out copy, rename and delete itself,
 * and rereads the list afterwards. While it runs, the process works in the listed directory, and
 * the names it hands to FileAction without a directory rely on that.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/dialogs.h"
#include "ui/topics.h"
#include "ui/ui.h"

namespace zentar {

namespace {

std::string Trim(std::string s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Shows a label as a message box with room for a name field after it and edits the name: as
// a file name (refused characters beep), or with free_text any text, as typed.
KeyPress AskName(Ui& ui, std::string_view label, std::string& name, int extra, bool free_text) {
  MessageBox(ui, label, false, extra);
  // MessageBox leaves the cursor just behind the label; one blank follows, which is why the field
  // is extra - 1 wide: 30 characters for 31.
  int col = ui.screen.video.cursor_col + 1, row = ui.screen.video.cursor_row;
  KeyPress k;
  if (free_text) {
    GotoCell(ui.screen, col, row);
    k = LineEdit(ui, name, 0, extra - 1, LineEditOptions{}, ExitKeys{"\r\x1b", ""});
  } else {
    k = FileNameField(ui, col, row, extra - 1, name);
  }
  CloseMessageBox(ui);
  return k;
}

// The extension of a name: the last "." within the last four characters and what follows.
std::string ExtensionOf(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // The dot counts: "LISTE.TXT" gives ".TXT", 4 characters, while the ending of "A.HTML" has 5 and
  // so gives nothing.
  if (dot == std::string::npos || name.size() - dot > 4) return {};
  return name.substr(dot);
}

// Waits for Ü (ü counts), A or Esc after a question in a message box.
uint8_t AskOverwrite(Ui& ui, std::string_view question) {
  MessageBox(ui, question, false, 2);
  Rect box = ui.message.rect;
  uint8_t answer = key::kEsc;
  for (;;) {
    KeyPress k = ReadKeyPress(ui);
    ClickedRowInside(ui, k, box);
    uint8_t c = UpperCp437(k.ch);
    // 0x9A is Ü in code page 437. Other keys are ignored, so the result is one of these three.
    if (c == 0x9A || c == 'A' || c == key::kEsc) {
      answer = c;
      break;
    }
  }
  CloseMessageBox(ui);
  return answer;
}

}  // namespace

// An empty name passes; FileAction tests for it separately. Bytes from 128 up pass too, since the
// cast to unsigned keeps them out of the control-character test.
bool ValidFileName(std::string_view name, int width) {
  for (char ch : name) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 32) return false;
    if (std::string_view(" \"*+,:;<=>?[]|").find(ch) != std::string_view::npos) return false;
    // "/" and "\" separate directories (a name offered in a price-file directory has them);
    // a bare name of 8 takes neither
    if (width == 8 && (ch == '.' || ch == '\\' || ch == '/')) return false;
  }
  return true;
}

KeyPress FileNameField(Ui& ui, int col, int row, int width, std::string& name,
                       const ExitKeys& extra) {
  ExitKeys exits = extra;
  exits.chars += "\r\x1b";
  for (;;) {
    GotoCell(ui.screen, col, row);
    KeyPress k = LineEdit(ui, name, 0, width, "", exits);
    name = Trim(name);
    // Only Enter is held to a valid name. Esc and the caller's extra keys return at once with
    // whatever the field holds, trimmed.
    if (k.ch != key::kEnter || ValidFileName(name, width)) return k;
    Beep(ui, 250, 100);
  }
}

bool OutputFilePrompt(Ui& ui, OutputFile& out, std::string_view prefix, std::string& name,
                      std::string& ext, bool printer_allowed, bool ask) {
  out = OutputFile{};
  if (ask) {
    std::string label = "Dateiname";
    if (printer_allowed) label += " (PRN -> Drucker)";
    label += ":";
    PushHelpTopic(ui, kHelpOutputFile);
    // With prefix "LISTE" and ext ".TXT" the field shows "LISTE.TXT" and editing starts at offset
    // 5, on the dot.
    std::string field = std::string(prefix) + ext;
    ui.edit.start_offset = static_cast<int>(prefix.size());  // the name goes before the extension
    // any character is taken, blanks inside become "_"; names keep their case, as typed
    KeyPress k = AskName(ui, label, field, 31, true);
    PopHelpTopic(ui);
    if (k.ch != key::kEnter) return false;
    name = Trim(field);
    std::replace(name.begin(), name.end(), ' ', '_');
  }
  if (name.empty()) return false;
  if (printer_allowed && IsPrinterName(name)) {
    out.printer = true;
    out.path = "PRN";
    out.file = OpenPrinter();
    return out.file != nullptr;
  }
  out.path = ResolveDosPath(name);
  if (FileExists(out.path)) {
    std::string question = (ask ? std::string("Datei") : name) +
                           std::string(" existiert. Ü(berschreiben oder A(nfügen?"_cp);
    uint8_t a = AskOverwrite(ui, question);
    if (a == key::kEsc) return false;
    out.append = a == 'A';
  }
  // written beside the old file, which stays as it is until the new one is complete
  if (BeginReplace(out.safe, out.path, out.append) != 0) {
    ErrorBox(ui, "Datei konnte nicht angelegt werden");
    return false;
  }
  out.file = out.safe.file;
  if (out.append) std::fputs("\r\n", out.file);
  ext = ExtensionOf(name);
  return true;
}

void OutputFile::Close() {
  FinishOutputFile(*this);
}

void OutputFile::Abandon() {
  // For a disk file, file is a second pointer to safe.file, so only the printer's stream is closed
  // here; the other is left to AbandonReplace.
  if (printer && file) std::fclose(file);
  AbandonReplace(safe);
  file = nullptr;
}

int FinishOutputFile(OutputFile& out) {
  // Also the answer to a second call, because the first one clears file.
  if (!out.file) return EBADF;
  int error = 0;
  if (out.printer) {
    // The stream is closed even after a failed flush, but the earlier error is kept. EIO stands in
    // for an errno of 0, which would read as success.
    if (std::fflush(out.file) != 0 || std::ferror(out.file)) error = errno ? errno : EIO;
    if (std::fclose(out.file) != 0 && !error) error = errno ? errno : EIO;
  } else {
    error = CommitReplace(out.safe);
  }
  out.file = nullptr;
  return error;
}

void SayOutputWritten(Ui& ui, const OutputFile& out, std::size_t bytes) {
  if (out.printer) {
    ShowNote(ui, "An den Drucker gegeben (" + std::to_string(bytes) + " Bytes)");
    return;
  }
  std::size_t slash = out.path.find_last_of('/');
  std::string name = slash == std::string::npos ? out.path : out.path.substr(slash + 1);
  ShowNote(ui, name + (out.append ? " erg\x84nzt (" : " geschrieben (") + std::to_string(bytes) +
                   " Bytes)");
}

void AskDiskErrorRetry(Ui& ui) {
  Screen& s = ui.screen;
  // Leaves room for two lines: with the cursor on row 25 of 25, the message takes row 24 and the
  // question row 25.
  int row = std::min(s.video.cursor_row + 1, s.video.rows - 1);
  FillCells(s, row, 1, s.Cols(), MakeCell(' ', 7));
  FillCells(s, row + 1, 1, s.Cols(), MakeCell(' ', 7));
  WriteTextAttr(s, 1, row, "Plattenfehler bei File-Refresh (Disk write error)", 7);
  std::string_view q = "Nochmal versuchen? (Try again?) ";
  WriteTextAttr(s, 1, row + 1, q, 7);
  GotoCell(s, static_cast<int>(q.size()) + 1, row + 1);
  uint8_t c = UpperCp437(ReadChar(ui));
  PutChar(s, row + 1, static_cast<int>(q.size()) + 1, c < 32 ? ' ' : c, 7);
  if (c == 'N') throw ProgramExit{0};
}

void CommitFile(Ui& ui, std::FILE* file) {
  while (!CommitToDisk(file)) {
    std::clearerr(file);
    AskDiskErrorRetry(ui);
  }
}

// ---------------------------------------------------------------------------------------------
// File list dialog

namespace {

// text is padded for display and sorting; name is what the file calls and the returned paths use.
struct FileEntry {
  std::string text;  // "NAME    .EXT"
  std::string name;  // the name as it is on disk
};

std::vector<FileEntry> ListFiles(const std::string& dir, const std::vector<std::string>& masks) {
  std::vector<FileEntry> files;
  for (const std::string& mask : masks)
    for (const std::string& name : FindFiles(dir, mask)) {
      if (std::any_of(files.begin(), files.end(),
                      [&](const FileEntry& f) { return f.name == name; }))
        continue;
      std::size_t dot = name.rfind('.');
      // A leading dot does not start an extension: ".profile" stays whole. "A.TXT" becomes "A"
      // padded to 8, then ".TXT", so the extensions of short names line up.
      std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
      std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
      std::string text = base;
      if (text.size() < 8) text.resize(8, ' ');
      if (!ext.empty()) text += "." + ext;
      files.push_back({text, name});
    }
  std::sort(files.begin(), files.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.text < b.text; });
  return files;
}

// A file copied over another one replaces it only when the copy is complete.
bool CopyFile(Ui& ui, const std::string& from, const std::string& to) {
  SafeFile target;
  if (BeginReplace(target, to) != 0) {
    ErrorBox(ui, "Ungültiger Dateiname"_cp);
    return false;
  }
  std::FILE* source = std::fopen(from.c_str(), "rb");
  if (!source) {
    ErrorBox(ui, "Datei konnte nicht angelegt werden");
    return false;
  }
  std::vector<char> block(32768);
  std::size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), source)) > 0)
    std::fwrite(block.data(), 1, n, target.file);
  // fread returns 0 at the end and on an error alike, so the flag decides, and it must be read
  // before fclose. A read error skips CommitReplace.
  bool ok = !std::ferror(source);
  std::fclose(source);
  ok = ok && CommitReplace(target) == 0;
  if (!ok) ErrorBox(ui, "Datei konnte nicht angelegt werden");
  return ok;
}

// F5, F6, F8 on the chosen file.
void FileAction(Ui& ui, uint8_t action, const std::string& name) {
  if (action == key::kF8) {
    if (AskYesNo(ui, name + std::string(" wirklich löschen?"_cp), kHelpConfirm, false) &&
        std::remove(ResolveDosPath(name).c_str()) != 0)
      ErrorBox(ui, "Datei konnte nicht gelöscht werden"_cp);
    return;
  }
  std::string target;
  std::string label = (action == key::kF5 ? "Kopiere " : "Benenne ") + name +
                      (action == key::kF5 ? " nach:" : " um in:");
  ui.edit.start_offset = 0;
  if (AskName(ui, label, target, 31, false).ch != key::kEnter || target.empty()) return;
  std::string to = ResolveDosPath(target);
  if (action == key::kF5) {
    CopyFile(ui, ResolveDosPath(name), to);
  } else if (FileExists(to) || std::rename(ResolveDosPath(name).c_str(), to.c_str()) != 0) {
    ErrorBox(ui, "Ungültiger Dateiname"_cp);
  }
}

std::vector<KeyLegend> FileListLegend() {
  // Each entry carries the key press it stands for, so a choice made in the legend goes through
  // the same tests in FileListDialog as the key itself.
  return {{"F5   kopieren", {0, key::kF5, false}},
          {"F6   verschieben", {0, key::kF6, false}},
          {std::string("F8   löschen"_cp), {0, key::kF8, false}},
          {"^N   neue Datei anlegen", {14, 0, false}},
          {"ESC  Abbruch", {key::kEsc, 0, false}}};
}

}  // namespace

KeyPress FileListDialog(Ui& ui, int left, int top, std::string_view directory,
                        std::string_view masks_text, const ExitKeys& extra, int& current,
                        std::vector<std::string>& names) {
  std::vector<std::string> masks;
  std::string dir(directory);
  // end + 1 steps past the ";": for "*.TXT;*.DOC" (11 characters) pos goes 0, 6, 12 and the loop
  // ends. Empty masks are skipped.
  for (std::size_t pos = 0; pos <= masks_text.size();) {
    std::size_t end = masks_text.find(';', pos);
    if (end == std::string_view::npos) end = masks_text.size();
    std::string mask(masks_text.substr(pos, end - pos));
    pos = end + 1;
    if (mask.empty()) continue;
    std::size_t cut = mask.find_last_of("\\:/");
    if (cut != std::string::npos) {  // a mask with a directory overrides the argument
      // "C:\DATA\*.TXT" splits into "C:\DATA\" and "*.TXT". There is one dir for the whole list,
      // so the last mask naming a directory sets it for all masks.
      dir = mask.substr(0, cut + 1);
      mask = mask.substr(cut + 1);
    }
    masks.push_back(mask);
  }
  std::string prefix;
  std::string old_dir;
  if (!dir.empty()) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) old_dir = buf;
    std::string path = ResolveDosPath(dir);
    // Changing directory affects the whole process, so the way back is noted first. On failure
    // nothing has changed yet, and an empty key is returned with current untouched.
    if (chdir(path.c_str()) != 0) {
      names.clear();
      return {};
    }
    prefix = dir;
    // The returned names carry the directory as it was given, not as resolved: "DATEN" puts
    // "DATEN/" in front of each.
    if (prefix.back() != '\\' && prefix.back() != '/') prefix += '/';
  }
  auto restore_dir = [&] {
    if (!old_dir.empty() && chdir(old_dir.c_str()) != 0) {
      // the old directory vanished meanwhile; stay where we are
    }
  };

  ExitKeys exits = extra;
  exits.chars += "\r\x1b";
  exits.chars += static_cast<char>(14);  // Ctrl+N
  exits.exts += std::string{static_cast<char>(key::kF1), static_cast<char>(key::kCtrlF1),
                            static_cast<char>(key::kF5), static_cast<char>(key::kF6),
                            static_cast<char>(key::kF8)};
  // Ctrl+N is always among the exit keys because the legend offers it, but it is passed on only
  // when the caller asked for it; otherwise the list is shown again.
  bool caller_wants_new = extra.chars.find(static_cast<char>(14)) != std::string::npos;
  KeyPress k;
  std::vector<FileEntry> files;
  for (;;) {
    // Read again on each pass, so that a copy, rename or delete shows up.
    files = ListFiles(".", masks);
    names.clear();
    for (const FileEntry& f : files) names.push_back(prefix + f.name);
    if (files.empty()) {
      k = {};
      current = 0;
      break;
    }
    std::vector<std::string> texts;
    for (const FileEntry& f : files) texts.push_back(f.text);
    SelectMenu(ui, kMenuFileList);
    ListMenuArgs a;
    a.title = "Dateien";
    a.left = left;
    a.top = top;
    a.exit_keys = exits;
    // After deleting the last of 5 files, current is still 5 and is drawn back to 4.
    current = std::clamp(current, 1, static_cast<int>(files.size()));
    int chosen = current;
    k = ListMenu(ui, texts, chosen, a);
    // A chosen value of 0 keeps the earlier entry, so the index below stays within files.
    if (chosen > 0) current = chosen;
    if (k.ch == 0 && (k.ext == key::kF1 || k.ext == key::kCtrlF1))
      k = KeyLegendMenu(ui, 0, 0, FileListLegend(), 0);
    const std::string& name = files[static_cast<std::size_t>(current - 1)].name;
    if (k.ch == 0 && (k.ext == key::kF5 || k.ext == key::kF6 || k.ext == key::kF8)) {
      FileAction(ui, k.ext, name);
      continue;
    }
    if (k.ch == 14 && !caller_wants_new) continue;
    if (k.ch == 0 && k.ext == 0) continue;  // legend menu left with Esc
    break;
  }
  FreeMenu(ui, -kMenuFileList);
  restore_dir();
  return k;
}

}  // namespace zentar
