// Live broadcasts: the VTQUEL addresses, the framing of UDP/RTP datagrams and HTTP answers, the
// teletext of a transport stream read as it comes, the demultiplexer path against a recording,
// and the sources themselves over loopback sockets and a named pipe (signal lost when they
// stall, back when they send again).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "platform/cp437.h"
#include "sim/broadcast_live.h"
#include "sim/carousel.h"
#include "sim/dvb_ts.h"
#include "sim/live_stream.h"
#include "sim/page_text.h"
#include "temp_dir.h"

namespace zentar::sim {
namespace {

using Bytes = std::vector<uint8_t>;

CarouselPage MakePage(int page, int subpage, const std::string& label) {
  CarouselPage p;
  p.page = page;
  p.subcode = SubcodeFromSubpage(subpage);
  std::string text = "        " + label + " header\n";
  for (int r = 1; r < kPageRows; ++r) text += " " + label + " Zeile " + std::to_string(r) + "\n";
  p.rows = PageFromText(text);
  return p;
}

const std::vector<T42Packet>& Carousel() {
  static const auto packets = BuildCarousel(
      {MakePage(0x715, 1, "X1"), MakePage(0x715, 2, "X2"), MakePage(0x8A0, 0, "Y")}, {false, 400});
  return packets;
}

const Bytes& Ts() {
  static const Bytes ts = [] {
    Bytes b;
    WriteTeletextTs(Carousel(), 0x715, [&](const uint8_t* d, size_t n) {
      b.insert(b.end(), d, d + n);
      return true;
    });
    return b;
  }();
  return ts;
}

int PidOf(const Bytes& ts, size_t at) {
  return (ts[at + 1] & 0x1F) << 8 | ts[at + 2];
}

// The payload of a transport packet (after its adaptation field); empty when it has none.
Bytes PayloadOf(const Bytes& ts, size_t at) {
  const int control = ts[at + 3] >> 4 & 3;
  if (!(control & 1)) return {};
  size_t offset = 4 + (control == 3 ? 1 + ts[at + 4] : 0);
  return Bytes(ts.begin() + static_cast<long>(at + offset),
               ts.begin() + static_cast<long>(at + kTsPacketSize));
}

// The packets b must be a run of: what a live reader gets is what was sent, in order, with
// nothing in between (it starts late and the last frame may still be on its way).
::testing::AssertionResult RunOf(const std::vector<T42Packet>& got,
                                 const std::vector<T42Packet>& sent) {
  if (got.empty()) return ::testing::AssertionFailure() << "no packets";
  auto at = std::search(sent.begin(), sent.end(), got.begin(), got.end());
  if (at == sent.end())
    return ::testing::AssertionFailure() << got.size() << " packets are no run of what was sent";
  return ::testing::AssertionSuccess();
}

class LivePipes : public testing::InTempDir {};

TEST(LiveSources, Addresses) {
  const struct {
    const char* text;
    SourceKind kind;
    const char* host;
    int port;
    const char* path;
    const char* user;
  } good[] = {
      {"udp://@239.0.0.1:1234", SourceKind::kUdp, "239.0.0.1", 1234, "/", ""},
      {"udp://127.0.0.1:5004", SourceKind::kUdp, "127.0.0.1", 5004, "/", ""},
      {"UDP://@:1234", SourceKind::kUdp, "0.0.0.0", 1234, "/", ""},
      {"udp://@[ff15::1]:1234", SourceKind::kUdp, "ff15::1", 1234, "/", ""},
      {"rtp://@239.1.2.3:5000", SourceKind::kRtp, "239.1.2.3", 5000, "/", ""},
      {"http://tuner/auto/v1", SourceKind::kHttp, "tuner", 80, "/auto/v1", ""},
      {"http://192.168.1.5:9981/stream/channel/ab?profile=pass", SourceKind::kHttp, "192.168.1.5",
       9981, "/stream/channel/ab?profile=pass", ""},
      {"http://gast:geheim@box.fritz.box:8080", SourceKind::kHttp, "box.fritz.box", 8080, "/",
       "gast:geheim"},
      {"-", SourceKind::kStdin, "", 0, "/", ""},
      {"aufnahme.ts", SourceKind::kFile, "", 0, "/", ""},
  };
  for (const auto& c : good) {
    SourceAddress a;
    std::string error;
    ASSERT_TRUE(ParseSourceAddress(c.text, a, &error)) << c.text << ": " << error;
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
    EXPECT_EQ(a.path, c.path) << c.text;
    EXPECT_EQ(a.user, c.user) << c.text;
  }
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"udp://@239.0.0.1", "Ungültige Videotext-Quelle: udp://@239.0.0.1"},
      {"udp://@239.0.0.1:0", "Ungültige Videotext-Quelle: udp://@239.0.0.1:0"},
      {"udp://@239.0.0.1:70000", "Ungültige Videotext-Quelle: udp://@239.0.0.1:70000"},
      {"rtp://10.0.0.1@239.0.0.1:5000", "Quelladresse vor \"@\" wird nicht unterstützt: "},
      {"http://:80/x", "Ungültige Videotext-Quelle: http://:80/x"},
      {"http://host/a b", "Ungültige Videotext-Quelle: http://host/a b"},
      {"http://host/\x1b[2J", "Ungültige Videotext-Quelle: "},
      {"https://host/x", "HTTPS wird nicht unterstützt (nur http://): https://host/x"},
      {"rtsp://host/x", "Ungültige Videotext-Quelle: rtsp://host/x"},
  };
  for (const auto& c : bad) {
    SourceAddress a;
    std::string error;
    EXPECT_FALSE(ParseSourceAddress(c.text, a, &error)) << c.text;
    EXPECT_EQ(Cp437ToUtf8(error).rfind(c.error, 0), 0u) << c.text << ": " << Cp437ToUtf8(error);
  }
}

