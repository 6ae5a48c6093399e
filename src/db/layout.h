// Byte layouts of the database files. Every number is little-endian; strings are one length
// byte followed by the characters. All bytes pass through the Get/Put helpers below.
//
// Data file
//   offset size
//   0      2    1 when created (not checked)
//   2      2    0 when created (not checked)
//   4      4    end of data: first byte after the last block; the gap table starts here
//   8      2    number of gaps
//   10     ...  blocks, each (content div 100) * 100 + 100 bytes, zero padded
//   end    8*g  gap table: position (4), length (4); ascending, not overlapping
//
// Index file
//   0      2    N securities
//   2      2    D depots
//   4      2    B sectors
//   6      6*N  block pointer (position 4, length 2) of each security in table order
//   ..     6*D  block pointers of the depots
//   ..     6    sector block pointer
//   ..     6    group block pointer (missing in files of older versions)
//
// Security block, version 5 (versions 0..4 are read, see the loader)
//   0      1    bits 0-5 version, bits 6-7 sector bits 6-7
//   1      1    WPKN identifier position (0: none)
//   2      1    identifier count
//   3      1    bits 0-5 sector bits 0-5, bit 6 bond, bit 7 option warrant
//   4      2    price factor
//   6      4    float: earnings per share / unit of a currency
//   10     2    security number
//   12     2    adjustment count
//   14     ...  identifiers (strings), adjustments (9 bytes each), type data (6, 18 or 11),
//               close count (2), extended count (2), closes (4 each), extended entries (12 each)
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zentar {

constexpr int kDataHeaderSize = 10;
constexpr int kGapEntrySize = 8;
constexpr int kMaxGaps = 8191;
constexpr int kIndexHeadSize = 6;
constexpr int kPointerSize = 6;
constexpr int kSecurityHeadSize = 14;
constexpr int kAdjustmentSize = 9;
constexpr int kCloseEntrySize = 4;
constexpr int kExtendedEntrySize = 12;
constexpr int kBlockVersion = 5;
constexpr int kMaxBlockLength = 65535;
constexpr int kDepotFixedSize = 30;  // version 2; version 1 lacks the first word
constexpr int kHoldingHeadSize = 8;
constexpr int kTradeSize = 31;
constexpr int kAccountSize = 24;
constexpr int kMaxSecurities = 16250;
constexpr int kMaxCloses = 16250;
constexpr int kMaxDepots = 1031;
constexpr int kMaxGroups = 4642;
constexpr int kMaxSectors = 255;

// Blocks grow in steps of 100 bytes and always keep at least one byte of padding.
constexpr int32_t RoundedBlockLength(int32_t content) {
  return (content / 100) * 100 + 100;
}

inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int16_t GetI16(const uint8_t* p) {
  return static_cast<int16_t>(GetU16(p));
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(GetU32(p));
}
inline float GetF32(const uint8_t* p) {
  uint32_t u = GetU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Appends little-endian values to a byte buffer.
struct ByteWriter {
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Str(std::string_view s) {
    U8(static_cast<uint8_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void Raw(const uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }
  void PadTo(std::size_t n) {
    if (bytes.size() < n) bytes.resize(n, 0);
  }
};

// Reads little-endian values from a byte range; reading past the end sets overrun and gives 0.
struct ByteReader {
  const uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool overrun = false;
  bool Need(std::size_t n) {
    if (pos + n > size) {
      overrun = true;
      return false;
    }
    return true;
  }
  uint8_t U8() { return Need(1) ? data[pos++] : 0; }
  uint16_t U16() {
    if (!Need(2)) return 0;
    pos += 2;
    return GetU16(data + pos - 2);
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    pos += 4;
    return GetU32(data + pos - 4);
  }
  float F32() {
    if (!Need(4)) return 0;
    pos += 4;
    return GetF32(data + pos - 4);
  }
  std::string Str() {
    uint8_t n = U8();
    if (overrun || !Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
  }
  void Raw(uint8_t* out, std::size_t n) {
    if (!Need(n)) return;
    std::memcpy(out, data + pos, n);
    pos += n;
  }
};

// A 64-bit fingerprint of bytes, for telling whether what a block holds on disk is still what
// memory holds (not a checksum the files carry). Four lanes of 8 bytes are mixed side by side,
// each by an add of the word times a large odd constant, a rotation and a multiply (64-bit
// products only, which keep every lane in a register), so that long series are
// fingerprinted at memory speed; the lanes are folded together at the end.
inline uint64_t FingerprintRound(uint64_t lane, uint64_t word) {
  lane += word * 0xC2B2AE3D27D4EB4Full;
  lane = (lane << 31) | (lane >> 33);
  return lane * 0x9E3779B185EBCA87ull;
}
inline uint64_t BytesFingerprint(const uint8_t* p, std::size_t n) {
  uint64_t a = 0x60EA27EEADC0B5D6ull ^ n, b = 0xC2B2AE3D27D4EB4Full, c = 0x165667B19E3779F9ull,
           d = 0x61C8864E7A143579ull;
  std::size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    uint64_t v[4];
    std::memcpy(v, p + k, 32);
    a = FingerprintRound(a, v[0]);
    b = FingerprintRound(b, v[1]);
    c = FingerprintRound(c, v[2]);
    d = FingerprintRound(d, v[3]);
  }
  uint64_t h = ((a << 1) | (a >> 63)) + ((b << 7) | (b >> 57)) + ((c << 12) | (c >> 52)) +
               ((d << 18) | (d >> 46));
  h = FingerprintRound(h, a) ^ FingerprintRound(h, b) ^ FingerprintRound(h, c) ^
      FingerprintRound(h, d);
  for (; k + 8 <= n; k += 8) {
    uint64_t v;
    std::memcpy(&v, p + k, 8);
    h = FingerprintRound(h, v);
  }
  for (; k < n; ++k) h = (h ^ p[k]) * 0x100000001B3ull;
  h ^= h >> 29;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 32);
}

// The 6-byte real of adjustment amounts: byte 0 the exponent biased by 129 (0: the value 0),
// bytes 1..5 the mantissa below an implied leading 1, low byte first, the top bit of byte 5
// the sign.
double Real48ToDouble(const uint8_t r[6]);
void DoubleToReal48(double v, uint8_t r[6]);

}  // namespace zentar
