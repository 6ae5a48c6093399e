#include "chart/chart_print.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/config.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace zentar {

namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr uint8_t kEsc = 27;

// Where the bytes go: a printer port (its device) or a file opened for appending. The bytes
// are collected in a buffer of 1024 and written when the next ones would not fit.
struct PrinterOutput {
  Ui& ui;
  bool port = false;
  int fd = -1;
  uint8_t status = 0;  // error bits of the port; a file's write error counts as I/O error
  bool warned = false;
  std::vector<uint8_t> buffer;

  PrinterOutput(Ui& u, const std::string& name) : ui(u) {
    buffer.reserve(kBufferSize);
    int n = PrinterPortOf(name);
    port = n >= 0;
    if (port) {
      std::string device = PrinterPortDevice(n);
      if (!device.empty()) fd = open(device.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) status = kPrinterTimeout;  // nothing answers at this port
    } else {
      fd = open(ResolveDosPath(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      if (fd < 0) status = kPrinterIoError;
    }
  }
  ~PrinterOutput() {
    if (fd >= 0) close(fd);
  }

  // The printer's state: the error bits of the parallel port's status where the device tells
  // it (a device that does not answer the question counts as ready).
  uint8_t PortStatus() const {
    if (fd < 0) return kPrinterTimeout;
    int lp = 0;
    if (ioctl(fd, LPGETSTATUS, &lp) != 0) return 0;
    uint8_t bits = 0;
    if (lp & LP_POUTPA) bits |= kPrinterOutOfPaper;
    if (!(lp & LP_PERRORP)) bits |= kPrinterIoError;  // the error line is active low
    return bits;
  }

  void Trouble(uint8_t bits) {
    if (!warned) Beep(ui, 150, 500);
    warned = true;
    status |= bits;
  }

  bool WriteAll(const uint8_t* p, std::size_t n) const {
    while (n > 0) {
      ssize_t w = write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }

  void Flush() {
    if (buffer.empty()) return;
    if (status) {  // a port in trouble or a file that failed: the rest is dropped
      Trouble(0);
      buffer.clear();
      return;
    }
    uint8_t bits = port ? PortStatus() : 0;
    if (bits)
      Trouble(bits);
    else if (!WriteAll(buffer.data(), buffer.size()))
      Trouble(kPrinterIoError);
    buffer.clear();
  }

  void Put(const uint8_t* p, std::size_t n) {
    if (buffer.size() + n > kBufferSize) Flush();
    for (; n > kBufferSize; p += kBufferSize, n -= kBufferSize) {
      buffer.assign(p, p + kBufferSize);
      Flush();
    }
    buffer.insert(buffer.end(), p, p + n);
  }
  void Put(const std::vector<uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
  void Put(std::string_view text) {
    Put(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  void Put(uint8_t b) { Put(&b, 1); }
};

bool Dot(const GraphicsSurface& s, int x, int y, uint8_t background) {
  if (y > MaxY(s) || x > MaxX(s)) return false;
  return GetPixel(s, x, y) != background;
}

// Stop after a row or band: an error, or Esc typed.
bool Stop(Ui& ui, const PrinterOutput& out) {
  return out.status != 0 || EscapeTyped(ui);
}

bool PrintDeskjet(Ui& ui, const GraphicsSurface& s, const PrintSettings& p, PrinterOutput& out) {
  std::string dpi = MaxX(s) > 800 ? "150" : "100";
  out.Put(std::string{static_cast<char>(kEsc)} + "*t" + dpi + "R" + static_cast<char>(kEsc) +
          "*r0A");
  int bytes = (MaxX(s) + 1) / 8;
  std::string row_head = std::string{static_cast<char>(kEsc)} + "*b" + std::to_string(bytes) + "W";
  bool stopped = false;
  std::vector<uint8_t> row;
  for (int y = 0; y <= MaxY(s) && !stopped; ++y) {
    out.Put(row_head);
    row.clear();
    for (int x = 0; x <= MaxX(s); x += 8) {
      uint8_t b = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (Dot(s, x + bit, y, p.background)) b |= static_cast<uint8_t>(0x80 >> bit);
      row.push_back(b);
    }
    out.Put(row);
    stopped = Stop(ui, out);
  }
  out.Put(std::string{static_cast<char>(kEsc)} + "*rB");
  return !stopped;
}

bool PrintEpson(Ui& ui, const GraphicsSurface& s, const PrintSettings& p, PrinterOutput& out,
                bool pins24) {
  int max_x = MaxX(s);
  const std::vector<uint8_t>& mode = max_x <= 640   ? p.sequences[0]
                                     : max_x <= 720 ? p.sequences[1]
                                     : max_x <= 800 ? p.sequences[2]
                                                    : p.sequences[3];
  int columns = max_x + 1;
  // the three bytes of a 24-pin column: each row on three pins, rows 0..7 from the top
  constexpr uint8_t kPin24[8][3] = {{0xE0, 0, 0}, {0x1C, 0, 0},    {0x03, 0x80, 0}, {0, 0x70, 0},
                                    {0, 0x0E, 0}, {0, 0x01, 0xC0}, {0, 0, 0x38},    {0, 0, 0x07}};
  bool stopped = false;
  std::vector<uint8_t> band;
  for (int b = 0; b <= MaxY(s) / 8 && !stopped; ++b) {
    out.Put(mode);
    out.Put(static_cast<uint8_t>(columns % 256));
    out.Put(static_cast<uint8_t>(columns / 256));
    band.clear();
    for (int x = 0; x <= max_x; ++x) {
      uint8_t bytes[3] = {0, 0, 0};
      for (int r = 0; r < 8; ++r) {
        if (!Dot(s, x, 8 * b + r, p.background)) continue;
        if (pins24)
          for (int k = 0; k < 3; ++k) bytes[k] |= kPin24[r][k];
        else
          bytes[0] |= static_cast<uint8_t>(0x80 >> r);
      }
      band.insert(band.end(), bytes, bytes + (pins24 ? 3 : 1));
    }
    out.Put(band);
    out.Put("\r\n");
    stopped = Stop(ui, out);
  }
  return !stopped;
}

}  // namespace

int PrinterPortOf(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(UpperCp437(static_cast<uint8_t>(c)));
  if (upper == "PRN") return 0;
  if (upper.size() == 4 && upper.compare(0, 3, "LPT") == 0 && upper[3] >= '1' && upper[3] <= '3')
    return upper[3] - '1';
  return -1;
}

bool PrintChart(Ui& ui, const GraphicsSurface& s, const PrintSettings& p) {
  PrinterOutput out(ui, p.name);
  out.Put(p.sequences[kPrnabg]);
  bool whole = p.type == kHpDeskjet ? PrintDeskjet(ui, s, p, out)
                                    : PrintEpson(ui, s, p, out, p.type == kEpson24Pin);
  out.Put(p.sequences[kPrnabn]);
  out.Flush();
  if (!out.port && out.fd >= 0 && close(out.fd) != 0) out.Trouble(kPrinterIoError);
  if (!out.port) out.fd = -1;
  Beep(ui, 440, 150);
  return whole && out.status == 0;
}

}  // namespace zentar
