/*
 * Asks the kernel for a block of x86 IO ports and then moves single bytes through them; until Open
 * succeeds, In gives 0xFF and Out does nothing. On other processors the same methods compile to a
 * refusal, so callers need no conditional code.
 */
#include "platform/direct_port_io.h"

#include "platform/cp437.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define ZENTAR_HAVE_PORT_IO 1
#endif

namespace zentar {

constexpr int kPortCount = 16;

#ifdef ZENTAR_HAVE_PORT_IO

bool DirectPortIo::Open(uint16_t base, std::string& message) {
  if (ioperm(base, kPortCount, 1) != 0) {
    message = Utf8ToCp437(kNoPortAccessText);
    return false;
  }
  base_ = base;
  open_ = true;
  return true;
}

DirectPortIo::~DirectPortIo() {
  if (open_) ioperm(base_, kPortCount, 0);
}

// Only the ports granted by Open: any other would fault.
bool DirectPortIo::Granted(uint16_t port) const {
  // The lower limit must be tested too: the subtraction is done in int, so a port below base_
  // gives a negative number that would pass the upper limit. With base 0x300, port 0x30F passes
  // and 0x310 does not.
  return open_ && port >= base_ && port - base_ < kPortCount;
}

uint8_t DirectPortIo::In(uint16_t port) {
  return Granted(port) ? inb(port) : 0xFF;
}

void DirectPortIo::Out(uint16_t port, uint8_t value) {
  // outb takes the value first and the port second, the reverse of this method.
  if (Granted(port)) outb(value, port);
}

#else

bool DirectPortIo::Open(uint16_t, std::string& message) {
  message = Utf8ToCp437(kNoPortIoText);
  return false;
}
DirectPortIo::~DirectPortIo() = default;
uint8_t DirectPortIo::In(uint16_t) {
  return 0xFF;
}
void DirectPortIo::Out(uint16_t, uint8_t) {}

#endif

}  // namespace zentar
