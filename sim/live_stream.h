// What a live broadcast is made of before the card sees it: the address in VTQUEL, the RTP
// datagrams and HTTP responses that carry a transport stream, and the teletext taken out of
// a transport stream that never ends. Only parsing here; sockets and devices are in
// broadcast_live.h. Everything read comes from the network and is checked against its bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/t42.h"

namespace zentar::sim {

enum class SourceKind {
  kFile,   // a recording, played in a loop
  kUdp,    // udp://[@]ADDRESS:PORT, a multicast group is joined
  kRtp,    // rtp://[@]ADDRESS:PORT, the same with RTP headers
  kHttp,   // http://[USER:PASSWORD@]HOST[:PORT][/PATH]
  kStdin,  // "-"
  kPipe,   // a named pipe or another device that gives a stream
  kDemux,  // a DVB adapter's demultiplexer, /dev/dvb/adapterN/demuxM
};

struct SourceAddress {
  SourceKind kind = SourceKind::kFile;
  std::string text;  // as given (a file's name, the URL)
  std::string host;  // udp, rtp: the address listened on or the group; http: the server
  int port = 0;
  std::string path = "/";  // http: the path with its query
  std::string user;        // http: "USER:PASSWORD" for basic authorisation, or empty
};

// The kind of source a VTQUEL value names, by its form: a URL, "-", or a path, which names a
// named pipe or a device when the file system says so (a demultiplexer when its name starts
// with "demux"). False with a German message in error when a URL is malformed.
bool ParseSourceAddress(const std::string& text, SourceAddress& address, std::string* error);

// The MPEG transport stream in the datagrams of a UDP or RTP source. The first datagram that
// is an RTP packet (version 2) with a transport packet after its header makes the source one
// of RTP packets: from then on each datagram's payload is taken (its CSRC list, header
// extension and padding taken off), and a datagram that is no such packet is dropped. A
// datagram that starts with a sync byte first makes it a plain one: the datagrams are the
// stream's bytes as they come (a sender may cut transport packets between datagrams).
class DatagramStream {
 public:
  // The part of the datagram that belongs to the stream; false when none does.
  bool Payload(const uint8_t* data, size_t size, size_t& offset, size_t& length);

 private:
  enum class Form { kUnknown, kPlain, kRtp };
  Form form_ = Form::kUnknown;
};

// The answer of an HTTP server, read as it comes: the status line and the header lines (at
// most 16 KB together), then the body, plain, up to its Content-Length, or in chunks.
class HttpResponse {
 public:
  enum class State { kHeaders, kBody, kEnded, kFailed };
  // Takes the bytes that came and appends what belongs to the body.
  void Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& body);
  State state() const { return state_; }
  int status() const { return status_; }
  // For a redirect (301, 302, 303, 307, 308): the Location header.
  const std::string& location() const { return location_; }
  // Why the state is kFailed (German).
  const std::string& error() const { return error_; }

 private:
  enum class Chunk { kSize, kData, kDataEnd, kTrailer };
  void Fail(const std::string& why);
  bool HeaderLine(const std::string& line);
  void Body(const uint8_t* data, size_t size, std::vector<uint8_t>& body);
  State state_ = State::kHeaders;
  std::string line_;
  size_t header_bytes_ = 0;
  bool status_seen_ = false, chunked_ = false;
  int status_ = 0;
  std::optional<uint64_t> remaining_;  // of a body with a Content-Length
  Chunk chunk_ = Chunk::kSize;
  uint64_t chunk_left_ = 0;
  std::string location_, error_;
};

// The teletext of a transport stream that goes on and on: the teletext stream is searched
// as TeletextPidSearch decides for a live stream, then read as TsTeletextReader reads it.
// The piece in which the search settles goes to the reader too.
class LiveTsDecoder {
 public:
  explicit LiveTsDecoder(std::vector<T42Packet>& packets);
  ~LiveTsDecoder();
  LiveTsDecoder(const LiveTsDecoder&) = delete;
  LiveTsDecoder& operator=(const LiveTsDecoder&) = delete;
  void Feed(const uint8_t* data, size_t size);
  // Starts the search again (the stream was opened again, or its teletext went away).
  void Restart();
  std::optional<int> Pid() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zentar::sim
