// DOS file names on a Linux file system: "\" separators, drive letters, names found without
// regard to case, and 8.3 masks.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zentar {

// The path to use for a name as the program or the user spells it: "\" becomes "/", a drive
// prefix "X:" is dropped, and every part that exists in another case is taken as it exists.
// Parts that do not exist keep the given spelling (so new files get the program's name).
std::string ResolveDosPath(std::string_view dos_name);

// DOS mask matching ("*.KRS", "KURS??.*"), case-insensitive: name and extension are matched
// separately; "*" takes the rest of its part, "?" one character or none at the end.
bool MatchDosMask(std::string_view mask, std::string_view file_name);

// Regular files in a directory whose names match the mask, sorted by name.
std::vector<std::string> FindFiles(const std::string& directory, std::string_view mask);

bool FileExists(const std::string& path);

// "PRN" and "LPT1".."LPT3" (any case) name the printer.
bool IsPrinterName(std::string_view dos_name);
// Opens the machine's printer device for writing (the first of the known devices that
// exists); null when there is none.
std::FILE* OpenPrinter();
// The printer devices tried for printer port 0..2 (PRN and LPT1, LPT2, LPT3), in order (tests
// point them elsewhere). Port 0 tries /dev/usb/lp0, /dev/lp0, /dev/usb/lp1, /dev/lp1; port n
// /dev/usb/lpn and /dev/lpn.
void SetPrinterDevices(std::vector<std::string> devices, int port = 0);
// The first device of the port that exists; empty when there is none.
std::string PrinterPortDevice(int port);

// Reads one line of a text file without its line end (LF or CR LF); characters beyond max are
// dropped. False at the end of the file.
bool ReadTextLine(std::FILE* f, std::string& line, std::size_t max = std::string::npos);

// The lines of an open file as ReadTextLine gives them, read in pieces of 64 KiB: for a
// reader that goes through a file line by line to its end. The file stays the caller's; it
// is not to be read by other means while a reader is in use.
class TextLineReader {
 public:
  explicit TextLineReader(std::FILE* f) : file_(f) {}
  bool Next(std::string& line, std::size_t max = std::string::npos);

 private:
  bool Fill();
  std::FILE* file_;
  std::string piece_;  // read and not yet handed out from pos_ on
  std::size_t pos_ = 0;
};

// Writes the stdio buffer and asks the system to put the data on disk. False on failure.
bool CommitToDisk(std::FILE* file);

}  // namespace zentar
