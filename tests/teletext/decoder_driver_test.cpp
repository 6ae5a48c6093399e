// The decoder driver: exact port accesses against a recording port, and whole pages against the
// simulated card in virtual time.
#include "teletext/decoder_driver.h"

#include <gtest/gtest.h>

#include <memory>

#include "sim/card.h"
#include "sim/packet_loop.h"
#include "sim/test_broadcast.h"

namespace zentar {
namespace {

using sim::PacketLoop;
using sim::SimulatedCard;
using sim::TestPage;

// Tests DecoderDriver at two levels, with the page text functions in between on hand-made pages.
// RecordingPort logs each access and answers reads with a fixed byte, so accesses can be compared
// directly or turned into I2C transactions. Rig joins the driver to a SimulatedCard on one shared
// FakeClock, and sleeping on that clock lets the broadcast run on. A driver needs Start first; a
// page then goes through InitDecoder, RequestPage, WaitForPage and ReadPage, and its text through
// StripParity and ConvertPageText.
constexpr uint16_t kBase = 0x300;

struct Access {
  bool out;
  uint16_t port;
  uint8_t value;
  bool operator==(const Access&) const = default;
};

// Records every access; reads answer `answer` (0 pulls SDA low in the port-read wiring: every
// byte is acknowledged).
class RecordingPort : public PortIo {
 public:
  explicit RecordingPort(uint8_t answer = 0) : answer(answer) {}
  uint8_t In(uint16_t port) override {
    log.push_back({false, port, answer});
    return answer;
  }
  void Out(uint16_t port, uint8_t value) override { log.push_back({true, port, value}); }
  uint8_t answer;
  std::vector<Access> log;
};

// The bytes of each I2C transaction the master drove in the port-read wiring.
struct Transaction {
  std::vector<uint8_t> bytes;
  bool stopped = false;
};
// Rebuilds the bus traffic by replaying the log: an access moves SDA or SCL, and the step from the
// old pair of levels to the new one tells start, stop and data bits apart. Both lines begin high,
// as on an idle bus. This fits the port-read wiring only, where the port offset alone sets a line.
std::vector<Transaction> Transactions(const std::vector<Access>& log) {
  std::vector<Transaction> out;
  bool sda = true, scl = true;
  int bits = 0, byte = 0;
  for (const Access& a : log) {
    bool new_sda = sda, new_scl = scl;
    // Direction and value play no part. Reading offset 2 both releases SDA and samples it, so a
    // sample shows up here as SDA high.
    switch (a.port - kBase) {
      case 0:
        new_scl = true;
        break;
      case 1:
        new_scl = false;
        break;
      case 2:
        new_sda = true;
        break;
      case 3:
        new_sda = false;
        break;
    }
    if (scl && new_scl && sda && !new_sda) {
      out.push_back({});
      // The SCL rise that comes before a stop has already counted one bit; without this reset it
      // would shift the first byte of the next transaction.
      bits = byte = 0;
    } else if (scl && new_scl && !sda && new_sda && !out.empty()) {
      out.back().stopped = true;
    } else if (!scl && new_scl && !out.empty() && !out.back().stopped) {
      // Bits are taken at the rise of SCL, highest first: 0,0,1,0,0,0,1,1 gives 0x23. The ninth
      // clock is the acknowledge and adds nothing to the byte.
      if (bits < 8) byte = byte * 2 + (new_sda ? 1 : 0);
      if (++bits == 9) {
        out.back().bytes.push_back(static_cast<uint8_t>(byte));
        bits = byte = 0;
      }
    }
    sda = new_sda;
    scl = new_scl;
  }
  return out;
}

// Turns the wiring into the two flags of StartRun; the port-read wiring is neither of them.
void Start(DecoderDriver& d, PortWiring wiring, int vtmin = 0, int vtmax = 3) {
  d.StartRun(kBase, wiring == PortWiring::kSerialCard, wiring == PortWiring::kLatch, vtmin, vtmax);
  d.SetBusDelayLoops(0);
}

// ---- Exact port accesses ----

TEST(DecoderDriver, LinePrimitivesUseThePortsOfEachWiring) {
  enum Op { kDataHigh, kDataLow, kClockHigh, kClockLow, kSample };
  // The expected values show the bits of each wiring. The serial card reads base + 12, changes one
  // bit and writes it back, a set bit meaning low: bit 1 is data and bit 0 clock, so data high
  // turns 0xF3 into 0xF1. The latch writes a kept copy to the base port, bit 0 data and bit 1
  // clock, a set bit meaning high, which gives 1, 3, 2, 0 in turn.
  struct Case {
    bool vtser, vtpar;
    Op op;
    uint8_t answer;
    std::vector<Access> expected;
    // Compared for kSample only. The port-read wiring takes bit 0 as it is; bit 6 of the serial
    // card and bit 5 of the latch are inverted, so 0xBF and 0xDF read as high.
    bool sampled_high = false;
  };
  // The latch cases run in order on one driver: the shadow carries over.
  const Case cases[] = {
      {false, false, kDataHigh, 0, {{false, 0x302, 0}}},
      {false, false, kDataLow, 0, {{false, 0x303, 0}}},
      {false, false, kClockHigh, 0, {{false, 0x300, 0}}},
      {false, false, kClockLow, 0, {{false, 0x301, 0}}},
      {false, false, kSample, 0xFF, {{false, 0x302, 0xFF}}, true},
      {false, false, kSample, 0xFE, {{false, 0x302, 0xFE}}, false},
      // VTSER wins over VTPAR
      {true, true, kDataHigh, 0xF3, {{false, 0x30C, 0xF3}, {true, 0x30C, 0xF1}}},
      {true, true, kDataLow, 0xF0, {{false, 0x30C, 0xF0}, {true, 0x30C, 0xF2}}},
      {true, true, kClockHigh, 0xF3, {{false, 0x30C, 0xF3}, {true, 0x30C, 0xF2}}},
      {true, true, kClockLow, 0xF0, {{false, 0x30C, 0xF0}, {true, 0x30C, 0xF1}}},
      {true, true, kSample, 0xBF, {{false, 0x30E, 0xBF}}, true},
      {true, true, kSample, 0x40, {{false, 0x30E, 0x40}}, false},
      {false, true, kDataHigh, 0, {{true, 0x300, 0x01}}},
      {false, true, kClockHigh, 0, {{true, 0x300, 0x03}}},
      {false, true, kDataLow, 0, {{true, 0x300, 0x02}}},
      {false, true, kClockLow, 0, {{true, 0x300, 0x00}}},
      {false, true, kSample, 0xDF, {{false, 0x301, 0xDF}}, true},
      {false, true, kSample, 0x20, {{false, 0x301, 0x20}}, false},
  };
  FakeClock clock;
  RecordingPort port;
  DecoderDriver d(port, clock);
  int n = 0;
  for (const Case& c : cases) {
    // StartRun switches the wiring but must leave the latch copy alone, since the latch cases
    // build on one another: clock high writes 3 because data high wrote 1 before.
    d.StartRun(kBase, c.vtser, c.vtpar, 0, 3);
    port.answer = c.answer;
    port.log.clear();
    bool high = false;
    switch (c.op) {
      case kDataHigh:
        d.DataHigh();
        break;
      case kDataLow:
        d.DataLow();
        break;
      case kClockHigh:
        d.ClockHigh();
        break;
      case kClockLow:
        d.ClockLow();
        break;
      case kSample:
        high = d.SampleData();
        break;
    }
    EXPECT_EQ(port.log, c.expected) << "case " << n;
    if (c.op == kSample) {
      EXPECT_EQ(high, c.sampled_high) << "case " << n;
    }
    ++n;
  }
}

TEST(DecoderDriver, SettingsAreCopiedAtTheStartOfARun) {
  struct Case {
    int vtmin, vtmax, first, last;
  };
  // A last circuit above 3 is cut to 3, so 1/7 gives 1 to 3. A first circuit above the last is
  // lowered to it, so 3/1 gives 1 to 1.
  for (const Case& c : {Case{0, 3, 0, 3}, Case{1, 7, 1, 3}, Case{3, 1, 1, 1}}) {
    FakeClock clock;
    RecordingPort port;
    DecoderDriver d(port, clock);
    d.CircuitInUse[2] = true;
    d.StartRun(0x2F0, false, true, c.vtmin, c.vtmax);
    EXPECT_EQ(d.FirstCircuit, c.first) << c.vtmin << "/" << c.vtmax;
    EXPECT_EQ(d.LastCircuit, c.last) << c.vtmin << "/" << c.vtmax;
    EXPECT_EQ(d.PortBase, 0x2F0);
    EXPECT_EQ(d.Wiring, PortWiring::kLatch);
    EXPECT_FALSE(d.CircuitInUse[2]);
  }
}

TEST(DecoderDriver, BusReadOfNothingSendsOnlyTheAddressAndTheStop) {
  FakeClock clock;
  RecordingPort port;
  DecoderDriver d(port, clock);
  Start(d, PortWiring::kPortRead);
  // A recognisable value that has to survive, as a count of zero must not write to the buffer.
  uint8_t unused = 0x55;
  EXPECT_TRUE(d.BusRead(kDecoderReadAddress, 0, &unused));
  const auto t = Transactions(port.log);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].bytes, std::vector<uint8_t>{0x23});
  EXPECT_TRUE(t[0].stopped);
  // the stop is the end: nothing after SDA's release with SCL high
  EXPECT_EQ(port.log.back(), (Access{false, 0x302, 0}));
  EXPECT_EQ(unused, 0x55);
}