// An RTP packet around payload: version 2, csrc entries, an extension of ext words, padding.
Bytes Rtp(const Bytes& payload, int csrc = 0, int ext = -1, int padding = 0) {
  Bytes b = {static_cast<uint8_t>(0x80 | (ext >= 0 ? 0x10 : 0) | (padding ? 0x20 : 0) | csrc),
             33,
             0,
             1,
             0,
             0,
             0,
             0,
             0x12,
             0x34,
             0x56,
             0x78};
  b.resize(b.size() + 4 * static_cast<size_t>(csrc), 0xCC);
  if (ext >= 0) {
    b.insert(b.end(), {0xBE, 0xDE, 0, static_cast<uint8_t>(ext)});
    b.resize(b.size() + 4 * static_cast<size_t>(ext), 0xEE);
  }
  b.insert(b.end(), payload.begin(), payload.end());
  if (padding) {
    b.resize(b.size() + static_cast<size_t>(padding) - 1, 0);
    b.push_back(static_cast<uint8_t>(padding));
  }
  return b;
}

TEST(LiveSources, DatagramFraming) {
  const Bytes ts(Ts().begin(), Ts().begin() + 7 * kTsPacketSize);
  auto payload = [](DatagramStream& s, const Bytes& d) {
    size_t offset = 0, length = 0;
    if (!s.Payload(d.data(), d.size(), offset, length)) return Bytes{};
    return Bytes(d.begin() + static_cast<long>(offset),
                 d.begin() + static_cast<long>(offset + length));
  };
  // RTP in its forms: the payload is the transport stream
  for (const Bytes& d : {Rtp(ts), Rtp(ts, 2), Rtp(ts, 0, 1), Rtp(ts, 1, 0, 4)}) {
    DatagramStream s;
    EXPECT_EQ(payload(s, d), ts);
  }
  {
    DatagramStream s;
    EXPECT_EQ(payload(s, Rtp(ts)), ts);
    EXPECT_EQ(payload(s, Bytes(ts.begin() + 5, ts.end())), Bytes{}) << "no RTP packet";
    const Bytes one(ts.begin(), ts.begin() + kTsPacketSize);
    Bytes extended = Rtp(one, 0, 1);
    extended[15] = 200;
    EXPECT_EQ(payload(s, extended), Bytes{}) << "extension beyond the datagram";
    Bytes padded = Rtp(ts);
    padded.back() = 0xFF;
    padded[0] |= 0x20;
    EXPECT_EQ(payload(s, padded).size(), ts.size() - 0xFF + 12 - 12) << "padding within it";
    EXPECT_EQ(payload(s, {0x80, 33, 0, 1}), Bytes{}) << "shorter than a header";
  }
  // a plain stream, cut anywhere between datagrams: every byte belongs to it
  {
    DatagramStream s;
    const Bytes first(ts.begin(), ts.begin() + 1000), second(ts.begin() + 1000, ts.end());
    EXPECT_EQ(payload(s, first), first);
    EXPECT_EQ(payload(s, second), second);
    EXPECT_EQ(payload(s, Rtp(ts)), Rtp(ts)) << "a plain stream stays plain";
  }
}

