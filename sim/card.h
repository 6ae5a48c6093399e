// The teletext decoder card, simulated: an I2C slave at 0x22 (write) / 0x23 (read) behind the
// port accesses of one of the three wirings, with the decoder's memory (8 chapters of 26 rows of
// 40 columns), the registers the driver uses and four acquisition circuits that take their pages
// from a broadcast.
//
// What the card does on its own account (where a real decoder leaves room):
// - Memory cleared by register 8 bit 3 holds spaces, row 25 included, so a cleared chapter reads
//   as "still searching".
// - Register 0 bit 0 switches reads of register 11 from memory data to the status byte. Reads
//   always come from register 11; register 2 and register 11 keep the register pointer while
//   they auto-increment (the request column, the memory column).
// - A circuit acquires while bit 3 of its request byte 0 is set. Writing its request row makes
//   it search again (row 25 column 9 = 0x20). Every header that matches the request (re)starts
//   the page: row 0 columns 0..7 become spaces, columns 8..39 the header text, rows 1..23 and
//   rows 16 and 20 of chapter n+4 are cleared, row 25 gets the header information. The subcode
//   bytes of the request are not looked at.
// - Chapter n+4: row 20 takes packet X/24, row 16 packet X/27 with designation 0 (the page
//   links), each byte Hamming 8/4 decoded (bit 4 set and the raw data bits on an error).
// - Display bytes are stored as 7 bits with bit 7 set on a parity error. A header byte of row 25
//   that fails Hamming decoding is stored with bit 4 set and the raw data bits below.
// - Status (register 11 with register 0 bit 0 set) is 0x03 while packets arrive, else 0.
// - Packets are taken at kPacketsPerSecond of the clock's time, caught up on each port access;
//   after a long gap at most the last minute of packets is received (the state of the memory
//   is the same as after a longer run of a carousel).
// - A live broadcast sets its own pace: on each port access in a new centisecond the card takes
//   the packets that have come in (at most a minute of them), and the status shows a signal
//   while the source says packets keep coming.
#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.h"
#include "platform/port_io.h"
#include "sim/broadcast.h"

namespace zentar::sim {

class SimulatedCard : public PortIo {
 public:
  // source may be null: no signal.
  SimulatedCard(uint16_t base, PortWiring wiring, Clock& clock, PacketSource* source);
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

 private:
  enum class BusState { kIdle, kReceive, kAckOut, kTransmit, kAckIn, kIgnore };
  struct Circuit {
    std::array<uint8_t, 16> request{};
    bool receiving = false;  // rows of its magazine go into the chapter
    int magazine = 0;
  };
  using Row = std::array<uint8_t, 40>;
  using Chapter = std::array<Row, 26>;

  // The bus.
  bool Sda() const { return master_sda_ && slave_sda_; }
  void Drive(bool sda, bool scl);
  void ClockRise();
  void ClockFall();
  bool TakeByte(uint8_t byte);
  void StartTransmit();
  // The decoder's registers.
  void WriteRegister(uint8_t value);
  uint8_t ReadRegister();
  void NextColumn();
  void Search(int circuit);
  // Reception.
  void CatchUp();
  void Receive(const T42Packet& packet);
  void ReceiveHeader(int magazine, const T42Packet& packet);
  bool Matches(const Circuit& circuit, int magazine, const uint8_t* c) const;
  void StartPage(int k, int magazine, const uint8_t* c, const T42Packet& packet);
  void StoreRow(int magazine, int chapter_offset, int row, const Row& bytes);

  uint16_t base_;
  PortWiring wiring_;
  Clock& clock_;
  PacketSource* source_;
  int64_t start_cs_, last_cs_;
  int64_t packets_taken_ = 0;
  bool signal_ = false;

  bool master_sda_ = true, master_scl_ = true, slave_sda_ = true;
  uint8_t serial_register_ = 0;
  BusState state_ = BusState::kIdle;
  int bits_ = 0;
  uint8_t shift_ = 0;
  bool expect_address_ = false, expect_pointer_ = false, reading_ = false, master_ack_ = false;

  std::array<uint8_t, 16> registers_{};
  int pointer_ = 0;
  int request_circuit_ = 0, request_column_ = 0;
  int chapter_ = 0, row_ = 0, column_ = 0;

  std::array<Chapter, 8> memory_;
  std::array<Circuit, 4> circuits_;
};

}  // namespace zentar::sim
