// The line-oriented full-screen editor: lines of up to kMaxEditorLine characters in a window,
// for the information texts of securities (editor/info_file.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zentar {

struct Ui;

constexpr std::size_t kMaxEditorLine = 76;  // characters of a line
// Lines of a text: four bytes each in a segment of 65520 bytes.
constexpr std::size_t kMaxEditorLines = 65520 / 4;

// Edits lines in a window (left, top, right, bottom). True when the user chose to save; the
// text is then in lines (empty when it ended as a single blank line). read_only: changes
// cannot be saved, and the editor says so first.
bool TextEditor(Ui& ui, std::vector<std::string>& lines, int left, int top, int right, int bottom,
                bool read_only);

}  // namespace zentar
