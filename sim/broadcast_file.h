// Broadcast files: a stream of T42 packets, or a DVB transport stream whose teletext is taken
// out, played to the simulated card as a carousel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/broadcast.h"

namespace zentar::sim {

// The packets of a T42 stream (42-byte packets one after the other), read as a receiver would
// keep them in step with the packet boundaries:
// - Packets lie on a 42-byte grid. A packet is taken when its two address bytes decode (single
//   bit errors corrected) and the grid is confirmed: the packet itself or one of the next two on
//   the grid has error-free address bytes. Its data bytes are taken as they are; parity errors
//   are the receiver's business.
// - A packet whose address does not decode is dropped; when one of the next two packets confirms
//   the grid, reading goes on 42 bytes further.
// - Otherwise (and at the start of the file) the grid is searched byte by byte: the first offset
//   where two of three consecutive packets have error-free address bytes (the only one, when no
//   more than one whole packet is left). So garbage between packets costs the packet it hits.
// - Bytes after the last whole packet are ignored. No packet: nothing on air.
std::vector<T42Packet> ReadT42Packets(const uint8_t* data, size_t size);
// The same, the bytes given in pieces of piece bytes, as a file is read.
std::vector<T42Packet> ReadT42PacketsInPieces(const uint8_t* data, size_t size, size_t piece);

// True when data looks like a transport stream: sync bytes 0x47 every 188 bytes from one of the
// first 188 offsets, for five packets (or all whole packets, at least two).
bool LooksLikeTransportStream(const uint8_t* data, size_t size);

// The packets of a broadcast file, T42 or transport stream (see dvb_ts.h), read in pieces: of
// a long recording the first GiB, and at most about a million packets (22 minutes of play). A file
// without teletext gives no packets. Missing or unreadable: false and a German message in error. A
// name that does not exist is also looked for as a DOS name (ZENTAR.CFG upper-cases values).
bool ReadBroadcastPackets(const std::string& path, std::vector<T42Packet>& packets,
                          std::string* error);

// The broadcast of a file as a carousel (it starts again at its beginning). A file without
// teletext gives a source with nothing on air; a missing or unreadable file (or no name) gives
// nullptr and the message.
std::unique_ptr<PacketSource> OpenBroadcastFile(const std::string& path, std::string* error);

}  // namespace zentar::sim
