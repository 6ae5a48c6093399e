// The line editor, message boxes, the yes/no question, file-name fields, the output-file
// prompt, committing files to disk, the file list dialog and the token reader.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/safe_file.h"
#include "ui/keys.h"
#include "ui/line_edit.h"
#include "ui/menus.h"
#include "ui/screen.h"

namespace zentar {

struct Ui;

struct MessageState {
  bool open = false;  // a box without wait is on the screen
  Rect rect;
  SavedArea save;
  int lines = 1;
  bool beep_on_error = true;
  bool long_running = false;     // a long function runs: Esc in a message may end it
  bool abort_requested = false;  // the user chose to end it
};

// Shows text in a centred box. With wait it is an error ("Fehler"): it beeps, waits for Enter
// or Esc and closes; extra < 0 is then a help topic. Without wait the box stays open until
// CloseMessageBox; extra columns are left free after the text for a field.
// Writes a message to the mirror of a run without a terminal (nothing when there is none).
void MirrorMessage(Ui& ui, std::string_view text);
void MessageBox(Ui& ui, std::string_view text, bool wait, int extra = 0);
void CloseMessageBox(Ui& ui);
// An error message that waits.
void ErrorBox(Ui& ui, std::string_view text, int help_topic = 0);

// Asks a question answered with J(a) or N(ein); Esc counts as Nein.
bool AskYesNo(Ui& ui, std::string_view question, int help_topic, bool default_yes);

// A file name edited at (col, row); names with characters a DOS name cannot hold beep and are
// edited again. Enter, Esc and the extra keys end it.
KeyPress FileNameField(Ui& ui, int col, int row, int width, std::string& name,
                       const ExitKeys& extra = {});
bool ValidFileName(std::string_view name, int width);

// An output file chosen by OutputFilePrompt: a file, or the printer. A file is written beside
// its name and takes it only at FinishOutputFile, whole; until then an old file stays as it
// was.
struct OutputFile {
  std::FILE* file = nullptr;  // write here
  bool printer = false;
  bool append = false;  // the user chose to add to an existing file
  std::string path;
  SafeFile safe;
  // FinishOutputFile without its result.
  void Close();
  // Ends the output without finishing it: what was written to a file is dropped, and a file
  // that was there stays as it was.
  void Abandon();
};

// Asks for (or takes) the name of an output file and opens it for writing: a new file is
// created; an existing one is overwritten or appended to as the user says; "PRN" is the
// printer where that is allowed. ext receives the name's extension.
bool OutputFilePrompt(Ui& ui, OutputFile& out, std::string_view prefix, std::string& name,
                      std::string& ext, bool printer_allowed, bool ask);
// Ends the writing: the printer's data sent, a file put in its place whole and on disk. 0, or
// the errno value of the first failure (a file then stays as it was before).
int FinishOutputFile(OutputFile& out);
// Says on the bottom row where a finished output went ("LISTE.TXT geschrieben", "gedruckt").
void SayOutputWritten(Ui& ui, const OutputFile& out, std::size_t bytes);

// Puts the file's data on disk; when that fails the user may retry or end the program.
void CommitFile(Ui& ui, std::FILE* file);
// After a failed write: "Plattenfehler bei File-Refresh" and the question whether to try again.
// Returns when the user wants another try; "N" ends the program (exit code 0).
void AskDiskErrorRetry(Ui& ui);

// The next token of text from start: blanks and tabs are skipped, the token runs to the next
// delimiter; pos is set just past that delimiter.
std::string NextToken(std::string_view text, std::size_t start, std::size_t& pos,
                      std::string_view delimiters);

void ColourCells(Ui& ui, const std::vector<std::pair<int, int>>& cells, uint8_t attr);

// Chooses a file from those matching the masks (separated by ";") with copy (F5), rename
// (F6) and delete (F8). names receives the files (with the directory in front); current the
// chosen one (1-based). Returns the key that ended the dialog; nothing when no file matched.
KeyPress FileListDialog(Ui& ui, int left, int top, std::string_view directory,
                        std::string_view masks, const ExitKeys& extra, int& current,
                        std::vector<std::string>& names);

// Asks for a text of up to length characters in a box after the label; false after Esc. The
// text comes back trimmed; with upper, typed letters are made capitals.
bool PromptText(Ui& ui, std::string_view label, int length, std::string& text, bool upper = false);

}  // namespace zentar