TEST(LiveSources, HttpAnswers) {
  const std::string body = "0123456789abcdefghij";
  const struct Case {
    const char* name;
    std::string answer;
    HttpResponse::State state;
    std::string body;
    std::string error;
  } cases[] = {
      {"plain, to the end of the connection",
       "HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n" + body, HttpResponse::State::kBody,
       body, ""},
      {"with a length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + body,
       HttpResponse::State::kEnded, body.substr(0, 10), ""},
      {"in chunks",
       "HTTP/1.1 200 OK\r\ntransfer-encoding:  Chunked\r\n\r\n5\r\n01234\r\nf;x=y\r\n" +
           body.substr(5, 15) + "\r\n0\r\nX-Trailer: 1\r\n\r\n",
       HttpResponse::State::kEnded, body.substr(0, 20), ""},
      {"lines ending in LF alone", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\nabc\n",
       HttpResponse::State::kBody, "abc", ""},
      {"not found", "HTTP/1.1 404 Not Found\r\n\r\n", HttpResponse::State::kFailed, "",
       "HTTP-Status 404"},
      {"redirect", "HTTP/1.1 302 Found\r\nLocation: http://anders:81/x\r\n\r\n",
       HttpResponse::State::kFailed, "", "Weiterleitung"},
      {"no HTTP", "ICY 200 OK\r\n\r\n", HttpResponse::State::kFailed, "", "Keine HTTP-Antwort"},
      {"a head without end", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a'),
       HttpResponse::State::kFailed, "", "HTTP-Antwort mit zu langem Kopf"},
      {"a chunk size that is none", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       HttpResponse::State::kFailed, "", "Ungültige Blockgröße in der HTTP-Antwort"},
      {"a chunk size line without end",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(5000, '1'),
       HttpResponse::State::kFailed, "", "Ungültige Blockgröße in der HTTP-Antwort"},
      {"a chunk without its line end",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n",
       HttpResponse::State::kFailed, "ab", "Ungültige Blockgröße in der HTTP-Antwort"},
      {"a length that is none", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
       HttpResponse::State::kFailed, "", "Ungültige Länge in der HTTP-Antwort"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{7}, c.answer.size()}) {
      HttpResponse r;
      Bytes got;
      for (size_t at = 0; at < c.answer.size(); at += piece) {
        const size_t n = std::min(piece, c.answer.size() - at);
        r.Feed(reinterpret_cast<const uint8_t*>(c.answer.data()) + at, n, got);
      }
      EXPECT_EQ(r.state(), c.state) << c.name << ", pieces of " << piece;
      EXPECT_EQ(std::string(got.begin(), got.end()), c.body) << c.name << ", pieces of " << piece;
      EXPECT_EQ(Cp437ToUtf8(r.error()), c.error) << c.name;
    }
  }
  HttpResponse r;
  Bytes got;
  const std::string redirect = "HTTP/1.1 301 Moved\r\nlocation:  /neu \r\n\r\n";
  r.Feed(reinterpret_cast<const uint8_t*>(redirect.data()), redirect.size(), got);
  EXPECT_EQ(r.status(), 301);
  EXPECT_EQ(r.location(), "/neu");
}

