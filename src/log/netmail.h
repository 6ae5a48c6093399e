// FidoNet netmail pieces the reading log writes: the date text, the stored-message header, the
// type-2 packet header and packed-message header, the kludge lines and the terminators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace zentar {

// The own node, from ADDRSS.
struct FidoAddress {
  uint16_t net = 0, node = 0, point = 0;
};

constexpr std::size_t kStoredMessageHeaderSize = 190;
constexpr std::size_t kPacketHeaderSize = 58;

// "DD Mon YY  HH:MM:SS" and a NUL byte: 20 bytes.
std::string FidoDateText(const DateTime& t);

std::vector<uint8_t> StoredMessageHeader(const FidoAddress& own, const DateTime& t);
std::vector<uint8_t> PacketHeader(const FidoAddress& own, const DateTime& t);
std::vector<uint8_t> PackedMessageHeader(const FidoAddress& own, const DateTime& t);
// ^ATOPT (for a point) and ^APID lines that start the message text.
std::string NetmailKludges(const FidoAddress& own);

// What ends a stored message's text, and a packet's last message and the packet itself.
constexpr std::string_view kStoredMessageEnd{"\0", 1};
constexpr std::string_view kPacketEnd{"\0\0\0", 3};

}  // namespace zentar
