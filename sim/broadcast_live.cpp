/*
 * Receives teletext as it is sent, from UDP or RTP datagrams, an HTTP server, standard input, a
 * pipe or a DVB demultiplexer, and hands it out packet by packet without waiting. There is no
 * thread: Next and Signal call Pump, which reads what has come in, lets the decoders fill packets_
 * and moves that to queue_. Pump also reopens a source that fell silent, ended or failed, using
 * the time stamps that the readers keep. Open must succeed before the source is given out, and for
 * HTTP it alone waits, until the head of the answer is there.
 */
#include "sim/broadcast_live.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/dvb/dmx.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "sim/dvb_ts.h"

namespace zentar::sim {

namespace {

// At 800 packets a second this is 48,000 packets; TakePackets drops the oldest beyond that.
constexpr size_t kMaxQueued = size_t{60} * kPacketsPerSecond;  // a minute of packets
constexpr size_t kReadBudget = size_t{8} << 20;                // bytes taken in one go at most
constexpr int kPumpEveryMs = 5;
constexpr int kMaxRedirects = 3;
constexpr size_t kMaxSectionFilters = 16;
constexpr int kSocketBuffer = 8 << 20;
constexpr int kPipeBuffer = 1 << 20;
constexpr unsigned long kDemuxBuffer = 1 << 20;

// The monotonic clock does not jump when the time of day is set, so time-outs measured with it
// hold.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// The reason of a failed system call, in German.
std::string ErrorText(int err) {
  switch (err) {
    case ENOENT:
      return "nicht vorhanden";
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case EADDRINUSE:
      return "Adresse schon belegt";
    case EADDRNOTAVAIL:
      return std::string("Adresse gehört nicht zu diesem Rechner"_cp);
    case ECONNREFUSED:
      return "Verbindung abgelehnt";
    case ETIMEDOUT:
      return "keine Antwort";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return "Rechner nicht erreichbar";
    case ECONNRESET:
    case EPIPE:
      return "Verbindung abgebrochen";
    case EBUSY:
      return std::string("Gerät belegt"_cp);
    case ENODEV:
    case ENXIO:
      return std::string("Gerät nicht vorhanden"_cp);
    case EINVAL:
    case ENOTTY:
      return std::string("Gerät oder Adresse passt nicht"_cp);
    default:
      // A code without a text of its own is shown by its number: EIO gives "Fehler 5".
      return "Fehler " + std::to_string(err);
  }
}

// Three bytes become four digits of six bits each; a short last group is filled up with equals
// signs. "a:b" gives "YTpi", and "a" alone gives "YQ==".
std::string Base64(const std::string& text) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(text[i]) << 16;
    if (i + 1 < text.size()) v |= static_cast<uint8_t>(text[i + 1]) << 8;
    if (i + 2 < text.size()) v |= static_cast<uint8_t>(text[i + 2]);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < text.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < text.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// The demultiplexer device of the machine: one open of the device a filter.
class DvbDemux : public DemuxDevice {
 public:
  explicit DvbDemux(std::string path) : path_(std::move(path)) {}
  int StartSectionFilter(int pid, int table_id) override {
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    dmx_sct_filter_params f{};
    f.pid = static_cast<uint16_t>(pid);
    // The first byte of a section is its table id; the mask 0xFF compares all of its bits, so
    // other tables on the same PID are not delivered.
    f.filter.filter[0] = static_cast<uint8_t>(table_id);
    f.filter.mask[0] = 0xFF;
    f.flags = DMX_IMMEDIATE_START | DMX_CHECK_CRC;
    return Started(fd, ioctl(fd, DMX_SET_FILTER, &f));
  }
  int StartPesFilter(int pid) override {
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    ioctl(fd, DMX_SET_BUFFER_SIZE, kDemuxBuffer);  // the default holds little more than a second
    dmx_pes_filter_params p{};
    p.pid = static_cast<uint16_t>(pid);
    p.input = DMX_IN_FRONTEND;
    // The tap output delivers the PES packets of this one PID to reads on this same descriptor.
    p.output = DMX_OUT_TAP;
    p.pes_type = DMX_PES_OTHER;
    p.flags = DMX_IMMEDIATE_START;
    return Started(fd, ioctl(fd, DMX_SET_PES_FILTER, &p));
  }
  // Returns the number of bytes, 0 when there is nothing just now, and -1 for an error after which
  // the caller closes the source.
  long Read(int handle, uint8_t* data, size_t size) override {
    for (;;) {
      const ssize_t n = read(handle, data, size);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      // EOVERFLOW: the device's buffer ran over and lost data; reading goes on
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EOVERFLOW || errno == ETIMEDOUT)
        return 0;
      return -1;
    }
  }
  void Stop(int handle) override {
    ioctl(handle, DMX_STOP);
    close(handle);
  }

