// The line editor, the one place where the user types text: its settings, the options of one
// field, the editing keys as steps on the text and cursor alone, and LineEdit itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/keys.h"
#include "ui/menus.h"

namespace zentar {

struct Ui;

// Settings of the line editor that stay between calls.
struct LineEditState {
  bool insert_mode = false;
  int start_offset = 0;      // cursor position at entry; after a normal exit the last one
  uint8_t field_colour = 0;  // 0: the current text attribute
  bool skip_leading_blanks = false;
  bool end_skips_trailing_blanks = true;
  bool decimal_comma = true;  // number fields take "," as the decimal point
  bool date_mode = false;     // a typed "," becomes "."
  bool backspace_leaves = false;
  bool delete_leaves = false;
  bool pasted_lines = false;  // a line end in pasted text leaves as Enter (the text editor);
                              // otherwise it is dropped, as is what a full field cannot take
  int help_topic = -1;
};

// What one call of LineEdit does with its field. The defaults are a text field that takes
// every character.
struct LineEditOptions {
  std::string allowed;        // the characters the field takes; empty: every one (digits in
                              // a number field)
  bool number_field = false;  // the width argument is the largest value the number may have;
                              // with the decimal comma "," is taken as well
  bool upper_case = false;    // letters become capitals
  bool auto_exit = false;     // a full field is left as if with the first exit key
  bool date_mode = false;     // a typed "," becomes "." (as always while ui.edit.date_mode is on)
  bool start_overwrite = false;  // starts in overwrite mode; the insert mode of ui.edit (and Ins
                                 // pressed in this field) is left as it was
  char mask = 0;  // hidden input (passwords): every character is shown as this one, and the
                  // keystroke protocol records placeholders
};

// Markers in the allowed-character set of LineEdit.
constexpr char kEditAutoExit = '\0';  // leave the field when it is full
constexpr char kEditUpper = '\1';     // letters become capitals

// The options an allowed-character set stands for: the markers, and the sets "0123456789" and
// "0123456789." that make a number field.
LineEditOptions LineEditOptionsFromAllowed(std::string_view allowed);

// Edits text in a field at the cursor. length_mode > 0 limits the text to that many
// characters; 0 or less lets a longer text widen the field. Returns the key that ended the
// edit.
KeyPress LineEdit(Ui& ui, std::string& text, int length_mode, int width,
                  const LineEditOptions& options, const ExitKeys& exit_keys);
// The same with the options given as an allowed-character set with markers.
KeyPress LineEdit(Ui& ui, std::string& text, int length_mode, int width, std::string_view allowed,
                  const ExitKeys& exit_keys);

// The text being edited and the cursor in it.
struct EditLine {
  std::string text;
  int pos = 0;  // 0-based
  bool insert_mode = false;
  bool literal = false;  // after Ctrl+P: the next key goes in as it is
};

// The field as the editing keys see it.
struct EditField {
  int width = 1;  // cells on the screen
  std::size_t max_len = 255;
  std::string allowed;  // empty: every character
  bool number = false;
  int maximum = 0;  // of a number field
  bool upper_case = false;
  bool auto_exit = false;
  bool date_mode = false;
  bool end_skips_trailing_blanks = true;
  bool backspace_leaves = false;
  bool delete_leaves = false;
};

struct EditStep {
  EditLine line;
  bool refused = false;  // the key cannot be taken here (the editor beeps)
  bool leave = false;    // Backspace at the start or Del at the end left the field
  bool full = false;     // the field is full and is left by itself
};

// One key that is not an exit key, applied to the line: Home, End, Left, Right, Ins, Del,
// Backspace, Ctrl+T (delete a word), Ctrl+P (the next key as it is), Enter and line feed
// (ignored), and typed characters. Other extended keys change nothing.
EditStep EditKey(const EditLine& line, KeyPress k, const EditField& field);

}  // namespace zentar
