// Direct port access for a real decoder card on an x86 Linux machine (ioperm; needs root or
// CAP_SYS_RAWIO). Untested here: this machine has no card, and the tests use the simulator.
#pragma once

#include <string>

#include "platform/port_io.h"

namespace zentar {

inline constexpr const char* kNoPortAccessText =
    "Kein Zugriff auf die IO-Adresse der VT-Karte (fehlende Berechtigung)";
inline constexpr const char* kNoPortIoText = "Direkter Portzugriff auf diesem System nicht möglich";

class DirectPortIo : public PortIo {
 public:
  // Asks for the 16 ports from base on. False, with the message for the user, when refused.
  bool Open(uint16_t base, std::string& message);
  ~DirectPortIo() override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

 private:
  bool Granted(uint16_t port) const;
  uint16_t base_ = 0;
  bool open_ = false;
};

}  // namespace zentar
