#include "log/netmail.h"

#include <algorithm>
#include <cstdio>

namespace zentar {

namespace {

constexpr std::string_view kFromName = "ZENTAR DPMI-Ver. 1.12";
constexpr std::string_view kToName = "Sysop";
constexpr std::string_view kSubject = "ZENTAR-Log";
constexpr std::string_view kStoredMessageFill("\x00\x00\x00\x00\x10\x19\x73\xB0", 8);
constexpr std::string_view kPacketFill(
    "\x00\x00\x00\x01\x00\x00\x00\x00\x02\x00\x02\x00\x00\x00\x00\x00\xD9\x04\x00\x00", 20);

void PutU16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutBytes(std::vector<uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A fixed field: the text, NUL-padded to size.
void PutField(std::vector<uint8_t>& out, std::string_view text, std::size_t size) {
  PutBytes(out, text.substr(0, size));
  out.insert(out.end(), size - std::min(text.size(), size), 0);
}

}  // namespace

std::string FidoDateText(const DateTime& t) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", t.day % 100, kMonths[month - 1],
                t.year % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::string text(buf);
  text += '\0';
  return text;
}

// Stored message header, 190 bytes:
//   offset size  field
//        0   36  fromUserName
//       36   36  toUserName
//       72   72  subject
//      144   20  DateTime
//      164    2  timesRead
//      166    2  destNode
//      168    2  origNode
//      170    2  cost
//      172    2  origNet
//      174    2  destNet
//      176    8  fill (00 00 00 00 10 19 73 B0)
//      184    2  replyTo
//      186    2  attribute
//      188    2  nextReply
std::vector<uint8_t> StoredMessageHeader(const FidoAddress& own, const DateTime& t) {
  std::vector<uint8_t> out;
  PutField(out, kFromName, 36);
  PutField(out, kToName, 36);
  PutField(out, kSubject, 72);
  PutBytes(out, FidoDateText(t));
  PutU16(out, 1);         // timesRead
  PutU16(out, own.node);  // destNode
  PutU16(out, own.node);  // origNode
  PutU16(out, 0);         // cost
  PutU16(out, own.net);   // origNet
  PutU16(out, own.net);   // destNet
  PutBytes(out, kStoredMessageFill);
  PutU16(out, 0);       // replyTo
  PutU16(out, 0x0101);  // private, local
  PutU16(out, 0);       // nextReply
  return out;
}

// Packet header, 58 bytes:
//   offset size  field
//        0    2  origNode
//        2    2  destNode
//        4    2  year
//        6    2  month (0..11)
//        8    2  day
//       10    2  hour
//       12    2  minute
//       14    2  second
//       16    2  baud
//       18    2  packet type (2)
//       20    2  origNet
//       22    2  destNet
//       24    1  prodCode
//       25    1  serialNo
//       26    8  password
//       34    2  origZone
//       36    2  destZone
//       38   20  fill
std::vector<uint8_t> PacketHeader(const FidoAddress& own, const DateTime& t) {
  std::vector<uint8_t> out;
  PutU16(out, own.node);
  PutU16(out, own.node);
  PutU16(out, static_cast<unsigned>(t.year));
  PutU16(out, static_cast<unsigned>(t.month - 1));
  PutU16(out, static_cast<unsigned>(t.day));
  PutU16(out, static_cast<unsigned>(t.hour));
  PutU16(out, static_cast<unsigned>(t.minute));
  PutU16(out, static_cast<unsigned>(t.second));
  PutU16(out, 0);  // baud
  PutU16(out, 2);  // packet type
  PutU16(out, own.net);
  PutU16(out, own.net);
  out.push_back(0xB6);  // prodCode
  out.push_back(0);     // serialNo
  out.insert(out.end(), 8, 0);
  PutU16(out, 2);  // origZone
  PutU16(out, 2);  // destZone
  PutBytes(out, kPacketFill);
  return out;
}

// Packed message header:
//   offset size  field
//        0    2  type (2)
//        2    2  origNode
//        4    2  destNode
//        6    2  origNet
//        8    2  destNet
//       10    2  attribute
//       12    2  cost
//       14   20  DateTime
//       34  var  toUserName, fromUserName, subject, each NUL-terminated
std::vector<uint8_t> PackedMessageHeader(const FidoAddress& own, const DateTime& t) {
  std::vector<uint8_t> out;
  PutU16(out, 2);
  PutU16(out, own.node);
  PutU16(out, own.node);
  PutU16(out, own.net);
  PutU16(out, own.net);
  PutU16(out, 0x0100);  // local
  PutU16(out, 0);       // cost
  PutBytes(out, FidoDateText(t));
  for (std::string_view s : {kToName, kFromName, kSubject}) {
    PutBytes(out, s);
    out.push_back(0);
  }
  return out;
}

std::string NetmailKludges(const FidoAddress& own) {
  std::string text;
  if (own.point != 0) text += "\x01TOPT " + std::to_string(own.point) + "\r";
  text += "\x01PID: ZENTAR\r";
  return text;
}

}  // namespace zentar
