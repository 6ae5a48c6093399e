/*
 * Plays the slave side of an I2C bus and keeps the page memory behind it. A port access first
 * takes in the packets that have become due, then becomes line levels, whose edges step a bus
 * state machine that gathers and sends bytes. Received bytes set the register pointer or go to the
 * registers; sent bytes come from memory or the status. Packets reach the same memory from the
 * other side: a header matching a circuit's request starts a page, and later rows of that magazine
 * are stored while the circuit is receiving.
 */
#include "sim/card.h"

#include <algorithm>

namespace zentar::sim {

namespace {

constexpr uint8_t kWriteAddress = 0x22;
constexpr uint8_t kReadAddress = 0x23;
constexpr int64_t kMaxCatchUp = kPacketsPerSecond * 60;

// A display byte as the decoder stores it: 7 bits, bit 7 set on a parity error.
struct DisplayTable {
  uint8_t byte[256];
  constexpr DisplayTable() : byte{} {
    for (int b = 0; b < 256; ++b) {
      // Odd parity: 0xC1 has three ones and is stored as 0x41, while 0x41 has two and is stored as
      // 0xC1, bit 7 marking the error.
      int ones = 0;
      for (int v = b; v != 0; v >>= 1) ones += v & 1;
      byte[b] = static_cast<uint8_t>(ones % 2 == 1 ? b & 0x7F : b | 0x80);
    }
  }
};
constexpr DisplayTable kDisplay;
uint8_t DisplayByte(uint8_t b) {
  return kDisplay.byte[b];
}

// A Hamming 8/4 byte as the decoder stores it: the nibble, or bit 4 and the raw data bits.
uint8_t NibbleByte(uint8_t b) {
  if (const auto n = DecodeHamming84(b)) return static_cast<uint8_t>(*n);
  // The data bits are bits 1, 3, 5 and 7. With two bits wrong, as in 0x97, bits 1 and 7 give 9 and
  // the result is 0x19. Being above 15, it can never equal a requested digit.
  const int raw = (b >> 1 & 1) | (b >> 3 & 1) << 1 | (b >> 5 & 1) << 2 | (b >> 7 & 1) << 3;
  return static_cast<uint8_t>(0x10 | raw);
}

}  // namespace

SimulatedCard::SimulatedCard(uint16_t base, PortWiring wiring, Clock& clock, PacketSource* source)
    : base_(base), wiring_(wiring), clock_(clock), source_(source) {
  start_cs_ = last_cs_ = clock_.Centiseconds();
  for (auto& chapter : memory_) {
    for (auto& row : chapter) row.fill(' ');
  }
}

// ---- Port accesses ----

uint8_t SimulatedCard::In(uint16_t port) {
  CatchUp();
  const int offset = port - base_;
  switch (wiring_) {
    // In this wiring the read itself moves a line: offsets 0 and 1 set SDA high and low, 2 and 3
    // do so for SCL.
    case PortWiring::kPortRead:
      if (offset == 0) Drive(master_sda_, true);
      if (offset == 1) Drive(master_sda_, false);
      if (offset == 2) {
        // SDA is released before it is sampled, since a low level from the master would hide the
        // slave's bit.
        Drive(true, master_scl_);
        return Sda() ? 0x01 : 0x00;
      }
      if (offset == 3) Drive(false, master_scl_);
      return offset >= 0 && offset <= 3 ? 0x00 : 0xFF;
    case PortWiring::kSerialCard:
      if (offset == 12) return serial_register_;
      if (offset == 14) return Sda() ? 0x00 : 0x40;
      return 0xFF;
    case PortWiring::kLatch:
      if (offset == 1) return Sda() ? 0x00 : 0x20;
      return 0xFF;
  }
  return 0xFF;
}

void SimulatedCard::Out(uint16_t port, uint8_t value) {
  CatchUp();
  const int offset = port - base_;
  if (wiring_ == PortWiring::kSerialCard && offset == 12) {
    serial_register_ = value;
    // Both bits are inverted here: writing 0 releases both lines. The latch below is not inverted
    // and needs 3 for that.
    Drive((value & 2) == 0, (value & 1) == 0);
  } else if (wiring_ == PortWiring::kLatch && offset == 0) {
    Drive((value & 1) != 0, (value & 2) != 0);
  }
}

// ---- The I2C slave ----

// Open-drain lines: SDA is low when either side pulls it low. SCL is the master's alone.
void SimulatedCard::Drive(bool sda, bool scl) {
  const bool old_sda = Sda(), old_scl = master_scl_;
  master_sda_ = sda;
  master_scl_ = scl;
  // A clock edge takes precedence: if one write changes both lines, the new SDA level counts as
  // data, not as a start or stop.
  if (scl != old_scl) {
    if (scl) {
      ClockRise();
    } else {
      ClockFall();
    }
  } else if (scl && Sda() != old_sda) {
    slave_sda_ = true;
    if (Sda()) {
      state_ = BusState::kIdle;  // stop
    } else {
      state_ = BusState::kReceive;  // start
      bits_ = 0;
      expect_address_ = true;
    }
  }
}

void SimulatedCard::ClockRise() {
  if (state_ == BusState::kReceive) {
    shift_ = static_cast<uint8_t>(shift_ << 1 | (Sda() ? 1 : 0));
    ++bits_;
  } else if (state_ == BusState::kAckIn) {
    master_ack_ = !Sda();
  }
}

void SimulatedCard::ClockFall() {
  switch (state_) {
    case BusState::kReceive:
      // The falling edge that follows the start condition arrives with no bits gathered and must
      // not end a byte.
      if (bits_ < 8) break;
      bits_ = 0;
      if (TakeByte(shift_)) {
        slave_sda_ = false;
        state_ = BusState::kAckOut;
      } else {
        state_ = BusState::kIgnore;
      }
      break;
    case BusState::kAckOut:
      slave_sda_ = true;
      // The acknowledge clock is over and SCL is low, so the first data bit can go out without
      // looking like a start or stop.
      if (reading_) {
        StartTransmit();
      } else {
        state_ = BusState::kReceive;
      }
      break;
    case BusState::kTransmit:
      if (++bits_ < 8) {
        slave_sda_ = (shift_ >> (7 - bits_)) & 1;
      } else {
        slave_sda_ = true;
        state_ = BusState::kAckIn;
      }
      break;
    case BusState::kAckIn:
      // Loading the next byte moves the memory column on, so it waits for the master's
      // acknowledge; after a refusal the column stands just past the last byte sent.
      if (master_ack_) {
        StartTransmit();
      } else {
        state_ = BusState::kIgnore;
      }
      break;
    case BusState::kIdle:
    case BusState::kIgnore:
      break;
  }
}

// True to acknowledge the byte.
bool SimulatedCard::TakeByte(uint8_t byte) {
  if (expect_address_) {
    expect_address_ = false;
    reading_ = byte == kReadAddress;
    expect_pointer_ = byte == kWriteAddress;
    return byte == kWriteAddress || byte == kReadAddress;
  }
  if (expect_pointer_) {
    expect_pointer_ = false;
    pointer_ = byte;
    // A pointer above 15 is refused and the bus ignores what follows until a new start. Since a
    // write address always asks for a new pointer, no register is written outside the array.
    return byte < 16;
  }
  WriteRegister(byte);
  return true;
}

void SimulatedCard::StartTransmit() {
  shift_ = ReadRegister();
  bits_ = 0;
  slave_sda_ = (shift_ & 0x80) != 0;
  state_ = BusState::kTransmit;
}

// ---- Registers ----

void SimulatedCard::WriteRegister(uint8_t value) {
  switch (pointer_) {
    case 2:
      // 0x21 selects circuit 2, request column 1. The pointer then moves to register 3, so the
      // next byte in the transfer lands there.
      request_circuit_ = (value >> 4) & 3;
      request_column_ = value & 15;
      break;
    case 3:
      circuits_[request_circuit_].request[request_column_] = value;
      request_column_ = (request_column_ + 1) & 15;
      // Each request byte restarts the search, so a half-written request cannot go on filling the
      // chapter from the old page.
      Search(request_circuit_);
      return;
    case 8:
      chapter_ = value & 7;
      if (value & 8) {
        for (auto& row : memory_[chapter_]) row.fill(' ');
      }
      break;
    case 9:
      row_ = value % 26;
      break;
    case 10:
      column_ = value % 40;
      break;
    case 11:
      memory_[chapter_][row_][column_] = value;
      NextColumn();
      return;
    default:
      break;
  }
  // The pointer moves on, so one transfer starting at register 8 can set chapter, row and column
  // and then stream data into register 11.
  registers_[pointer_] = value;
  pointer_ = (pointer_ + 1) & 15;
}

uint8_t SimulatedCard::ReadRegister() {
  // A status read leaves the column where it is.
  if (registers_[0] & 1) return signal_ ? 0x03 : 0x00;
  const uint8_t value = memory_[chapter_][row_][column_];
  NextColumn();
  return value;
}

// The memory pointer moves column after column, row after row.
void SimulatedCard::NextColumn() {
  if (++column_ < 40) return;
  column_ = 0;
  row_ = (row_ + 1) % 26;
}

void SimulatedCard::Search(int circuit) {
  circuits_[circuit].receiving = false;
  memory_[circuit][25][9] = 0x20;
}

// ---- Reception ----

void SimulatedCard::CatchUp() {
  static_assert(kPacketsPerSecond % 100 == 0);
  const int64_t now_cs = clock_.Centiseconds();
  if (now_cs == last_cs_) return;  // the common case: many port accesses within a centisecond
  last_cs_ = now_cs;
  T42Packet packet;
  if (source_ != nullptr && source_->Live()) {
    // what has come in since the last access, at most a minute of it
    for (int64_t n = 0; n < kMaxCatchUp && source_->Next(packet); ++n) Receive(packet);
    signal_ = source_->Signal();
    return;
  }
  const int64_t due = (now_cs - start_cs_) * (kPacketsPerSecond / 100);
  if (due <= packets_taken_) return;
  int64_t count = std::min(due - packets_taken_, kMaxCatchUp);
  // Everything due counts as taken, even what the limit cuts off: after a gap of 90 seconds, 60
  // seconds' worth is read and the rest is dropped, not caught up later.
  packets_taken_ = due;
  while (count-- > 0) {
    signal_ = source_ != nullptr && source_->Next(packet);
    if (!signal_) return;
    Receive(packet);
  }
}

void SimulatedCard::Receive(const T42Packet& packet) {
  const auto address = DecodeAddress(packet);
  if (!address) return;
  const int magazine = address->magazine, row = address->row;
  // Headers go through before the test for receiving circuits, because an idle circuit needs them
  // to start.
  if (row == 0) {
    ReceiveHeader(magazine, packet);
    return;
  }
  const bool wanted = std::any_of(circuits_.begin(), circuits_.end(), [&](const Circuit& c) {
    return c.receiving && c.magazine == magazine;
  });
  if (!wanted) return;
  Row bytes;
  if (row <= 24) {
    for (int i = 0; i < 40; ++i) bytes[i] = DisplayByte(packet[2 + i]);
    StoreRow(magazine, row == 24 ? 4 : 0, row == 24 ? 20 : row, bytes);
  } else if (row == 27 && DecodeHamming84(packet[2]) == 0) {
    for (int i = 0; i < 40; ++i) bytes[i] = NibbleByte(packet[2 + i]);
    StoreRow(magazine, 4, 16, bytes);
  }
}

void SimulatedCard::ReceiveHeader(int magazine, const T42Packet& packet) {
  uint8_t c[8];
  for (int i = 0; i < 8; ++i) c[i] = NibbleByte(packet[2 + i]);
  // A control byte that failed decoding must not end pages in other magazines.
  const bool magazine_serial = c[7] < 16 && (c[7] & 1);
  for (auto& circuit : circuits_) {
    // Reception ends before the matching below, which switches it on again for a circuit whose
    // page this header starts.
    if (circuit.magazine == magazine || magazine_serial) circuit.receiving = false;
  }
  // The last eight header columns go to chapter 0 from every header, whether or not it matches a
  // request.
  for (int col = 32; col < 40; ++col) memory_[0][0][col] = DisplayByte(packet[2 + col]);
  for (int k = 0; k < 4; ++k) {
    if (Matches(circuits_[k], magazine, c)) StartPage(k, magazine, c, packet);
  }
}

bool SimulatedCard::Matches(const Circuit& circuit, int magazine, const uint8_t* c) const {
  const auto& r = circuit.request;
  if (!(r[0] & 8)) return false;  // not acquiring
  // Bit 4 of a request byte makes its digit count; without it any value matches. Page 0x715 is
  // requested as 0x1F, 0x11, 0x15, and magazine 8 compares as 0.
  if ((r[0] & 16) && (r[0] & 7) != (magazine & 7)) return false;
  if ((r[1] & 16) && c[1] != (r[1] & 15)) return false;
  if ((r[2] & 16) && c[0] != (r[2] & 15)) return false;
  return true;
}

void SimulatedCard::StartPage(int k, int magazine, const uint8_t* c, const T42Packet& packet) {
  Chapter& page = memory_[k];
  for (int col = 0; col < 40; ++col) page[0][col] = col < 8 ? ' ' : DisplayByte(packet[2 + col]);
  // Rows the new page does not send would otherwise still show the previous page.
  for (int row = 1; row <= 23; ++row) page[row].fill(' ');
  memory_[k + 4][16].fill(' ');
  memory_[k + 4][20].fill(' ');
  std::copy(c, c + 8, page[25].begin());
  page[25][8] = static_cast<uint8_t>(magazine & 7);
  page[25][9] = 0;  // found
  circuits_[k].receiving = true;
  circuits_[k].magazine = magazine;
}

void SimulatedCard::StoreRow(int magazine, int chapter_offset, int row, const Row& bytes) {
  // Several circuits may be receiving the same page, and each gets its own copy. The offset is 0
  // or 4, so the chapter stays within 0 to 7.
  for (int k = 0; k < 4; ++k) {
    if (circuits_[k].receiving && circuits_[k].magazine == magazine) {
      memory_[k + chapter_offset][row] = bytes;
    }
  }
}

}  // namespace zentar::sim
