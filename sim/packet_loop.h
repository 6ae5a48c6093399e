// A broadcast that sends the same packets over and over, as a teletext carousel does.
#pragma once

#include <utility>
#include <vector>

#include "sim/broadcast.h"

namespace zentar::sim {

class PacketLoop : public PacketSource {
 public:
  explicit PacketLoop(std::vector<T42Packet> packets) : packets_(std::move(packets)) {}
  bool Next(T42Packet& packet) override {
    if (packets_.empty()) return false;
    packet = packets_[next_];
    next_ = (next_ + 1) % packets_.size();
    return true;
  }
  size_t size() const { return packets_.size(); }

 private:
  std::vector<T42Packet> packets_;
  size_t next_ = 0;
};

}  // namespace zentar::sim
