// Live broadcasts for the simulated card: a DVB transport stream received as it is sent, over
// UDP or RTP (unicast or a multicast group), over HTTP, from a named pipe or standard input,
// or from a DVB adapter's demultiplexer. Read without waiting, never looped; a source that
// stalls loses its signal and is opened again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/broadcast.h"
#include "sim/live_stream.h"

namespace zentar::sim {

struct LiveOptions {
  // The signal lasts this long after the last teletext packet.
  int signal_hold_ms = 2000;
  // A source that gave nothing for this long is closed and opened again (not standard input),
  // and a stream whose teletext went away is searched again.
  int reopen_ms = 3000;
  // Between two attempts to open a source again.
  int retry_ms = 1000;
  // Opening an HTTP source: the connection and the head of the answer.
  int connect_timeout_ms = 5000;
};

// A DVB demultiplexer device as the demux source uses it: each filter on its own handle,
// read without waiting. The source's own implementation opens the device once a filter with
// the ioctls of linux/dvb/dmx.h; tests hand in a recording.
class DemuxDevice {
 public:
  virtual ~DemuxDevice() = default;
  // A handle that gives the sections of table table_id on pid, one a read, or the PES packets
  // of pid as a stream; -1 with errno set when the device refuses.
  virtual int StartSectionFilter(int pid, int table_id) = 0;
  virtual int StartPesFilter(int pid) = 0;
  // What the filter has ready: its bytes, 0 when nothing is there now, -1 with errno on an
  // error.
  virtual long Read(int handle, uint8_t* data, size_t size) = 0;
  virtual void Stop(int handle) = 0;
};

// The device at path through linux/dvb/dmx.h.
std::unique_ptr<DemuxDevice> OpenDvbDemux(const std::string& path);

// Opens a live source (not a file). Nullptr with a German message when it cannot be opened:
// an address that is malformed or cannot be listened on, a server that does not answer or
// answers with another status than 200, a device or pipe that cannot be opened.
std::unique_ptr<PacketSource> OpenLiveBroadcast(const SourceAddress& address, std::string* error,
                                                const LiveOptions& options = {});

// The same for a demultiplexer device given as an object.
std::unique_ptr<PacketSource> OpenDemuxBroadcast(std::unique_ptr<DemuxDevice> device,
                                                 const std::string& name, std::string* error,
                                                 const LiveOptions& options = {});

}  // namespace zentar::sim