// A transport stream read as it comes, in pieces of every size: the packets the file reader
// takes, but for the last frames, which libzvbi hands on only with the next ones.
TEST(LiveSources, TransportStreamAsItComes) {
  const Bytes& ts = Ts();
  const auto whole = TeletextPacketsFromTs(ts.data(), ts.size());
  ASSERT_EQ(whole.size(), Carousel().size());
  for (size_t piece : {1, 188, 1316, 1472, 100000}) {
    std::vector<T42Packet> got;
    LiveTsDecoder decoder(got);
    for (size_t at = 0; at < ts.size(); at += piece)
      decoder.Feed(ts.data() + at, std::min(piece, ts.size() - at));
    EXPECT_EQ(decoder.Pid(), 0x101);
    EXPECT_GE(got.size() + 64, whole.size()) << "pieces of " << piece;
    EXPECT_TRUE(RunOf(got, whole)) << "pieces of " << piece;
  }
  // Without tables the teletext is known by its PES packets, after 25 of them.
  Bytes bare;
  for (size_t i = 0; i < ts.size(); i += kTsPacketSize)
    if (PidOf(ts, i) == 0x101) bare.insert(bare.end(), ts.begin() + i, ts.begin() + i + 188);
  std::vector<T42Packet> got, thrice;
  for (int round = 0; round < 3; ++round) thrice.insert(thrice.end(), whole.begin(), whole.end());
  LiveTsDecoder decoder(got);
  for (int round = 0; round < 3; ++round)
    for (size_t at = 0; at < bare.size(); at += 1316)
      decoder.Feed(bare.data() + at, std::min<size_t>(1316, bare.size() - at));
  EXPECT_EQ(decoder.Pid(), 0x101);
  EXPECT_TRUE(RunOf(got, thrice));
  EXPECT_LE(got.size() + 24 * 32, thrice.size()) << "taken before the 25th PES packet";
  EXPECT_GE(got.size() + 26 * 32, thrice.size());
  // Started again (the stream was opened again), it searches anew.
  decoder.Restart();
  EXPECT_EQ(decoder.Pid(), std::nullopt);
}

// The PES packets of the teletext stream, as a demultiplexer's PES filter hands them over.
Bytes PesStream(const Bytes& ts) {
  Bytes pes;
  bool started = false;
  for (size_t i = 0; i < ts.size(); i += kTsPacketSize) {
    if (PidOf(ts, i) != 0x101) continue;
    started = started || (ts[i + 1] & 0x40);
    const Bytes p = PayloadOf(ts, i);
    if (started) pes.insert(pes.end(), p.begin(), p.end());
  }
  return pes;
}

TEST(LiveSources, PesStreams) {
  const Bytes& ts = Ts();
  const auto whole = TeletextPacketsFromTs(ts.data(), ts.size());
  const Bytes pes = PesStream(ts);
  const size_t frame = pes.size() / (whole.size() / 32);  // bytes of one PES packet
  ASSERT_EQ(pes.size() % frame, 0u);
  auto damaged = [&](auto change) {
    Bytes b = pes;
    change(b);
    return b;
  };
  const struct Case {
    const char* name;
    Bytes data;
    size_t lost_frames;
  } cases[] = {
      {"intact", pes, 0},
      {"garbage before and between packets", damaged([&](Bytes& b) {
         b.insert(b.begin() + static_cast<long>(3 * frame), {0, 0, 1, 0xBD, 0, 0, 1, 0xE0, 7});
         b.insert(b.begin(), 50, 0x47);
       }),
       0},
      {"a packet cut short", damaged([&](Bytes& b) {
         b.erase(b.begin() + static_cast<long>(5 * frame + 100),
                 b.begin() + static_cast<long>(5 * frame + 400));
       }),
       1},
      {"a packet without its length",
       damaged([&](Bytes& b) { b[2 * frame + 4] = b[2 * frame + 5] = 0; }), 1},
      {"another stream's packet", damaged([&](Bytes& b) { b[7 * frame + 3] = 0xC0; }), 1},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 184, 4096, 1000000}) {
      std::vector<T42Packet> got;
      PesTeletextReader reader(got);
      for (size_t at = 0; at < c.data.size(); at += piece)
        reader.Feed(c.data.data() + at, std::min(piece, c.data.size() - at));
      reader.Finish();
      EXPECT_EQ(got.size(), whole.size() - 32 * c.lost_frames) << c.name << ", pieces of " << piece;
      auto at = whole.begin();
      for (const auto& p : got) {
        at = std::find(at, whole.end(), p);
        ASSERT_NE(at, whole.end()) << c.name;
      }
    }
  }
}

