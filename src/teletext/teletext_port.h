// The decoder card a capture run talks to: the simulated card receiving the broadcast of
// VTQUEL at the address VTIO, or, without VTQUEL, the real card through direct port access.
// VTQUEL names a recording (a T42 stream or a DVB transport stream, played in a loop) or a
// live broadcast: udp://[@]ADDRESS:PORT or rtp://... (a multicast group is joined),
// http://HOST[:PORT]/PATH, "-" for standard input, a named pipe, or a DVB adapter's
// demultiplexer such as /dev/dvb/adapter0/demux0.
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
  bool live = false;  // the simulated card receives a live broadcast
};

// The wiring the settings name: VTSER wins over VTPAR.
PortWiring WiringOf(const Config& c);

// Opens the card of the settings. A broadcast file that cannot be read leaves the simulated
// card without a signal (the capture run then finds none) and says why in message. False, with
// the message, when a live broadcast cannot be opened or the real card's ports cannot be
// reached.
bool OpenTeletextPort(const Config& c, Clock& clock, TeletextPort& out, std::string& message);

}  // namespace zentar
