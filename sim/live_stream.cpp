#include "sim/live_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "sim/dvb_ts.h"

namespace zentar::sim {

namespace {

constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr size_t kMaxChunkLine = 256;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A port of 1..65535 in decimal digits.
bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(text);
  return port >= 1 && port <= 65535;
}

// "HOST:PORT", "[V6]:PORT" or, when a default port is given, "HOST"; false when it is none.
bool SplitHostPort(const std::string& text, std::string& host, int& port, int default_port) {
  std::string rest;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    const size_t colon = text.rfind(':');
    host = text.substr(0, colon);
    rest = colon == std::string::npos ? "" : text.substr(colon);
    if (host.find(':') != std::string::npos) return false;  // a bare IPv6 address
  }
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' &&
        c != ':')
      return false;
  if (rest.empty()) {
    port = default_port;
    return default_port > 0;
  }
  return rest[0] == ':' && ParsePort(rest.substr(1), port);
}

bool Invalid(const std::string& text, std::string* error) {
  if (error) *error = std::string("Ungültige Videotext-Quelle: "_cp) + text;
  return false;
}

}  // namespace

bool ParseSourceAddress(const std::string& text, SourceAddress& address, std::string* error) {
  address = SourceAddress{};
  address.text = text;
  if (text == "-") {
    address.kind = SourceKind::kStdin;
    return true;
  }
  const bool udp = StartsWithNoCase(text, "udp://"), rtp = StartsWithNoCase(text, "rtp://");
  if (udp || rtp) {
    address.kind = udp ? SourceKind::kUdp : SourceKind::kRtp;
    std::string rest = text.substr(6);
    // "@" before the address means: listen there (a group or an address of this machine)
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
      if (at != 0) {
        if (error)
          *error = std::string("Quelladresse vor \"@\" wird nicht unterstützt: "_cp) + text;
        return false;
      }
      rest.erase(0, 1);
    }
    if (!rest.empty() && rest[0] == ':') rest.insert(0, "0.0.0.0");
    if (!SplitHostPort(rest, address.host, address.port, 0) || address.host.empty())
      return Invalid(text, error);
    return true;
  }
  if (StartsWithNoCase(text, "https://")) {
    if (error) *error = std::string("HTTPS wird nicht unterstützt (nur http://): "_cp) + text;
    return false;
  }
  if (StartsWithNoCase(text, "http://")) {
    address.kind = SourceKind::kHttp;
    std::string rest = text.substr(7);
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    address.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      address.user = authority.substr(0, at);
      authority.erase(0, at + 1);
    }
    for (char c : address.path + address.user)
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return Invalid(text, error);
    if (!SplitHostPort(authority, address.host, address.port, 80) || address.host.empty())
      return Invalid(text, error);
    return true;
  }
  if (text.find("://") != std::string::npos) return Invalid(text, error);
  // a path: a recording, or a named pipe or device that gives the broadcast as it comes
  std::string name = text;
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) {
    name = ResolveDosPath(text);
    if (stat(name.c_str(), &st) != 0) return true;  // a file; not found is the file's message
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode)) {
    const std::string base = Lower(name.substr(name.find_last_of('/') + 1));
    address.kind =
        S_ISCHR(st.st_mode) && base.rfind("demux", 0) == 0 ? SourceKind::kDemux : SourceKind::kPipe;
    address.text = name;
  }
  return true;
}

namespace {

// The payload of an RTP packet; false when the datagram is none.
bool RtpPayload(const uint8_t* data, size_t size, size_t& offset, size_t& length) {
  if (size < 12 || (data[0] >> 6) != 2) return false;
  size_t at = 12 + 4 * static_cast<size_t>(data[0] & 0x0F);
  if (data[0] & 0x10) {  // header extension: 4 bytes and its length in words
    if (at + 4 > size) return false;
    at += 4 + 4 * static_cast<size_t>(data[at + 2] << 8 | data[at + 3]);
  }
  size_t end = size;
  if (data[0] & 0x20) {  // padding: its count in the last byte
    const size_t pad = data[size - 1];
    if (pad == 0 || pad > end) return false;
    end -= pad;
  }
  if (at >= end) return false;
  offset = at;
  length = end - at;
  return true;
}

}  // namespace

bool DatagramStream::Payload(const uint8_t* data, size_t size, size_t& offset, size_t& length) {
  if (form_ == Form::kUnknown) {
    if (RtpPayload(data, size, offset, length) && data[offset] == 0x47)
      form_ = Form::kRtp;
    else if (size > 0 && data[0] == 0x47)
      form_ = Form::kPlain;
  }
  if (form_ == Form::kRtp) return RtpPayload(data, size, offset, length);
  offset = 0;
  length = size;
  return size > 0;
}

// ---- HTTP ----

void HttpResponse::Fail(const std::string& why) {
  state_ = State::kFailed;
  if (error_.empty()) error_ = why;
}