// A recording seen through a demultiplexer device as the kernel shows it: a section a read
// from a section filter, the PES packets of a PES filter as a stream.
class RecordedDemux : public DemuxDevice {
 public:
  explicit RecordedDemux(Bytes ts, int refuse = 0) : ts_(std::move(ts)), refuse_(refuse) {}
  int StartSectionFilter(int pid, int table_id) override {
    if (refuse_) return errno = refuse_, -1;
    std::deque<Bytes> sections;
    for (size_t i = 0; i < ts_.size(); i += kTsPacketSize) {
      if (PidOf(ts_, i) != pid || !(ts_[i + 1] & 0x40)) continue;
      const Bytes p = PayloadOf(ts_, i);  // one section, at the pointer field
      const uint8_t* s = p.data() + 1 + p[0];
      const size_t total = 3 + ((s[1] & 0x0F) << 8 | s[2]);
      if (s[0] == table_id) sections.emplace_back(s, s + total);
    }
    started.push_back(pid);
    return Add(std::move(sections));
  }
  int StartPesFilter(int pid) override {
    std::deque<Bytes> pieces;
    if (pid == 0x101) {
      const Bytes pes = PesStream(ts_);
      for (size_t at = 0; at < pes.size(); at += 4096)
        pieces.emplace_back(pes.begin() + static_cast<long>(at),
                            pes.begin() + static_cast<long>(std::min(at + 4096, pes.size())));
    }
    pes_pid = pid;
    return Add(std::move(pieces));
  }
  long Read(int handle, uint8_t* data, size_t size) override {
    auto& q = reads_[handle];
    if (q.empty()) return 0;
    const size_t n = std::min(size, q.front().size());
    std::memcpy(data, q.front().data(), n);
    q.pop_front();
    return static_cast<long>(n);
  }
  void Stop(int handle) override { stopped.push_back(handle); }

  std::vector<int> started, stopped;
  int pes_pid = -1;

 private:
  int Add(std::deque<Bytes> reads) {
    reads_[next_] = std::move(reads);
    return next_++;
  }
  Bytes ts_;
  int refuse_;
  std::map<int, std::deque<Bytes>> reads_;
  int next_ = 3;
};