TEST(DecoderDriver, PageRequestsOnTheBus) {
  struct Case {
    std::string text;
    // Bit 7 set names a circuit outright: 0x82 is circuit 2. With 0 the first free circuit from
    // vtmin on is taken, except that page 000 goes to circuit 3. The call writes the circuit back
    // even when it refuses.
    uint8_t selector;
    int vtmin, vtmax;
    std::vector<int> busy;
    bool sent;
    uint8_t selector_after;
    std::vector<uint8_t> bytes;  // the one transaction, address included
  };
  // The third byte is the circuit times 16. The next three are the page digits, magazine first,
  // each with 16 added and the magazine with a further 8. Page 000 leaves out the 16s.
  const std::vector<Case> cases = {
      {"150", 0, 0, 3, {}, true, 0, {0x22, 2, 0x00, 16 + 1 + 8, 16 + 5, 16 + 0, 0, 0, 0, 0}},
      {"1A5", 0, 0, 3, {0}, true, 1, {0x22, 2, 0x10, 16 + 1 + 8, 16 + 10, 16 + 5, 0, 0, 0, 0}},
      // magazine 8 goes out as 0; only the first three characters count
      {"8055", 0, 0, 3, {}, true, 0, {0x22, 2, 0x00, 16 + 0 + 8, 16 + 0, 16 + 5, 0, 0, 0, 0}},
      {"000", 0, 0, 3, {}, true, 3, {0x22, 2, 0x30, 8, 0, 0, 0, 0, 0, 0}},
      {"123", 0x82, 0, 3, {}, true, 2, {0x22, 2, 0x20, 16 + 1 + 8, 16 + 2, 16 + 3, 0, 0, 0, 0}},
      // all circuits busy: the next one above the last is tried and refused
      {"150", 0, 1, 2, {1, 2}, false, 3, {}},
      {"150", 0, 0, 3, {0, 1, 2, 3}, false, 4, {}},
      {"000", 0, 0, 2, {}, false, 3, {}},
      {"150", 0x80, 1, 3, {}, false, 0, {}},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    RecordingPort port;
    DecoderDriver d(port, clock);
    Start(d, PortWiring::kPortRead, c.vtmin, c.vtmax);
    // The marks can be set only now, because the StartRun inside Start clears them.
    for (int k : c.busy) d.CircuitInUse[k] = true;
    uint8_t selector = c.selector;
    EXPECT_EQ(d.RequestPage(c.text, selector), c.sent) << c.text;
    EXPECT_EQ(selector, c.selector_after) << c.text;
    const auto t = Transactions(port.log);
    if (c.bytes.empty()) {
      // A refused request must not touch the bus at all, not even with a start condition.
      EXPECT_TRUE(port.log.empty()) << c.text;
    } else {
      ASSERT_EQ(t.size(), 1u) << c.text;
      EXPECT_EQ(t[0].bytes, c.bytes) << c.text;
      EXPECT_TRUE(d.CircuitInUse[c.selector_after]) << c.text;
    }
  }
}

