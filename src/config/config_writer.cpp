#include "config/config_writer.h"

#include <cstdio>
#include <string>

#include "calendar/texts.h"
#include "config/config.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "ui/dialogs.h"

namespace zentar {

namespace {

// The line end the file uses (CR LF when it has none yet).
std::string LineEndOf(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "\r\n";
  int ch, prev = 0;
  std::string eol = "\r\n";
  while ((ch = std::fgetc(f)) != EOF) {
    // The first line end decides for the whole file.
    if (ch == '\n') {
      eol = prev == '\r' ? "\r\n" : "\n";
      break;
    }
    prev = ch;
  }
  std::fclose(f);
  return eol;
}

std::string TextLine(const Config& c, int k) {
  std::string line = std::string(TextKeyName(k)) + "=";
  // Date keys are written from the packed date and not from the text, so a date that could not be
  // read leaves an empty value.
  if (k >= kFirstDateKey && k <= kLastDateKey) {
    if (PackedDate d = c.date[static_cast<std::size_t>(k)]) line += DateText(d);
  } else {
    line += c.text[static_cast<std::size_t>(k)];
  }
  return line;
}

std::string NumberLine(const Config& c, int k) {
  char buf[32];
  // The width of 8 puts blanks in front, as in "ZINS=  7.5000"; ParseReal trims them when the line
  // is read again.
  if (k >= kFirstRealKey)
    std::snprintf(buf, sizeof buf, "%8.4f", c.number[static_cast<std::size_t>(k)]);
  else
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(c.number[static_cast<std::size_t>(k)]));
  return std::string(NumberKeyName(k)) + "=" + buf;
}

std::string PrinterLine(const Config& c, int k) {
  std::string line = std::string(PrinterKeyName(k)) + "=";
  const auto& bytes = c.printer[static_cast<std::size_t>(k)];
  for (std::size_t i = 0; i < bytes.size(); ++i) line += (i ? "," : "") + std::to_string(bytes[i]);
  return line;
}

// "KRSCFG=n", the name, and the parameter line.
std::string LayoutLines(const PriceFileLayout& l, int slot, const std::string& eol) {
  std::string text = "KRSCFG=" + std::to_string(slot) + eol + l.name + eol + "@@@ ";
  // 28 parameters and the factor make the 29 numbers that "@@@" announces to ReadLayoutLine. The
  // last parameter, AKTDAT, is left out. The two functions have to be changed together.
  for (int p = 0; p < kLayoutParams - 1; ++p)
    text += std::to_string(l.params[static_cast<std::size_t>(p)]) + " ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f ", static_cast<double>(l.volume_factor));
  text += buf;
  for (const std::string& t : l.texts) text += (t.empty() ? "%" : t) + " ";
  return text;
}

// The new text of the file, with the line numbers the keys get in it set in c.
std::string ConfigText(Config& c, const std::string& path, const std::string& eol) {
  std::string text;
  auto put = [&](const std::string& line) { text += line + eol; };
  uint16_t line_no = 0;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    std::string line;
    int skip = 0;
    while (ReadTextLine(in, line)) {
      ++line_no;
      if (skip > 0) {
        --skip;
        continue;
      }
      bool replaced = false;
      for (int k = 0; k < kTextKeyCount; ++k)
        if (c.text_line[static_cast<std::size_t>(k)] == line_no)
          put(TextLine(c, k)), replaced = true;
      for (int k = 0; k < kNumberKeyCount; ++k)
        if (c.number_line[static_cast<std::size_t>(k)] == line_no)
          put(NumberLine(c, k)), replaced = true;
      for (int k = 0; k < kPrinterKeyCount; ++k)
        if (c.printer_line[static_cast<std::size_t>(k)] == line_no)
          put(PrinterLine(c, k)), replaced = true;
      for (int s = 0; s < kLayoutSlots; ++s) {
        const PriceFileLayout& l = c.layouts[static_cast<std::size_t>(s)];
        if (l.used && l.line == line_no) {
          put(LayoutLines(l, s, eol));
          replaced = true;
          skip = 2;  // the old name and parameter lines
        }
      }
      if (!replaced) put(line);
    }
    std::fclose(in);
  }
  // Keys the file did not have go to its end.
  for (int k = 0; k < kTextKeyCount; ++k)
    if (!c.text_line[static_cast<std::size_t>(k)])
      put(TextLine(c, k)), c.text_line[static_cast<std::size_t>(k)] = ++line_no;
  for (int k = 0; k < kNumberKeyCount; ++k)
    if (!c.number_line[static_cast<std::size_t>(k)])
      put(NumberLine(c, k)), c.number_line[static_cast<std::size_t>(k)] = ++line_no;
  for (int k = 0; k < kPrinterKeyCount; ++k)
    if (!c.printer_line[static_cast<std::size_t>(k)])
      put(PrinterLine(c, k)), c.printer_line[static_cast<std::size_t>(k)] = ++line_no;
  for (int s = 0; s < kLayoutSlots; ++s) {
    PriceFileLayout& l = c.layouts[static_cast<std::size_t>(s)];
    if (l.used && !l.line) {
      put(LayoutLines(l, s, eol));
      l.line = ++line_no;
      line_no += 2;
    }
  }
  return text;
}

}  // namespace

int WriteConfig(Config& c, Ui& ui) {
  std::string path = ResolveDosPath("ZENTAR.CFG");
  // The new file replaces the old one in one step: there is always a whole ZENTAR.CFG. A
  // failed writing asks whether to try again, and a new try writes everything anew.
  for (;;) {
    // the keys appended get their line numbers only when the file that has them is written
    Config written = c;
    std::string text = ConfigText(written, path, LineEndOf(path));
    SafeFile out;
    if (int error = BeginReplace(out, path)) return error;
    std::fwrite(text.data(), 1, text.size(), out.file);
    int error = CommitReplace(out);
    if (out.replaced) {
      c.text_line = written.text_line;
      c.number_line = written.number_line;
      c.printer_line = written.printer_line;
      for (std::size_t s = 0; s < c.layouts.size(); ++s)
        c.layouts[s].line = written.layouts[s].line;
      return error;
    }
    AskDiskErrorRetry(ui);
  }
}

bool SaveConfig(Config& c, Ui& ui) {
  int error = WriteConfig(c, ui);
  if (error == 0) return true;
  ErrorBox(ui, "ZENTAR.CFG konnte nicht geschrieben werden (Fehler " + std::to_string(error) + ")");
  return false;
}

}  // namespace zentar