// One line of the head; false when the head is over.
bool HttpResponse::HeaderLine(const std::string& line) {
  if (!status_seen_) {
    status_seen_ = true;
    // "HTTP/1.1 200 OK"
    if (line.size() < 12 || line.compare(0, 5, "HTTP/") != 0 || line[8] != ' ' ||
        !std::isdigit(static_cast<unsigned char>(line[9])) ||
        !std::isdigit(static_cast<unsigned char>(line[10])) ||
        !std::isdigit(static_cast<unsigned char>(line[11]))) {
      Fail("Keine HTTP-Antwort");
      return false;
    }
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return true;
  }
  if (line.empty()) {
    if (status_ == 200) {
      state_ = State::kBody;
    } else if (status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 ||
               status_ == 308) {
      Fail(location_.empty() ? "Weiterleitung ohne Ziel" : "Weiterleitung");
    } else {
      Fail("HTTP-Status " + std::to_string(status_));
    }
    return false;
  }
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return true;
  const std::string name = Lower(line.substr(0, colon));
  std::string value = line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t") + 1);
  if (name == "transfer-encoding") {
    chunked_ = Lower(value).find("chunked") != std::string::npos;
  } else if (name == "content-length") {
    if (value.empty() || value.size() > 18 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      Fail(std::string("Ungültige Länge in der HTTP-Antwort"_cp));
      return false;
    }
    remaining_ = std::stoull(value);
  } else if (name == "location") {
    location_ = value.substr(0, 1024);
  }
  return true;
}

void HttpResponse::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& body) {
  size_t pos = 0;
  while (state_ == State::kHeaders && pos < size) {
    const uint8_t c = data[pos++];
    if (++header_bytes_ > kMaxHeaderBytes) {
      Fail("HTTP-Antwort mit zu langem Kopf");
      return;
    }
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      const std::string line = std::move(line_);
      line_.clear();
      if (!HeaderLine(line)) break;
    } else {
      line_.push_back(static_cast<char>(c));
    }
  }
  if (state_ == State::kBody && remaining_ && *remaining_ == 0 && !chunked_) state_ = State::kEnded;
  if (state_ == State::kBody && pos < size) Body(data + pos, size - pos, body);
}

void HttpResponse::Body(const uint8_t* data, size_t size, std::vector<uint8_t>& body) {
  if (!chunked_) {
    size_t n = size;
    if (remaining_) {
      n = static_cast<size_t>(std::min<uint64_t>(n, *remaining_));
      *remaining_ -= n;
      if (*remaining_ == 0) state_ = State::kEnded;
    }
    body.insert(body.end(), data, data + n);
    return;
  }
  size_t pos = 0;
  while (pos < size && state_ == State::kBody) {
    switch (chunk_) {
      case Chunk::kData: {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - pos, chunk_left_));
        body.insert(body.end(), data + pos, data + pos + n);
        pos += n;
        chunk_left_ -= n;
        if (chunk_left_ == 0) chunk_ = Chunk::kDataEnd;
        break;
      }
      case Chunk::kSize:
      case Chunk::kDataEnd:
      case Chunk::kTrailer: {
        const uint8_t c = data[pos++];
        if (c != '\n') {
          if (line_.size() >= kMaxChunkLine) {
            Fail(std::string("Ungültige Blockgröße in der HTTP-Antwort"_cp));
            return;
          }
          line_.push_back(static_cast<char>(c));
          break;
        }
        std::string line = std::move(line_);
        line_.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (chunk_ == Chunk::kDataEnd) {
          if (!line.empty()) {
            Fail(std::string("Ungültige Blockgröße in der HTTP-Antwort"_cp));
            return;
          }
          chunk_ = Chunk::kSize;
        } else if (chunk_ == Chunk::kTrailer) {
          if (line.empty()) state_ = State::kEnded;
        } else {
          const std::string digits = line.substr(0, line.find(';'));
          const size_t end = digits.find_last_not_of(" \t") + 1;
          if (end == 0 || end > 15 ||
              digits.substr(0, end).find_first_not_of("0123456789abcdefABCDEF") !=
                  std::string::npos) {
            Fail(std::string("Ungültige Blockgröße in der HTTP-Antwort"_cp));
            return;
          }
          chunk_left_ = std::stoull(digits.substr(0, end), nullptr, 16);
          chunk_ = chunk_left_ == 0 ? Chunk::kTrailer : Chunk::kData;
        }
        break;
      }
    }
  }
}

// ---- Transport streams that go on ----

struct LiveTsDecoder::State {
  explicit State(std::vector<T42Packet>& packets) : packets(packets) {}
  std::vector<T42Packet>& packets;
  std::unique_ptr<TeletextPidSearch> search = std::make_unique<TeletextPidSearch>();
  std::unique_ptr<TsTeletextReader> reader;
  std::optional<int> pid;
};

LiveTsDecoder::LiveTsDecoder(std::vector<T42Packet>& packets)
    : state_(std::make_unique<State>(packets)) {}

LiveTsDecoder::~LiveTsDecoder() = default;

void LiveTsDecoder::Feed(const uint8_t* data, size_t size) {
  State& s = *state_;
  if (!s.reader) {
    s.search->Feed(data, size);
    s.pid = s.search->Decided();
    if (!s.pid) return;
    s.search.reset();
    s.reader = std::make_unique<TsTeletextReader>(*s.pid, s.packets);
  }
  s.reader->Feed(data, size);
}

void LiveTsDecoder::Restart() {
  State& s = *state_;
  s.reader.reset();
  s.pid.reset();
  s.search = std::make_unique<TeletextPidSearch>();
}

std::optional<int> LiveTsDecoder::Pid() const {
  return state_->pid;
}

}  // namespace zentar::sim
