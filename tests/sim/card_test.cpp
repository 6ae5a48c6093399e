// The simulated decoder card as the driver sees it: bus framing, the status row of a received
// page, where rows go, the running clock and the signal.
#include "sim/card.h"

#include <gtest/gtest.h>

#include "sim/packet_loop.h"
#include "sim/test_broadcast.h"
#include "teletext/decoder_driver.h"

namespace zentar::sim {
namespace {

// Runs the teletext driver against the simulated card, both on one fake clock, so packets arrive
// just as that clock moves on. A typical test calls InitDecoder, then RequestPage, lets 100 ms
// pass and reads the card's memory back through the driver. The low digit of the selector names
// the chapter that receives the page: 0x81 fills chapter 1. Rows beyond the normal page are read
// from the chapter four higher, so those of chapter 2 are in chapter 6.
constexpr uint16_t kBase = 0x2E0;

// Members are built in the order of their declaration: the card takes the clock, and the driver
// takes both, so clock has to come first and driver last. The source may be null, which stands for
// a card without a signal.
struct Bench {
  explicit Bench(PacketSource* source, PortWiring wiring = PortWiring::kPortRead)
      : card(kBase, wiring, clock, source), driver(card, clock) {
    driver.StartRun(kBase, wiring == PortWiring::kSerialCard, wiring == PortWiring::kLatch, 0, 3);
    // No delay loops between bus edges: the simulated card does not need them.
    driver.SetBusDelayLoops(0);
  }
  std::string Memory(int chapter, int row, int column, int count) {
    // Bytes the driver does not fill stay NUL.
    std::string out(count, '\0');
    driver.ReadDecoderMemory(chapter, row, column, count, reinterpret_cast<uint8_t*>(out.data()));
    return out;
  }
  FakeClock clock;
  SimulatedCard card;
  DecoderDriver driver;
};

TEST(SimulatedCard, BrokenFramingGetsNoAcknowledge) {
  for (PortWiring wiring : {PortWiring::kPortRead, PortWiring::kSerialCard, PortWiring::kLatch}) {
    Bench b(nullptr, wiring);
    DecoderDriver& d = b.driver;
    // A stop first, so that the bus is idle and the next byte clearly lacks its start.
    d.BusStop();
    EXPECT_FALSE(d.BusWriteByte(0x22)) << "no start";
    d.BusStop();
    EXPECT_FALSE(d.BusWrite(0x24, 0, nullptr)) << "another address";
    // a stop in the middle of the register byte
    d.BusStart();
    EXPECT_TRUE(d.BusWriteByte(0x22));
    // One clock pulse with data low is the first bit of the register byte; the stop after it has
    // to end the transaction, so the next byte finds no listener.
    d.DataLow();
    d.ClockHigh();
    d.ClockLow();
    d.BusStop();
    EXPECT_FALSE(d.BusWriteByte(0x08)) << "data after a stop";
    d.BusStop();
    const uint8_t reg[2] = {8, 0};
    EXPECT_TRUE(d.BusWrite(0x22, 2, reg)) << "a whole transaction afterwards";
    // The temporary array lives until the end of the full expression, and so through the call.
    EXPECT_FALSE(d.BusWrite(0x22, 1, std::array<uint8_t, 1>{16}.data())) << "no register 16";
  }
}

TEST(SimulatedCard, SignalWhilePacketsArrive) {
  PacketLoop on_air(PagePackets(TestPage{}));
  PacketLoop empty({});
  struct Case {
    PacketSource* source;
    bool signal;
  };
  for (const Case& c : {Case{&on_air, true}, Case{&empty, false}, Case{nullptr, false}}) {
    Bench b(c.source);
    // Preset to a value other than 0, so the check below shows that the driver wrote the status.
    uint8_t status = 0xFF;
    ASSERT_TRUE(b.driver.ReadDecoderStatus(status));
    EXPECT_EQ(status, 0) << "nothing received before time passes";
    b.clock.SleepMs(100);
    ASSERT_TRUE(b.driver.ReadDecoderStatus(status));
    EXPECT_EQ(SignalPresent(status), c.signal);
  }
}

// A live broadcast as it comes in: whatever a test puts on the queue, and a signal it sets.
class LiveQueue : public PacketSource {
 public:
  bool Next(T42Packet& packet) override {
    if (queue.empty()) return false;
    packet = queue.front();
    queue.erase(queue.begin());
    return true;
  }
  bool Live() const override { return true; }
  bool Signal() override { return signal; }
  std::vector<T42Packet> queue;
  bool signal = false;
};

// A live source sets its own pace: what has come in is received at the next access, however
// little time has passed, and the status shows the source's signal.
TEST(SimulatedCard, LiveBroadcastIsReceivedAsItComes) {
  LiveQueue live;
  Bench b(&live);
  ASSERT_TRUE(b.driver.InitDecoder());
  uint8_t selector = 0x81;
  ASSERT_TRUE(b.driver.RequestPage("150", selector));
  TestPage page;
  page.rows = {{1, "live"}};
  live.queue = Filler(5000);  // more than 8 packets a centisecond would bring
  Append(live.queue, PagePackets(page));
  live.queue.push_back(EncodeHeader(HeaderOf(TestPage{.tens = 6})));
  live.signal = true;
  uint8_t status = 0;
  b.clock.SleepMs(10);
  ASSERT_TRUE(b.driver.ReadDecoderStatus(status));
  EXPECT_TRUE(SignalPresent(status));
  EXPECT_TRUE(live.queue.empty());
  EXPECT_EQ(b.Memory(1, 25, 9, 1)[0], 0) << "found";
  EXPECT_EQ(b.Memory(1, 1, 0, 4), "live");
  live.signal = false;
  b.clock.SleepMs(10);
  ASSERT_TRUE(b.driver.ReadDecoderStatus(status));
  EXPECT_FALSE(SignalPresent(status));
}

TEST(SimulatedCard, Row25HoldsTheHeaderOfTheReceivedPage) {
  TestPage page;
  page.magazine = 8;
  page.tens = 0x9;
  page.units = 0xA;
  page.subcode = 1325;
  page.magazine_serial = true;
  page.national_option = 4;
  PacketLoop loop(PagePackets(page));
  Bench b(&loop);
  ASSERT_TRUE(b.driver.InitDecoder());
  EXPECT_EQ(b.Memory(1, 25, 0, 10)[9], 0x20) << "a cleared chapter is still searching";
  uint8_t selector = 0x81;
  ASSERT_TRUE(b.driver.RequestPage("89A", selector));
  // The request marks the page as searched for at once, before any packet can arrive.
  EXPECT_EQ(b.Memory(1, 25, 9, 1)[0], 0x20);
  b.clock.SleepMs(100);
  const std::string c = b.Memory(1, 25, 0, 10);
  // The bytes start with page units A and tens 9, then the subcode 1325 from its last digit to its
  // first: 5, 2, 3, 1. Byte 9 went from 0x20 to 0 when the page was found. The length 10 is needed
  // because the literal contains NULs.
  EXPECT_EQ(c, std::string("\x0A\x09\x05\x02\x03\x01\x00\x09\x00\x00", 10));
  EXPECT_EQ(b.Memory(1, 0, 8, 11), "ZENTAR TEXT");
  // The first eight columns of the header carry no page text and stay blank.
  EXPECT_EQ(b.Memory(1, 0, 0, 8), std::string(8, ' '));
}

TEST(SimulatedCard, APageEndsAtTheNextHeaderOfItsMagazine) {
  TestPage page150, page160, page250;
  page160.tens = 6;
  page250.magazine = 2;
  // Row 2 of magazine 1 comes after the header of page 250: still page 150's in parallel
  // transmission, no page's when every header ends the page (C11).
  for (bool serial : {false, true}) {
    page150.magazine_serial = page160.magazine_serial = page250.magazine_serial = serial;
    std::vector<T42Packet> packets = {
        EncodeHeader(HeaderOf(page150)),   EncodeRow(1, 1, RowCodes("eins")),
        EncodeHeader(HeaderOf(page250)),   EncodeRow(2, 3, RowCodes("Magazin 2")),
        EncodeRow(1, 2, RowCodes("zwei")), EncodeHeader(HeaderOf(page160)),
        EncodeRow(1, 4, RowCodes("vier"))};
    Append(packets, Filler(10));
    PacketLoop loop(packets);
    Bench b(&loop);
    ASSERT_TRUE(b.driver.InitDecoder());
    uint8_t selector = 0;
    ASSERT_TRUE(b.driver.RequestPage("150", selector));
    b.clock.SleepMs(100);
    EXPECT_EQ(b.Memory(0, 1, 0, 4), "eins");
    // In serial mode the header of page 250 has ended page 150, so "zwei" has no page to go to.
    EXPECT_EQ(b.Memory(0, 2, 0, 4), serial ? "    " : "zwei");
    EXPECT_EQ(b.Memory(0, 3, 0, 4), "    ");
    // "vier" follows the header of 160, which ends page 150 in both modes because it has the same
    // magazine.
    EXPECT_EQ(b.Memory(0, 4, 0, 4), "    ");
  }
}

TEST(SimulatedCard, ParityErrorsExtraRowsAndTheRunningClock) {
  TestPage page;
  page.magazine = 4;
  page.clock = "10:00:00";
  std::vector<T42Packet> packets = PagePackets(page);
  T42Packet row1 = EncodeRow(4, 1, RowCodes("Kurs 12,5"));
  // Two address bytes come first, so this is column 5, the "1". It is sent as 0x31, and the
  // flipped top bit makes it 0xB1.
  row1[2 + 5] ^= 0x80;  // the "1" loses its parity
  packets.push_back(row1);
  packets.push_back(EncodeRow(4, 24, RowCodes("Zeile 24")));
  T42Packet links{};
  EncodeAddress({4, 27}, links);
  // Every byte after the address holds a Hamming-coded digit, its index modulo 16.
  for (int i = 0; i < 40; ++i) links[2 + i] = EncodeHamming84(i % 16);
  links[2] = EncodeHamming84(0);  // designation 0: the page links
  // Hamming 8/4 corrects one wrong bit but can only detect two.
  links[3] ^= 0x03;               // two bit errors
  packets.push_back(links);
  TestPage other;
  other.magazine = 5;
  other.clock = "10:00:00";
  packets.push_back(EncodeHeader(HeaderOf(other)));
  PacketLoop loop(packets);
  Bench b(&loop);
  ASSERT_TRUE(b.driver.InitDecoder());
  // Both pages carry the same time, so it does not matter which header came last.
  EXPECT_EQ(b.Memory(0, 0, 32, 8), "10:00:00") << "every header, without a request";
  uint8_t selector = 0x82;
  ASSERT_TRUE(b.driver.RequestPage("450", selector));
  b.clock.SleepMs(100);
  const std::string row1_read = b.Memory(2, 1, 0, 9);
  // The wrong byte is stored as received. The literal is split because \xB12 would be read as one
  // escape.
  EXPECT_EQ(row1_read, std::string("Kurs \xB1"
                                   "2,5"));
  // Row 24 of the page is found in row 20 of the upper chapter.
  EXPECT_EQ(b.Memory(6, 20, 0, 8), "Zeile 24");
  const std::string links_read = b.Memory(6, 16, 0, 4);
  EXPECT_EQ(links_read[0], 0);
  // The digit that could not be decoded is marked with bit 0x10; its neighbours arrive as plain
  // values.
  EXPECT_EQ(links_read[1] & 0x10, 0x10);
  EXPECT_EQ(links_read[2], 2);
  EXPECT_EQ(links_read[3], 3);
}

}  // namespace
}  // namespace zentar::sim