TEST(DecoderDriver, AnUnacknowledgedRequestIsSentOnceMore) {
  FakeClock clock;
  RecordingPort port(0xFF);  // nobody pulls SDA low
  DecoderDriver d(port, clock);
  Start(d, PortWiring::kPortRead);
  uint8_t selector = 0;
  EXPECT_FALSE(d.RequestPage("150", selector));
  const auto t = Transactions(port.log);
  // Both attempts break off after the address byte but still send the stop, which leaves the bus
  // free.
  ASSERT_EQ(t.size(), 2u);
  for (const auto& tr : t) {
    EXPECT_EQ(tr.bytes, std::vector<uint8_t>{0x22});
    EXPECT_TRUE(tr.stopped);
  }
  EXPECT_FALSE(d.InRetry);
}

// ---- The status row and the page text ----

TEST(PageHeaderInfo, ValidOnlyWithoutErrorBits) {
  // Which bit is an error depends on the byte: 0x10 spoils bytes 3 and 7 but not byte 8, where
  // 0x08 does; in byte 9 it is 0x01, while 0x20 is allowed.
  struct Case {
    std::array<uint8_t, 10> c;
    bool valid;
  };
  const Case cases[] = {
      {{0, 5, 3, 2, 1, 0, 0, 8, 1, 0}, true},
      {{0, 5, 3, 2, 1, 0, 0, 8, 1, 0x20}, true},  // still searching: valid, but not arrived
      {{0, 5, 3, 0x13, 1, 0, 0, 8, 1, 0}, false},
      {{0, 5, 3, 2, 1, 0, 0, 8, 0x08, 0}, false},
      {{0, 5, 3, 2, 1, 0, 0, 8, 0x10, 0}, true},
      {{0, 5, 3, 2, 1, 0, 0, 8, 1, 0x01}, false},
      {{0, 5, 3, 2, 1, 0, 0, 0x18, 1, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PageHeaderInfoValid(c.c.data()), c.valid);

  // magazine 1, page 50, subcode 0123, national option 4 (c7 = C11 + 2 * option)
  const uint8_t row25[10] = {0, 5, 3, 2, 1, 0, 0, 8 + 1, 1, 0};
  TeletextPage page{};
  const PageHeaderInfo info = DecodePageHeaderInfo(row25);
  std::copy(info.begin(), info.end(), page.begin());
  EXPECT_EQ(PageNumberText(page), "150");
  const Subcode s = DecodeSubcode(page);
  EXPECT_EQ(s.number, 123);
  EXPECT_EQ(s.text, "0123");
  EXPECT_TRUE(s.decimal);
}

TEST(PageText, SubcodeDigitsFromTenOnAreLetters) {
  TeletextPage page{};
  page[2] = 0x0C;  // units C
  page[3] = 0x07;
  page[4] = 0x09;
  page[5] = 0x03;
  const Subcode s = DecodeSubcode(page);
  EXPECT_EQ(s.text, "397C");
  // Digits are weighted by powers of ten even above nine: 3000 + 900 + 70 + 12 = 3982. A true 3982
  // gives the same number, so the text or the decimal flag has to tell them apart.
  EXPECT_EQ(s.number, 3970 + 12);
  EXPECT_FALSE(s.decimal);
}

TEST(PageText, ParityBitsStayOnHexadecimalPages) {
  for (const auto& [tens, decimal] : {std::pair{5, true}, std::pair{0xA, false}}) {
    TeletextPage page;
    page.fill(0xC1);
    page[0] = 0x20 | 0;  // magazine 1, units 0
    page[1] = static_cast<uint8_t>(tens);
    StripParity(page);
    EXPECT_EQ(page[7], 0x41);
    EXPECT_EQ(page[39], 0x41);
    // With tens of 10 the page is not decimal, and the bytes from row 1 on keep bit 7, so 0xC1
    // stays; the header row is stripped either way.
    EXPECT_EQ(page[40], decimal ? 0x41 : 0xC1) << tens;
    EXPECT_EQ(page[999], decimal ? 0x41 : 0xC1) << tens;
    EXPECT_EQ(page[1000], 0xC1);
  }
}

// Page header bytes that select a national option (bits 6..7 of byte 1, bit 6 of byte 2).
void SetOption(TeletextPage& page, int option) {
  page[1] = static_cast<uint8_t>((option & 3) << 6);
  page[2] = static_cast<uint8_t>((option & 4) << 4);
}

TEST(PageText, CharactersBecomeCodePage437) {
  struct Case {
    int option;
    std::string in;
    // A literal is split where a hex escape meets a following hex digit, since "\xB2Ab" would be
    // read as one escape.
    std::string out;
  };
  const Case cases[] = {
      {4, "[\\]{|}~@", "\x8E\x99\x9A\x84\x94\x81\xE1\x15"},
      {0, "#$[`{", "\x9C$\xAE\xC4\xAC"},
      {2, "$@~", "\x0F\x90\x81"},
      {7, "#Ab{",
       "\xB2"
       "Ab\xB2"},
      {4, "\x7F\x05\x0Dx\x90", "\xDB  x "},
      // mosaic: letters 64..95 keep their text form, the rest is blank
      {4, "\x11[{#a\x7F", " \x8E    "},
      // an alphanumeric colour ends mosaic mode
      {4, "\x12{\x03{", "   \x84"},
  };
  for (const Case& c : cases) {
    TeletextPage page;
    page.fill(' ');
    SetOption(page, c.option);
    std::copy(c.in.begin(), c.in.end(), page.begin() + 80);  // row 2
    ConvertPageText(page);
    EXPECT_EQ(std::string(page.begin() + 80, page.begin() + 80 + c.out.size()), c.out)
        << "option " << c.option << " " << c.in;
  }
}

TEST(PageText, DoubleHeightBlanksTheFollowingRow) {
  TeletextPage page;
  page.fill('x');
  SetOption(page, 4);
  // Row 3, column 10: one double-height code is enough to blank all of row 4, bytes 160 to 199.
  page[40 * 3 + 10] = 13;
  page[1000] = 0x95;
  ConvertPageText(page);
  // Conversion blanks the seven header bytes, so page number and subcode have to be read before
  // it.
  EXPECT_EQ(std::string(page.begin(), page.begin() + 8), "       x");
  EXPECT_EQ(page[40 * 3 + 9], 'x');
  EXPECT_EQ(std::string(page.begin() + 160, page.begin() + 200), std::string(40, ' '));
  EXPECT_EQ(page[200], 'x');    // only the one row
  EXPECT_EQ(page[1000], 0x95);  // the last row stays as read
}

// ---- Against the simulated card ----

struct Rig {
  explicit Rig(std::vector<sim::T42Packet> packets, PortWiring wiring = PortWiring::kPortRead,
               int vtmax = 3)
      : loop(std::move(packets)), card(kBase, wiring, clock, &loop), driver(card, clock) {
    Start(driver, wiring, 0, vtmax);
  }
  // Polls every 20 ms of virtual time.
  bool WaitForPage(int circuit, int limit_ms) {
    // Each sleep also moves the card on, since both share the clock. A limit of 2000 makes 100
    // polls, at 0 to 1980 ms; the last sleep is not followed by another look.
    for (int t = 0; t < limit_ms; t += 20) {
      if (driver.PageArrived(circuit)) return true;
      clock.SleepMs(20);
    }
    return false;
  }
  // The order of these members matters: they are constructed as declared, and the card takes the
  // clock and the loop, the driver the card and the clock.
  FakeClock clock;
  PacketLoop loop;
  SimulatedCard card;
  DecoderDriver driver;
};

// Row 3 carries a double-height code, so the text of row 4 is there to be blanked. The filler
// spaces out the repeats: at 600 packets for 0.75 s, 100 last 0.125 s.
std::vector<sim::T42Packet> PriceBroadcast() {
  TestPage page;
  page.rows = {{1,
                "\x03"
                "DAX-Werte"},
               {2, "Bayer     123,50"},
               {3,
                "K\x7Bln  ~  \x0D"
                "gro\x7E"},
               {4, "unter der doppelten Hoehe"},
               {24, "Index-Zeile"}};
  auto packets = sim::PagePackets(page);
  sim::Append(packets, sim::Filler(100));
  return packets;
}

class DriverOnCard : public testing::TestWithParam<PortWiring> {};

TEST_P(DriverOnCard, InitStatusRequestAndAPage) {
  Rig rig(PriceBroadcast(), GetParam());
  DecoderDriver& d = rig.driver;
  EXPECT_TRUE(d.InitDecoder());
  uint8_t status = 0;
  ASSERT_TRUE(d.ReadDecoderStatus(status));
  EXPECT_TRUE(SignalPresent(status));

  uint8_t selector = 0;
  ASSERT_TRUE(d.RequestPage("150", selector));
  EXPECT_EQ(selector, 0);
  ASSERT_TRUE(rig.WaitForPage(0, 2000));
  TeletextPage page;
  d.ReadPage(0, page);
  EXPECT_FALSE(d.CircuitInUse[0]);
  EXPECT_EQ(PageNumberText(page), "150");
  // Parity goes first so that the later steps see plain seven-bit codes; the subcode is read
  // before the conversion wipes it.
  StripParity(page);
  EXPECT_EQ(DecodeSubcode(page).text, "0000");
  ConvertPageText(page);
  auto row = [&](int r) { return std::string(page.begin() + r * 40, page.begin() + r * 40 + 40); };
  EXPECT_EQ(row(0).substr(0, 20), "        ZENTAR TEXT ");
  EXPECT_EQ(row(0).substr(32), "12:34:56");
  EXPECT_EQ(row(1).substr(0, 12), " DAX-Werte  ");
  EXPECT_EQ(row(2).substr(0, 16), "Bayer     123,50");
  EXPECT_EQ(row(3).substr(0, 14), "K\x84ln  \xE1   gro\xE1");
  EXPECT_EQ(row(4), std::string(40, ' '));
  EXPECT_EQ(row(24).substr(0, 11), "Index-Zeile");
}

// Nothing answers at the driver's ports, which read 0xFF. In the port-read wiring that is a
// released SDA: no acknowledge. The other two sample SDA inverted, so an empty port looks like
// an acknowledging decoder that never shows a signal.
TEST_P(DriverOnCard, NoDecoderAtAnotherAddress) {
  FakeClock clock;
  PacketLoop loop(PriceBroadcast());
  SimulatedCard card(0x310, GetParam(), clock, &loop);
  DecoderDriver d(card, clock);
  Start(d, GetParam());
  EXPECT_EQ(d.InitDecoder(), GetParam() != PortWiring::kPortRead);
  uint8_t status = 0;
  const bool answered = d.ReadDecoderStatus(status);
  EXPECT_EQ(answered, GetParam() != PortWiring::kPortRead);
  // Where SDA is inverted, 0xFF makes every sampled bit low, so the read is acknowledged but shows
  // no signal. It takes both results together to tell that a decoder is there.
  EXPECT_FALSE(answered && SignalPresent(status));
}

INSTANTIATE_TEST_SUITE_P(Wirings, DriverOnCard,
                         testing::Values(PortWiring::kPortRead, PortWiring::kSerialCard,
                                         PortWiring::kLatch));

TEST(DriverOnCard, SubpagesArriveInTurn) {
  std::vector<sim::T42Packet> packets;
  for (int sub = 1; sub <= 3; ++sub) {
    TestPage page;
    page.subcode = sub;
    page.rows = {{1, "Seite " + std::to_string(sub) + "/3"}};
    sim::Append(packets, sim::PagePackets(page));
    sim::Append(packets, sim::Filler(600));  // 0.75 s until the next subpage
  }
  Rig rig(packets);
  ASSERT_TRUE(rig.driver.InitDecoder());
  std::vector<int> seen;
  // Each pass asks for 150 afresh, which works because ReadPage gave the circuit back.
  for (int i = 0; i < 3; ++i) {
    uint8_t selector = 0;
    ASSERT_TRUE(rig.driver.RequestPage("150", selector));
    ASSERT_TRUE(rig.WaitForPage(selector, 3000));
    TeletextPage page;
    rig.driver.ReadPage(selector, page);
    StripParity(page);
    const Subcode s = DecodeSubcode(page);
    ConvertPageText(page);
    EXPECT_EQ(std::string(page.begin() + 40, page.begin() + 49),
              "Seite " + s.text.substr(3) + "/3");
    seen.push_back(s.number);
  }
  ASSERT_EQ(seen.size(), 3u);
  // Which subpage comes first depends on the timing, so only the order is checked: n % 3 + 1 leads
  // from 1 to 2 and from 3 back to 1.
  EXPECT_EQ(seen[1], seen[0] % 3 + 1);
  EXPECT_EQ(seen[2], seen[1] % 3 + 1);
}

TEST(DriverOnCard, APageNotBroadcastNeverArrives) {
  Rig rig(PriceBroadcast());
  ASSERT_TRUE(rig.driver.InitDecoder());
  uint8_t selector = 0;
  ASSERT_TRUE(rig.driver.RequestPage("199", selector));
  EXPECT_FALSE(rig.WaitForPage(selector, 60000));
  // A page that was requested but not read keeps its circuit.
  EXPECT_TRUE(rig.driver.CircuitInUse[selector]);
}

TEST(DriverOnCard, AnErrorBitInRow25GivesSpacesAndFreesTheCircuit) {
  TestPage page;
  page.rows = {{1, "Kurse"}};
  auto packets = sim::PagePackets(page);
  packets[0][5] = sim::EncodeHamming84(3) ^ 0x05;  // two parity bits of the subcode tens: c3 = 0x13
  sim::Append(packets, sim::Filler(50));
  Rig rig(packets);
  ASSERT_TRUE(rig.driver.InitDecoder());
  uint8_t selector = 0;
  ASSERT_TRUE(rig.driver.RequestPage("150", selector));
  // The page with the faulty header still counts as arrived; the error takes effect when the page
  // is read.
  ASSERT_TRUE(rig.WaitForPage(0, 2000));
  uint8_t row25[10];
  rig.driver.ReadDecoderMemory(0, 25, 0, 10, row25);
  EXPECT_EQ(row25[3], 0x13);
  TeletextPage read;
  // Zeros beforehand, so the spaces found below must come from ReadPage and not from the initial
  // content.
  read.fill(0);
  rig.driver.ReadPage(0, read);
  TeletextPage spaces;
  spaces.fill(' ');
  EXPECT_EQ(read, spaces);
  EXPECT_FALSE(rig.driver.CircuitInUse[0]);
}

// A system that does not let the program set its clock.
class RefusingClock : public FakeClock {
 public:
  bool SetTime(int, int, int, int) override { return false; }
};

TEST(DriverOnCard, ClockFromTheRunningHeader) {
  struct Case {
    std::string text;
    ClockOutcome outcome;
  };
  // One valid time just before midnight, then hour 24, minute 60 and a letter among the digits,
  // which leave hour and minute as they were.
  for (const Case& c :
       {Case{"23:59:59", ClockOutcome::kSet}, Case{"24:00:00", ClockOutcome::kNotATime},
        Case{"12:60:00", ClockOutcome::kNotATime}, Case{"12:3x:00", ClockOutcome::kNotATime}}) {
    TestPage page;
    page.magazine = 3;
    page.clock = c.text;
    Rig rig(sim::PagePackets(page));
    ASSERT_TRUE(rig.driver.InitDecoder());
    const DateTime before = rig.clock.Now();
    EXPECT_EQ(rig.driver.SetClockFromTeletext(), c.outcome) << c.text;
    const DateTime after = rig.clock.Now();
    if (c.outcome == ClockOutcome::kSet) {
      EXPECT_EQ(after.hour, 23);
      EXPECT_EQ(after.minute, 59);
      EXPECT_EQ(after.second, 59);
      EXPECT_EQ(after.hundredths, 10);
      EXPECT_EQ(after.day, before.day);
    } else {
      EXPECT_EQ(after.hour, before.hour) << c.text;
      EXPECT_EQ(after.minute, before.minute) << c.text;
    }
  }
}

TEST(DriverOnCard, ClockOutcomesWithoutASetting) {
  TestPage page;
  page.clock = "09:15:00";
  // refused by the system
  RefusingClock clock;
  PacketLoop loop(sim::PagePackets(page));
  SimulatedCard card(kBase, PortWiring::kPortRead, clock, &loop);
  DecoderDriver d(card, clock);
  Start(d, PortWiring::kPortRead);
  ASSERT_TRUE(d.InitDecoder());
  EXPECT_EQ(d.SetClockFromTeletext(), ClockOutcome::kRefused);
  // no header circuit when VTMAX is below 3
  Rig rig(sim::PagePackets(page), PortWiring::kPortRead, 2);
  ASSERT_TRUE(rig.driver.InitDecoder());
  // The broadcast carries a valid time, but circuit 3, which a request for page 000 needs, is out
  // of range here.
  EXPECT_EQ(rig.driver.SetClockFromTeletext(), ClockOutcome::kNoAnswer);
}

}  // namespace
}  // namespace zentar