// Takes what a source gives for up to ms milliseconds, or until it has count packets.
std::vector<T42Packet> Take(PacketSource& source, size_t count, int ms) {
  std::vector<T42Packet> got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    T42Packet p;
    while (source.Next(p)) got.push_back(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return got;
}

TEST(LiveSources, DemuxDeviceFindsTheTeletextThroughPatAndPmt) {
  const Bytes& ts = Ts();
  const auto whole = TeletextPacketsFromTs(ts.data(), ts.size());
  auto device = std::make_unique<RecordedDemux>(ts);
  RecordedDemux& d = *device;
  std::string error;
  auto source = OpenDemuxBroadcast(std::move(device), "/dev/dvb/adapter0/demux0", &error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_TRUE(source->Live());
  const auto got = Take(*source, whole.size() - 32, 3000);
  EXPECT_EQ(d.started, (std::vector<int>{0, 0x100}));  // the PAT, then the PMT it names
  EXPECT_EQ(d.stopped.size(), 2u);                     // both once the PES filter runs
  EXPECT_EQ(d.pes_pid, 0x101);
  EXPECT_GE(got.size(), whole.size() - 32);
  EXPECT_TRUE(RunOf(got, whole));
  EXPECT_TRUE(source->Signal());

  // A programme without teletext: no PES filter, no signal.
  Bytes no_teletext = ts;
  for (size_t i = 0; i < no_teletext.size(); i += kTsPacketSize) {
    if (PidOf(no_teletext, i) != 0x100) continue;
    // the descriptor tag 0x56 of the PMT becomes another one; the CRC then fails, so fix it
    uint8_t* s = no_teletext.data() + i + 5;
    const size_t total = 3 + ((s[1] & 0x0F) << 8 | s[2]);
    for (size_t k = 12; k + 4 < total; ++k)
      if (s[k] == 0x56) s[k] = 0x59;
    uint32_t crc = 0xFFFFFFFF;
    for (size_t k = 0; k + 4 < total; ++k) {
      crc ^= static_cast<uint32_t>(s[k]) << 24;
      for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    for (int k = 0; k < 4; ++k) s[total - 4 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  }
  auto plain = std::make_unique<RecordedDemux>(no_teletext);
  RecordedDemux& p = *plain;
  source = OpenDemuxBroadcast(std::move(plain), "demux", &error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_TRUE(Take(*source, 1, 200).empty());
  EXPECT_FALSE(source->Signal());
  EXPECT_EQ(p.pes_pid, -1);

  // A device that refuses.
  source = OpenDemuxBroadcast(std::make_unique<RecordedDemux>(ts, ENODEV),
                              "/dev/dvb/adapter0/demux0", &error);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(Cp437ToUtf8(error),
            "DVB-Gerät nicht zu öffnen: /dev/dvb/adapter0/demux0 (Gerät nicht vorhanden)");
}

// A free UDP port of the loopback address.
int FreePort(int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class Sender {
 public:
  explicit Sender(int port) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to_.sin_port = htons(static_cast<uint16_t>(port));
  }
  ~Sender() { close(fd_); }
  void Send(const Bytes& d) {
    sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_;
  sockaddr_in to_{};
};

LiveOptions ShortTimes() {
  LiveOptions o;
  o.signal_hold_ms = 300;
  o.reopen_ms = 600;
  o.retry_ms = 100;
  o.connect_timeout_ms = 2000;
  return o;
}

std::unique_ptr<PacketSource> Open(const std::string& text, std::string& error) {
  SourceAddress a;
  if (!ParseSourceAddress(text, a, &error)) return nullptr;
  return OpenLiveBroadcast(a, &error, ShortTimes());
}

// UDP and RTP over loopback: the packets sent come out; the signal goes when the datagrams
// stop and comes back with them.
TEST(LiveSources, UdpAndRtpOverLoopback) {
  const Bytes& ts = Ts();
  const auto whole = TeletextPacketsFromTs(ts.data(), ts.size());
  for (bool rtp : {false, true}) {
    const int port = FreePort(SOCK_DGRAM);
    std::string error;
    auto source =
        Open((rtp ? "rtp://@127.0.0.1:" : "udp://127.0.0.1:") + std::to_string(port), error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_FALSE(source->Signal());
    Sender sender(port);
    auto send = [&](size_t from, size_t to) {
      for (size_t at = from; at < to; at += 1316) {
        const Bytes d(ts.begin() + static_cast<long>(at),
                      ts.begin() + static_cast<long>(std::min(at + 1316, to)));
        sender.Send(rtp ? Rtp(d) : d);
        if (at % (20 * 1316) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    const size_t half = ts.size() / 2 / 1316 * 1316;
    send(0, half);
    auto got = Take(*source, whole.size() / 2 - 64, 2000);
    EXPECT_TRUE(RunOf(got, whole)) << rtp;
    EXPECT_TRUE(source->Signal()) << rtp;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(source->Signal()) << rtp << ": the stream stalled";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // opened again meanwhile
    T42Packet p;
    source->Next(p);
    send(0, ts.size());
    got = Take(*source, whole.size() - 64, 2000);
    EXPECT_TRUE(RunOf(got, whole)) << rtp;
    EXPECT_GE(got.size(), whole.size() - 64) << rtp;
    EXPECT_TRUE(source->Signal()) << rtp << ": back";
  }
  // A port another socket holds.
  const int held = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(held, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string address = "udp://@127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  std::string error;
  EXPECT_EQ(Open(address, error), nullptr);
  EXPECT_EQ(Cp437ToUtf8(error),
            "Videotext-Quelle nicht zu öffnen: " + address + " (Adresse schon belegt)");
  close(held);
}

// A server for one test: answers each connection with the answer that is next in turn (the
// request it got is kept), then closes it.
class HttpServer {
 public:
  explicit HttpServer(std::vector<std::string> answers)
      : fd_(socket(AF_INET, SOCK_STREAM, 0)), answers_(std::move(answers)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    listen(fd_, 4);
    thread_ = std::thread([this] {
      for (const std::string& answer : answers_) {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = recv(c, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          request.append(buffer, static_cast<size_t>(n));
        }
        requests.push_back(request);
        for (size_t at = 0; at < answer.size(); at += 1000)
          send(c, answer.data() + at, std::min<size_t>(1000, answer.size() - at), MSG_NOSIGNAL);
        close(c);
      }
    });
  }
  ~HttpServer() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  int port = 0;
  std::vector<std::string> requests;

 private:
  int fd_;
  std::vector<std::string> answers_;
  std::thread thread_;
};

std::string Chunked(const Bytes& body) {
  std::string out =
      "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t at = 0; at < body.size(); at += 5000) {
    const size_t n = std::min<size_t>(5000, body.size() - at);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    out += size;
    out.append(reinterpret_cast<const char*>(body.data()) + at, n);
    out += "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST(LiveSources, HttpOverLoopback) {
  const Bytes& ts = Ts();
  const auto whole = TeletextPacketsFromTs(ts.data(), ts.size());
  {
    // a redirect, then the stream in chunks; after its end the source asks again
    HttpServer server(
        {"HTTP/1.1 302 Found\r\nLocation: /sendung?kanal=1\r\n\r\n", Chunked(ts), Chunked(ts)});
    std::string error;
    auto source =
        Open("http://gast:geheim@127.0.0.1:" + std::to_string(server.port) + "/tv/Ard", error);
    ASSERT_NE(source, nullptr) << error;
    auto got = Take(*source, whole.size() * 2 - 64, 4000);
    ASSERT_EQ(server.requests.size(), 3u);
    EXPECT_EQ(server.requests[0].rfind("GET /tv/Ard HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u);
    EXPECT_NE(server.requests[0].find("\r\nAuthorization: Basic Z2FzdDpnZWhlaW0=\r\n"),
              std::string::npos);
    EXPECT_EQ(server.requests[1].rfind("GET /sendung?kanal=1 HTTP/1.1\r\n", 0), 0u);
    // both rounds, each a run of what was sent
    ASSERT_GT(got.size(), whole.size());
    const auto second = std::search(got.begin() + 1, got.end(), whole.begin(), whole.begin() + 32);
    EXPECT_TRUE(RunOf({got.begin(), second}, whole));
    EXPECT_TRUE(RunOf({second, got.end()}, whole));
  }
  const struct {
    std::string answer, error;
  } refusals[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "HTTP-Status 404"},
      {"Guten Tag\r\n\r\n", "Keine HTTP-Antwort"},
      {"", "Verbindung ohne Antwort beendet"},
  };
  for (const auto& r : refusals) {
    HttpServer server({r.answer});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    std::string error;
    EXPECT_EQ(Open(url, error), nullptr) << r.error;
    EXPECT_EQ(error, "Videotext-Quelle nicht erreichbar: " + url + " (" + r.error + ")");
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)) + "/";
  std::string error;
  EXPECT_EQ(Open(url, error), nullptr);
  EXPECT_EQ(error, "Videotext-Quelle nicht erreichbar: " + url + " (Verbindung abgelehnt)");
}

// A named pipe: read as it comes; when its writer goes, it is opened again for the next.
TEST_F(LivePipes, NamedPipe) {
  const Bytes& ts = Ts();
  const auto whole = TeletextPacketsFromTs(ts.data(), ts.size());
  ASSERT_EQ(mkfifo("sendung.fifo", 0600), 0);
  std::string error;
  SourceAddress a;
  ASSERT_TRUE(ParseSourceAddress("sendung.fifo", a, &error));
  EXPECT_EQ(a.kind, SourceKind::kPipe);
  auto source = OpenLiveBroadcast(a, &error, ShortTimes());
  ASSERT_NE(source, nullptr) << error;
  for (int writer = 0; writer < 2; ++writer) {
    // a writer gets the pipe once the source has it open (again)
    int fd = -1;
    for (int i = 0; i < 400 && fd < 0; ++i) {
      fd = open("sendung.fifo", O_WRONLY | O_NONBLOCK);
      T42Packet p;
      if (fd < 0) source->Next(p), std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(fd, 0);
    fcntl(fd, F_SETFL, 0);
    const size_t part = ts.size() / 2 / kTsPacketSize * kTsPacketSize;
    const uint8_t* from = ts.data() + (writer == 0 ? 0 : part);
    ASSERT_EQ(write(fd, from, part), static_cast<ssize_t>(part));
    const auto got = Take(*source, whole.size() / 2 - 100, 2000);
    EXPECT_TRUE(RunOf(got, whole)) << "writer " << writer;
    EXPECT_TRUE(source->Signal());
    close(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(source->Signal());
  ASSERT_TRUE(ParseSourceAddress("fehlt/sendung.fifo", a, &error));
  EXPECT_EQ(a.kind, SourceKind::kFile) << "what does not exist is a recording's name";
}

}  // namespace
}  // namespace zentar::sim
