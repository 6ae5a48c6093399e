// What the simulated card receives: teletext packets in the order they are on air.
#pragma once

#include <memory>
#include <string>

#include "sim/t42.h"

namespace zentar::sim {

class PacketSource {
 public:
  virtual ~PacketSource() = default;
  // The next packet on air. False when nothing is on air (an empty or unreadable source): the
  // card then reports no signal. A carousel never runs out; it starts again from its beginning.
  virtual bool Next(T42Packet& packet) = 0;
  // A live broadcast (received as it is sent, not played from a recording) keeps its own
  // pace: Next gives the packets that have come in and false when there are no more just now,
  // and Signal says whether packets keep coming.
  virtual bool Live() const { return false; }
  virtual bool Signal() { return true; }
};

// Packets a second of (virtual) time: 16 lines of the vertical blanking interval, 50 fields a
// second. The card takes packets from its source at this rate.
constexpr int kPacketsPerSecond = 800;

}  // namespace zentar::sim
