/*
 * Turns the settings into an open TeletextPort: a broadcast source feeding a simulated card when a
 * source is named, direct port access otherwise.
 */
#include "teletext/teletext_port.h"

#include "platform/direct_port_io.h"
#include "sim/broadcast_file.h"
#include "sim/broadcast_live.h"
#include "sim/card.h"

namespace zentar {

PortWiring WiringOf(const Config& c) {
  if (c.Byte(kVtser)) return PortWiring::kSerialCard;
  if (c.Byte(kVtpar)) return PortWiring::kLatch;
  return PortWiring::kPortRead;
}

bool OpenTeletextPort(const Config& c, Clock& clock, TeletextPort& out, std::string& message) {
  out = TeletextPort{};
  message.clear();
  const std::string& source = c.text[kVtquel];
  if (!source.empty()) {
    sim::SourceAddress address;
    if (!sim::ParseSourceAddress(source, address, &message)) return false;
    out.live = address.kind != sim::SourceKind::kFile;
    if (out.live) {
      out.broadcast = sim::OpenLiveBroadcast(address, &message);
      if (!out.broadcast) return false;
    } else {
      out.broadcast = sim::OpenBroadcastFile(source, &message);
    }
    // The card gets a raw pointer while out keeps ownership; TeletextPort declares broadcast
    // before port, so destruction takes the card down before the source it points to.
    out.port =
        std::make_unique<sim::SimulatedCard>(c.vtio_port, WiringOf(c), clock, out.broadcast.get());
    out.simulated = true;
    return true;
  }
  auto direct = std::make_unique<DirectPortIo>();
  // out.port stays null unless Open succeeds.
  if (!direct->Open(c.vtio_port, message)) return false;
  out.port = std::move(direct);
  return true;
}

}  // namespace zentar
