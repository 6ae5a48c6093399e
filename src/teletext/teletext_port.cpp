#include "teletext/teletext_port.h"

#include "platform/direct_port_io.h"
#include "sim/broadcast_file.h"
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
  const std::string& file = c.text[kVtquel];
  if (!file.empty()) {
    out.broadcast = sim::OpenBroadcastFile(file, &message);
    out.port =
        std::make_unique<sim::SimulatedCard>(c.vtio_port, WiringOf(c), clock, out.broadcast.get());
    out.simulated = true;
    return true;
  }
  auto direct = std::make_unique<DirectPortIo>();
  if (!direct->Open(c.vtio_port, message)) return false;
  out.port = std::move(direct);
  return true;
}

}  // namespace zentar
