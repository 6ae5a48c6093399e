// The decoder card a capture run talks to: the simulated card receiving the broadcast file of
// VTQUEL (a T42 stream or a DVB recording) at the address VTIO, or, without VTQUEL, the real
// card through direct port access.
#pragma once

#include <memory>
#include <string>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/port_io.h"
#include "sim/broadcast.h"

namespace zentar {

struct TeletextPort {
  std::unique_ptr<sim::PacketSource> broadcast;  // what the simulated card receives
  std::unique_ptr<PortIo> port;
  bool simulated = false;
};

// The wiring the settings name: VTSER wins over VTPAR.
PortWiring WiringOf(const Config& c);

// Opens the card of the settings. A broadcast file that cannot be read leaves the simulated
// card without a signal (the capture run then finds none) and says why in message. False, with
// the message, when the real card's ports cannot be reached.
bool OpenTeletextPort(const Config& c, Clock& clock, TeletextPort& out, std::string& message);

}  // namespace zentar