 private:
  static int Started(int fd, int result) {
    if (result == 0) return fd;
    // close may change errno, but the callers build their message from it, so the reason of the
    // failed ioctl is put back afterwards.
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  std::string path_;
};

class LiveBroadcast : public PacketSource {
 public:
  LiveBroadcast(SourceAddress address, const LiveOptions& options,
                std::unique_ptr<DemuxDevice> demux)
      : address_(std::move(address)), options_(options), demux_(std::move(demux)) {}
  ~LiveBroadcast() override { Close(); }
  // Not copyable: decoder_ refers to this object's own packets_, and the destructor closes the
  // descriptor and the filters.
  LiveBroadcast(const LiveBroadcast&) = delete;
  LiveBroadcast& operator=(const LiveBroadcast&) = delete;

  // The first opening: HTTP waits for the head of the answer (at most the connect time-out).
  bool Open(std::string* error) {
    // For sources other than HTTP a successful opening is enough; whether teletext comes is seen
    // later through Signal.
    if (!Start(error)) return false;
    if (address_.kind != SourceKind::kHttp) return true;
    const int64_t deadline = NowMs() + options_.connect_timeout_ms;
    answered_ = false;
    // PumpHttp moves the connection on and clears open_ on failure. The descriptor and the wanted
    // event are set up anew in each round, because a redirect replaces the connection underneath.
    while (open_ && !answered_) {
      const int64_t left = deadline - NowMs();
      if (left <= 0) {
        Close();
        error_ = ErrorText(ETIMEDOUT);
        break;
      }
      // While connecting or sending, the socket is waited on for writing; once the request is out,
      // for the answer.
      pollfd p{fd_, static_cast<short>(http_ == Http::kResponse ? POLLIN : POLLOUT), 0};
      poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100)));
      PumpHttp(NowMs());
    }
    if (answered_) return true;  // even when the answer has ended already
    if (error_.empty()) error_ = "keine Sendung";
    if (error) *error = "Videotext-Quelle nicht erreichbar: " + address_.text + " (" + error_ + ")";
    return false;
  }

  bool Next(T42Packet& packet) override {
    // The source is read only when the queue has run dry, so packets leave in the order they came
    // in.
    if (queue_.empty()) Pump();
    if (queue_.empty()) return false;
    packet = queue_.front();
    queue_.pop_front();
    return true;
  }
  bool Live() const override { return true; }
  bool Signal() override {
    // Pumps by itself, so the answer is current even when Next is not being called.
    Pump();
    // last_teletext_ starts at 0, and shortly after the machine starts the monotonic clock is near
    // 0 too. Without seen_teletext_ that could pass for a signal.
    return seen_teletext_ && NowMs() - last_teletext_ < options_.signal_hold_ms;
  }

 private:
  enum class Http { kConnecting, kRequest, kResponse, kBody };

  // Opens the source without waiting; false with the reason.
  bool Start(std::string* error) {
    Close();
    const int64_t now = NowMs();
    // The silence and search times count from the opening; old stamps would make Pump close the
    // new source at once.
    last_bytes_ = search_started_ = now;
    decoder_.Restart();
    datagrams_ = DatagramStream{};
    bool ok = false;
    switch (address_.kind) {
      case SourceKind::kUdp:
      case SourceKind::kRtp:
        ok = StartDatagrams(error);
        break;
      case SourceKind::kHttp:
        // Each opening starts at the address given by the user with a fresh count of redirects,
        // not at the place the last redirect led to.
        redirects_ = 0;
        target_ = address_;
        ok = StartHttp(error);
        break;
      case SourceKind::kStdin:
        ok = StartStdin(error);
        break;
      case SourceKind::kPipe:
        ok = StartPipe(error);
        break;
      case SourceKind::kDemux:
        ok = StartDemux(error);
        break;
      case SourceKind::kFile:
        if (error) *error = "Keine Live-Quelle: " + address_.text;
        break;
    }
    open_ = ok;
    return ok;
  }

  // Can be called in any state, also twice: each handle is reset once it is given back. Packets
  // already queued stay and are still handed out by Next.
  void Close() {
    if (demux_) {
      for (const auto& [pid, handle] : sections_) demux_->Stop(handle);
      if (pes_handle_ >= 0) demux_->Stop(pes_handle_);
    }
    sections_.clear();
    pes_handle_ = -1;
    // The reader is finished before it goes, and TakePackets at the end moves to the queue
    // whatever it still put into packets_.
    if (pes_reader_) pes_reader_->Finish();
    pes_reader_.reset();
    search_.reset();
    if (fd_ >= 0) {
      if (fd_ == 0) {
        // Standard input is not ours to close. Its non-blocking flag belongs to the open file,
        // which other processes such as the shell may share, so the former flags are put back.
        fcntl(0, F_SETFL, stdin_flags_);
      } else {
        close(fd_);
      }
    }
    fd_ = -1;
    open_ = false;
    TakePackets();
  }

  // Failed to open with errno: the message, false.
  bool Failed(std::string* error, const std::string& what, int err) {
    // Greater than 0, not from 0 on: standard input must stay open. The caller passes errno by
    // value, so this close cannot spoil the reason shown.
    if (fd_ > 0) close(fd_);
    fd_ = -1;
    if (error) *error = what + address_.text + " (" + ErrorText(err) + ")";
    return false;
  }

  bool StartDatagrams(std::string* error) {
    const std::string what = std::string("Videotext-Quelle nicht zu öffnen: "_cp);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address_.port);
    if (getaddrinfo(address_.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
      if (error) *error = "Adresse nicht gefunden: " + address_.text;
      return false;
    }
    // Frees the address list on every way out of the function; only its first entry is used.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, freeaddrinfo);
    fd_ = socket(found->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return Failed(error, what, errno);
    // big enough for the pauses of a page read (half a second of a whole multiplex)
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &kSocketBuffer, sizeof kSocketBuffer) != 0)
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    bool group = false;
    if (found->ai_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
      group = IN_MULTICAST(ntohl(a->sin_addr.s_addr));
    } else if (found->ai_family == AF_INET6) {
      group =
          IN6_IS_ADDR_MULTICAST(&reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr);
    }
    const int on = 1;
    // other receivers of the same group may listen on the port too
    if (group) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // For a group the socket is bound to the group address itself, so on Linux datagrams sent to
    // other groups on the same port do not arrive here.
    if (bind(fd_, found->ai_addr, found->ai_addrlen) != 0) return Failed(error, what, errno);
    if (group && found->ai_family == AF_INET) {
      // The interface is left at zero, which lets the kernel choose it by its routes.
      ip_mreqn m{};
      m.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
      if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0)
        return Failed(error, what, errno);
    } else if (group) {
      ipv6_mreq m{};
      m.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr;
      if (setsockopt(fd_, IPPROTO_IPV6, IPV6_JOIN_GROUP, &m, sizeof m) != 0)
        return Failed(error, what, errno);
    }
    return true;
  }

  bool StartHttp(std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target_.port);
    if (getaddrinfo(target_.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
      error_ = "Rechner nicht gefunden";
      if (error) *error = "Rechner nicht gefunden: " + target_.host;
      return false;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, freeaddrinfo);
    const std::string what = "Videotext-Quelle nicht erreichbar: ";
    fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return Failed(error, what, errno);
    // On a non-blocking socket EINPROGRESS is the normal case; whether the connection came about
    // is asked in PumpHttp.
    if (connect(fd_, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) {
      error_ = ErrorText(errno);
      return Failed(error, what, errno);
    }
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    http_ = Http::kConnecting;
    // One deadline covers connection, request and head of the answer. A redirect comes through
    // here again and gets a new one, while Open keeps its own limit over all of them.
    http_deadline_ = NowMs() + options_.connect_timeout_ms;
    response_ = HttpResponse{};
    // The port is named only when it is not the usual one: port 8080 gives "Host: name:8080", port
    // 80 just the name.
    request_ = "GET " + target_.path + " HTTP/1.1\r\nHost: " + target_.host +
               (target_.port == 80 ? "" : ":" + std::to_string(target_.port)) +
               "\r\nUser-Agent: zentar\r\nAccept: */*\r\nConnection: close\r\n";
    if (!target_.user.empty()) request_ += "Authorization: Basic " + Base64(target_.user) + "\r\n";
    request_ += "\r\n";
    return true;
  }

  // The connection, the request, the answer: as far as it goes without waiting.
  void PumpHttp(int64_t now) {
    // The states follow one another within a single call, so a fast server can be taken from
    // connecting to reading the answer at once.
    if (http_ == Http::kConnecting) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0) {
        if (now > http_deadline_) HttpFailed(ErrorText(ETIMEDOUT));
        return;
      }
      // A writable socket only means that the attempt is over; SO_ERROR tells whether it
      // succeeded.
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) return HttpFailed(ErrorText(err));
      http_ = Http::kRequest;
    }
    if (http_ == Http::kRequest) {
      // MSG_NOSIGNAL turns a connection closed by the server into EPIPE; otherwise SIGPIPE would
      // end the program.
      const ssize_t n = send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return HttpFailed(ErrorText(errno));
      // A partly sent request keeps its remainder for the next call, and reading starts only when
      // nothing is left.
      if (n > 0) request_.erase(0, static_cast<size_t>(n));
      if (!request_.empty()) return;
      http_ = Http::kResponse;
    }
    // ReadStream may close the source or start a redirect, which is why open_ and the state are
    // tested again after it.
    ReadStream(now);
    if (open_ && http_ == Http::kResponse && now > http_deadline_) HttpFailed(ErrorText(ETIMEDOUT));
  }

  void HttpFailed(const std::string& why) {
    error_ = why;
    Close();
  }

  // The answer's head said no: a redirect is followed, anything else ends the connection.
  void HttpRefused() {
    const std::string location = response_.location();
    SourceAddress next;
    if (response_.status() / 100 == 3 && redirects_ < kMaxRedirects && !location.empty()) {
      // A bare path keeps the host, port and user of the present target; anything else must be a
      // complete HTTP address.
      if (location[0] == '/') {
        next = target_;
        next.path = location;
      } else if (!ParseSourceAddress(location, next, nullptr) || next.kind != SourceKind::kHttp) {
        // kFile serves here as the mark for a target that cannot be followed, which leads to
        // HttpFailed below.
        next.kind = SourceKind::kFile;
      }
      if (next.kind == SourceKind::kHttp) {
        ++redirects_;
        target_ = next;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        // On success open_ stays set and the caller's next PumpHttp works on the new connection.
        // On failure StartHttp has left no descriptor behind, so clearing open_ is enough.
        if (StartHttp(nullptr)) return;
        open_ = false;
        return;
      }
    }
    HttpFailed(response_.error());
  }

  bool StartStdin(std::string* error) {
    // Without this test a program started from a terminal would take the user's keystrokes for the
    // broadcast.
    if (isatty(0)) {
      if (error) *error = "Standardeingabe ist ein Terminal, keine Sendung";
      return false;
    }
    // Kept for Close, which restores them.
    stdin_flags_ = fcntl(0, F_GETFL);
    if (stdin_flags_ < 0) return Failed(error, "Standardeingabe nicht lesbar: ", errno);
    fcntl(0, F_SETFL, stdin_flags_ | O_NONBLOCK);
    fcntl(0, F_SETPIPE_SZ, kPipeBuffer);
    fd_ = 0;
    return true;
  }

  bool StartPipe(std::string* error) {
    // With O_NONBLOCK a named pipe opens even when nobody writes to it yet. Reading then gives the
    // end at once, and Pump tries again after retry_ms.
    fd_ = open(address_.text.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return Failed(error, std::string("Videotext-Quelle nicht zu öffnen: "_cp), errno);
    fcntl(fd_, F_SETPIPE_SZ, kPipeBuffer);
    return true;
  }

  bool StartDemux(std::string* error) {
    // The device object outlives Close, so a reopening uses the same one, including one passed in
    // by OpenDemuxBroadcast.
    if (!demux_) demux_ = OpenDvbDemux(address_.text);
    search_ = std::make_unique<TeletextPidSearch>();
    // The search begins at the program association table on PID 0; ReadDemux adds filters for the
    // program map tables that it names.
    const int pat = demux_->StartSectionFilter(0, 0x00);
    if (pat < 0) return Failed(error, std::string("DVB-Gerät nicht zu öffnen: "_cp), errno);
    sections_.emplace_back(0, pat);
    return true;
  }

  // Everything that has come in, without waiting; a source silent for too long is closed
  // and opened again.
  void Pump() {
    const int64_t now = NowMs();
    // Next may be called many times in a row on an empty queue; this spares a system call for
    // each.
    if (now - last_pump_ < kPumpEveryMs) return;
    last_pump_ = now;
    // An HTTP connection without its answer has its own deadline, so the silence limit does not
    // apply to it.
    const bool connecting = address_.kind == SourceKind::kHttp && http_ != Http::kBody;
    if (open_ && !connecting && address_.kind != SourceKind::kStdin &&
        now - last_bytes_ > options_.reopen_ms) {
      Close();  // silent too long: opened again at once
      // Lets the test below pass in this same call, without the pause kept after a failure.
      retry_at_ = now;
    }
    if (!open_) {
      if (ended_ || now < retry_at_) return;
      if (!Start(nullptr)) {
        // Start can fail half-way; this clears what it had set up before the next try.
        Close();
        retry_at_ = now + options_.retry_ms;
        return;
      }
    }
    switch (address_.kind) {
      case SourceKind::kUdp:
      case SourceKind::kRtp:
        ReadDatagrams(now);
        break;
      case SourceKind::kHttp:
        PumpHttp(now);
        break;
      case SourceKind::kStdin:
      case SourceKind::kPipe:
        ReadStream(now);
        break;
      case SourceKind::kDemux:
        ReadDemux(now);
        break;
      case SourceKind::kFile:
        break;
    }
    // Comes before the checks below, since it renews last_teletext_.
    TakePackets();
    if (!open_) {
      retry_at_ = now + options_.retry_ms;  // ended or failed: another try a little later
    } else if (decoder_.Pid() && now - last_bytes_ < options_.reopen_ms &&
               now - std::max(last_teletext_, search_started_) > options_.reopen_ms) {
      decoder_.Restart();  // the teletext went away: the stream may have it elsewhere now
      // Gives the new search a full reopen_ms before it can be restarted again.
      search_started_ = now;
    }
  }

  void ReadDatagrams(int64_t now) {
    buffer_.resize(65536);
    // The budget of 8 MiB a call keeps a fast sender from holding the caller here; the rest waits
    // in the socket's buffer.
    for (size_t total = 0; total < kReadBudget;) {
      // MSG_TRUNC returns the true length of a datagram even when the buffer took only part of it,
      // which is how the test below notices one that was cut.
      const ssize_t n = recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;  // nothing more now (or an error a datagram socket gets over)
      last_bytes_ = now;
      total += static_cast<size_t>(n);
      if (static_cast<size_t>(n) > buffer_.size()) continue;  // cut short: not one of ours
      size_t offset = 0, length = 0;
      if (datagrams_.Payload(buffer_.data(), static_cast<size_t>(n), offset, length))
        decoder_.Feed(buffer_.data() + offset, length);
    }
  }

  // A byte stream (standard input, a pipe, an HTTP connection) as far as it has come.
  void ReadStream(int64_t now) {
    buffer_.resize(65536);
    for (size_t total = 0; total < kReadBudget;) {
      const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {  // the end, or an error: opened again later (standard input ends for good)
        if (address_.kind == SourceKind::kStdin) ended_ = true;
        if (address_.kind == SourceKind::kHttp && http_ != Http::kBody)
          HttpFailed(n < 0 ? ErrorText(errno) : "Verbindung ohne Antwort beendet");
        else
          Close();
        return;
      }
      total += static_cast<size_t>(n);
      last_bytes_ = now;
      if (address_.kind != SourceKind::kHttp) {
        decoder_.Feed(buffer_.data(), static_cast<size_t>(n));
        continue;
      }
      // Feed appends to body_ only what belongs to the content; the head of the answer stays with
      // response_.
      body_.clear();
      response_.Feed(buffer_.data(), static_cast<size_t>(n), body_);
      if (response_.state() == HttpResponse::State::kBody ||
          response_.state() == HttpResponse::State::kEnded)
        http_ = Http::kBody, answered_ = true;
      // Content is passed on before the end is looked at, so the last bytes of an answer are not
      // lost.
      if (!body_.empty()) decoder_.Feed(body_.data(), body_.size());
      // The loop must be left here: a redirect has replaced fd_ and response_, or the source is
      // closed.
      if (response_.state() == HttpResponse::State::kFailed) return HttpRefused();
      if (response_.state() == HttpResponse::State::kEnded) return Close();
    }
  }

  void ReadDemux(int64_t now) {
    buffer_.resize(65536);
    // Two phases: until the teletext PID is known, tables are read from the section filters; after
    // that only the PES filter is read.
    if (pes_handle_ >= 0) {
      for (size_t total = 0; total < kReadBudget;) {
        const long n = demux_->Read(pes_handle_, buffer_.data(), buffer_.size());
        if (n < 0) return Close();
        if (n == 0) return;
        total += static_cast<size_t>(n);
        last_bytes_ = now;
        pes_reader_->Feed(buffer_.data(), static_cast<size_t>(n));
      }
      return;
    }
    for (size_t i = 0; i < sections_.size(); ++i) {
      // At most 64 sections a filter, so that a busy table does not keep the others from their
      // turn.
      for (int k = 0; k < 64; ++k) {  // a section a read
        const long n = demux_->Read(sections_[i].second, buffer_.data(), buffer_.size());
        if (n < 0) return Close();
        if (n == 0) break;
        last_bytes_ = now;
        search_->Section(sections_[i].first, buffer_.data(), static_cast<size_t>(n));
      }
    }
    if (const auto pid = search_->FromTable()) {
      // The tables have done their work and their filters are given back before the PES filter
      // starts. After a Close the search begins anew at PID 0.
      for (const auto& [table_pid, handle] : sections_) demux_->Stop(handle);
      sections_.clear();
      pes_handle_ = demux_->StartPesFilter(*pid);
      if (pes_handle_ < 0) return Close();
      pes_reader_ = std::make_unique<PesTeletextReader>(packets_);
      return;
    }
    for (int pid : search_->ProgramMapPids()) {
      // The limit includes the filter on PID 0, which leaves room for 15 program map tables.
      if (sections_.size() >= kMaxSectionFilters) break;
      if (std::any_of(sections_.begin(), sections_.end(),
                      [pid](const auto& s) { return s.first == pid; }))
        continue;
      const int handle = demux_->StartSectionFilter(pid, 0x02);
      // A filter that could not be started is not noted, so the next call tries it again.
      if (handle >= 0) sections_.emplace_back(pid, handle);
    }
  }

  // The packets the decoders made go to the queue (the oldest go when it is full).
  void TakePackets() {
    if (packets_.empty()) return;
    // Reached only with new packets, so this stamp is the time teletext last came in, as Signal
    // and the restart in Pump need it.
    last_teletext_ = NowMs();
    seen_teletext_ = true;
    queue_.insert(queue_.end(), packets_.begin(), packets_.end());
    packets_.clear();
    if (queue_.size() > kMaxQueued)
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(queue_.size() - kMaxQueued));
  }

  // address_ is what the user gave and stays as it is; target_ is the HTTP address in use and
  // changes with redirects.
  SourceAddress address_, target_;
  LiveOptions options_;
  std::unique_ptr<DemuxDevice> demux_;
  int fd_ = -1;
  int stdin_flags_ = 0;
  bool open_ = false, ended_ = false;
  // last_pump_ starts one interval in the past, so that the first call of Pump is not skipped.
  int64_t last_pump_ = -kPumpEveryMs, last_bytes_ = 0, last_teletext_ = 0, search_started_ = 0;
  int64_t retry_at_ = 0;
  bool seen_teletext_ = false;
  std::vector<uint8_t> buffer_, body_;
  // Must stay declared before decoder_, which is built with a reference to it; members are created
  // in the order of their declaration.
  std::vector<T42Packet> packets_;
  LiveTsDecoder decoder_{packets_};
  DatagramStream datagrams_;
  std::deque<T42Packet> queue_;
  // HTTP
  Http http_ = Http::kConnecting;
  int64_t http_deadline_ = 0;
  HttpResponse response_;
  std::string request_, error_;
  int redirects_ = 0;
  bool answered_ = false;  // the server answered with its stream
  // the demultiplexer device
  std::unique_ptr<TeletextPidSearch> search_;
  // One entry for each running section filter, the one on PID 0 first; Close stops them all.
  std::vector<std::pair<int, int>> sections_;  // PID, handle
  int pes_handle_ = -1;
  std::unique_ptr<PesTeletextReader> pes_reader_;
};

}  // namespace

std::unique_ptr<DemuxDevice> OpenDvbDemux(const std::string& path) {
  return std::make_unique<DvbDemux>(path);
}

std::unique_ptr<PacketSource> OpenLiveBroadcast(const SourceAddress& address, std::string* error,
                                                const LiveOptions& options) {
  // No device is passed; for a demultiplexer address StartDemux opens the one named by its text.
  auto source = std::make_unique<LiveBroadcast>(address, options, nullptr);
  if (!source->Open(error)) return nullptr;
  return source;
}

std::unique_ptr<PacketSource> OpenDemuxBroadcast(std::unique_ptr<DemuxDevice> device,
                                                 const std::string& name, std::string* error,
                                                 const LiveOptions& options) {
  SourceAddress address;
  address.kind = SourceKind::kDemux;
  // With a device given, the name serves only for the messages.
  address.text = name;
  auto source = std::make_unique<LiveBroadcast>(address, options, std::move(device));
  if (!source->Open(error)) return nullptr;
  return source;
}

}  // namespace zentar::sim
