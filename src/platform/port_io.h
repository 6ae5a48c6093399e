// 8-bit port input and output at a 16-bit address: the way the program reaches the teletext
// decoder card. The card on this machine is the simulator (sim/); direct port access on a real
// x86 machine would sit behind the same interface.
#pragma once

#include <cstdint>

namespace zentar {

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

// How the card's two bus lines are wired to the ports (see the decoder driver).
enum class PortWiring {
  kPortRead,    // the card decodes read accesses at base+0..3
  kSerialCard,  // read-modify-write of base+12, data sampled at base+14
  kLatch,       // a latch written at base, data sampled at base+1
};

}  // namespace zentar
